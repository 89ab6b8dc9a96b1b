/*
 * Makes the web addresses by adding a fixed path to the product page, so they all move with it.
 */
#include "ui/WebPages.h"

#include "ui/ProductPage.h"

namespace
{
// getChildURL puts in the slash between the two parts, so the paths here start without one.
juce::URL below (const char* path) { return juce::URL (juce::String (KORVEL_PRODUCT_PAGE)).getChildURL (path); }
} // namespace

juce::URL WebPages::getDocumentation() { return below ("docs"); }
juce::URL WebPages::getManualIntroduction() { return below ("docs/introduction"); }
juce::URL WebPages::getCommunity() { return below ("community"); }
juce::URL WebPages::getPhoneApp() { return below ("sondi"); }
juce::URL WebPages::getChatServerInvitation() { return below ("chat"); }
juce::URL WebPages::getAcknowledgements() { return below ("acknowledgements"); }
