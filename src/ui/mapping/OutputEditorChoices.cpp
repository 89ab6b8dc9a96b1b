/*
 * Holds the voice and action tables as function-local statics, built on the first call, so the
 * returned references stay valid until the program ends.
 */
#include "ui/mapping/OutputEditorChoices.h"

#include "outputs/OutputIDs.h"
#include "outputs/SystemControlOutputDevice.h"

namespace OutputEditorChoices
{
// Each pair is the voice name, then its locale text. After "Default" the names run alphabetically,
// and nothing sorts them later in this function, so a new voice has to be inserted at its place.
const std::vector<std::pair<juce::String, juce::String>>& speechVoices()
{
    // The names projects store in Voice; Fiona's locale is kept as projects have always shown it.
    static const std::vector<std::pair<juce::String, juce::String>> voices {
        { "Default", "" },        { "Agnes", "en_US" },      { "Albert", "en_US" },     { "Alex", "en_US" },
        { "Alice", "it_IT" },     { "Alva", "sv_SE" },       { "Amelie", "fr_CA" },     { "Anna", "de_DE" },
        { "Bad News", "en_US" },  { "Bahh", "en_US" },       { "Bells", "en_US" },      { "Boing", "en_US" },
        { "Bruce", "en_US" },     { "Bubbles", "en_US" },    { "Carmit", "he_IL" },     { "Cellos", "en_US" },
        { "Damayanti", "id_ID" }, { "Daniel", "en_GB" },     { "Deranged", "en_US" },   { "Diego", "es_AR" },
        { "Ellen", "nl_BE" },     { "Ewa", "pl_PL" },        { "Fiona", "en-scotla" },  { "Fred", "en_US" },
        { "Good News", "en_US" }, { "Hysterical", "en_US" }, { "Ioana", "ro_RO" },      { "Joana", "pt_PT" },
        { "Jorge", "es_ES" },     { "Juan", "es_MX" },       { "Junior", "en_US" },     { "Kanya", "th_TH" },
        { "Karen", "en_AU" },     { "Kate", "en_GB" },       { "Kathy", "en_US" },      { "Kyoko", "ja_JP" },
        { "Laura", "sk_SK" },     { "Lekha", "hi_IN" },      { "Luca", "it_IT" },       { "Luciana", "pt_BR" },
        { "Maged", "ar_SA" },     { "Mariska", "hu_HU" },    { "Mei-Jia", "zh_TW" },    { "Melina", "el_GR" },
        { "Milena", "ru_RU" },    { "Moira", "en_IE" },      { "Monica", "es_ES" },     { "Nora", "nb_NO" },
        { "Oliver", "en_GB" },    { "Paulina", "es_MX" },    { "Pipe Organ", "en_US" }, { "Princess", "en_US" },
        { "Ralph", "en_US" },     { "Samantha", "en_US" },   { "Sara", "da_DK" },       { "Satu", "fi_FI" },
        { "Serena", "en_GB" },    { "Sin-ji", "zh_HK" },     { "Tessa", "en_ZA" },      { "Thomas", "fr_FR" },
        { "Ting-Ting", "zh_CN" }, { "Trinoids", "en_US" },   { "Veena", "en_IN" },      { "Vicki", "en_US" },
        { "Victoria", "en_US" },  { "Whisper", "en_US" },    { "Xander", "nl_NL" },     { "Yelda", "tr_TR" },
        { "Yuna", "ko_KR" },      { "Yuri", "ru_RU" },       { "Zarvox", "en_US" },     { "Zosia", "pl_PL" },
        { "Zuzana", "cs_CZ" },
    };

    return voices;
}

// Building the list on the first call means the copy of IDs::LoadFile doesn't depend on the order
// in which the program's globals are initialised.
const std::vector<juce::Identifier>& systemControlActions()
{
    // The slide actions do nothing on this platform: projects keep them, the editor does not offer them.
    static const std::vector<juce::Identifier> actions { IDs::LoadFile };
    return actions;
}

// Accepts actions that systemControlActions() doesn't list, since a project may still hold one and
// its name has to be shown.
juce::String getSystemControlActionName (const juce::Identifier& action)
{
    // Only a null identifier is answered here; for any other action the output device chooses the
    // text.
    if (action.isNull())
        return "System Control Name Error";

    return SystemControlOutputDevice::getActionName (action.toString());
}
} // namespace OutputEditorChoices
