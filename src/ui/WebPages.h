#pragma once

#include <juce_core/juce_core.h>

/** The maker's web pages that the shell's windows and commands open, all below the product page the build sets. */
namespace WebPages
{
juce::URL getDocumentation();        // the documentation's home page
juce::URL getManualIntroduction();   // the introduction of the program's manual
juce::URL getCommunity();            // the maker's community page
juce::URL getPhoneApp();             // the phone app's product page
juce::URL getChatServerInvitation(); // the invitation to the maker's community chat server
juce::URL getAcknowledgements();     // who and what the program owes thanks to
} // namespace WebPages
