#include "ui/WebPages.h"

#ifndef KORVEL_PRODUCT_PAGE
#error "The build sets KORVEL_PRODUCT_PAGE, the address of the product's web page"
#endif

namespace
{
juce::URL below (const char* path) { return juce::URL (juce::String (KORVEL_PRODUCT_PAGE)).getChildURL (path); }
} // namespace

juce::URL WebPages::getDocumentation() { return below ("docs"); }
juce::URL WebPages::getManualIntroduction() { return below ("docs/introduction"); }
juce::URL WebPages::getCommunity() { return below ("community"); }
juce::URL WebPages::getPhoneApp() { return below ("sondi"); }
juce::URL WebPages::getChatServerInvitation() { return below ("chat"); }
juce::URL WebPages::getAcknowledgements() { return below ("acknowledgements"); }
