#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The ids of the program's commands; the framework's own ids serve for quit, the clipboard, undo and redo. */
namespace CommandIDs
{
enum : juce::CommandID
{
    quit = juce::StandardApplicationCommandIDs::quit,
    cut = juce::StandardApplicationCommandIDs::cut,
    copy = juce::StandardApplicationCommandIDs::copy,
    paste = juce::StandardApplicationCommandIDs::paste,
    selectAll = juce::StandardApplicationCommandIDs::selectAll,
    undo = juce::StandardApplicationCommandIDs::undo,
    redo = juce::StandardApplicationCommandIDs::redo,

    newProject = 0x2000,
    save = 0x2001,
    saveAs = 0x2002,
    open = 0x2003,
    saveDevice = 0x2004,
    loadDevice = 0x2005,
    gloveConfig = 0x2006,
    gloveNetworkSetup = 0x2007,
    gloveFirmwareUpdate = 0x2008,
    midiMappingOverview = 0x2009,
    importArrangement = 0x200a,
    exportArrangement = 0x200b,
    globalMute = 0x200c,
    about = 0x200d,
    loadPreset = 0x200e,
    createPreset = 0x200f,
    importPreset = 0x2010,
    checkForUpdates = 0x2011,
    performMode = 0x2012,
    newScene = 0x2013,
    newMappingInput = 0x2014,
    newMappingOutput = 0x2015,
    wifiAnalyser = 0x2016,
    preferences = 0x2017,
    openAutoSaveFolder = 0x2018,
    emptyAutoSaveFolder = 0x2019,
    connectionHelper = 0x201a,
    arrangementManager = 0x201b,
    oscDestinations = 0x201c,
    documentation = 0x201d,
    giveFeedback = 0x201e,
    joinDiscord = 0x201f,
    hexFileUniversal = 0x2020,
    hexFileMicrobitV1 = 0x2021,
    hexFileMicrobitV2 = 0x2022,
    displaySize90 = 0x2023,
    displaySize80 = 0x2024,
    displaySize70 = 0x2025,
    displaySize100 = 0x2026,
    displaySize110 = 0x2027,
    displaySize120 = 0x2028,
    displaySize130 = 0x2029,
    showDeviceLog = 0x202a,
    showStyleGuide = 0x202b,
    showWelcomeWindow = 0x202c,
    showEula = 0x202f,

    /** The first item of the "Open Recent" submenu; entry i of the recent files is this plus i. */
    recentFilesBase = 0xF000
};
} // namespace CommandIDs
