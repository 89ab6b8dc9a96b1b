#pragma once

#include <juce_core/juce_core.h>

/** The network the set-up of gloves over USB puts them on, as the user chose it in a wizard. */
struct GloveWifiChoice
{
    enum NetworkType
    {
        notChosen = 0,
        gloveNetwork = 1, // the first glove broadcasts a network the others (and the computer) join
        routerNetwork = 2 // every glove joins the router's network
    };

    int networkType = notChosen;
    int region = 2; // 1 USA, 2 Europe, 3 Japan
    juce::String routerSsid, routerPassword;
};
