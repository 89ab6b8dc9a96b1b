#pragma once

#include "ui/look/IconButton.h"
#include "ui/look/Labels.h"
#include "ui/scene/FileExtensionComponent.h"

class AssociatedFilesViewerComponent;

/**
    One row of the associated-files viewer: the extension tile, the file's
    name and folder, and for a missing file a search button that lets the
    performer point the entry at the file's new place.
*/
class AssociatedFileComponent : public juce::Component
{
public:
    /** exists: whether the file was found there when its folder's worker last looked (until then, true). */
    AssociatedFileComponent (AssociatedFilesViewerComponent& owner, int row, const juce::String& path, bool exists,
                             bool selected);

    /** Asks for the file's new place and stores it in place of this row's entry. */
    void relocateFile();

    bool isMissing() const noexcept { return ! exists; }
    const juce::String& getPath() const noexcept { return path; }
    juce::Label& getNameLabel() noexcept { return nameLabel; }
    juce::Label& getFolderLabel() noexcept { return folderLabel; }
    FileExtensionComponent& getExtensionTile() noexcept { return extensionTile; }
    juce::Button& getSearchButton() noexcept { return searchButton; }

    /** The text after the last separator, and the text before it ("\\" or "/" when it is the first character). */
    static juce::String fileNameOf (const juce::String& path);
    static juce::String folderOf (const juce::String& path);

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    AssociatedFilesViewerComponent& owner;
    const int row;
    const juce::String path;
    const bool exists;
    const bool selected;
    FileExtensionComponent extensionTile;
    BoldLabel nameLabel;
    RegularLabel folderLabel;
    IconButton searchButton { "search_24px", 0.5f, "ButtonStylePrimary" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AssociatedFileComponent)
};
