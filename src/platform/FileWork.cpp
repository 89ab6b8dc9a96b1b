#include "platform/FileWork.h"

void FileWork::run (const juce::File& folder, std::function<void()> job)
{
    JobThread* thread = nullptr;

    {
        const std::lock_guard<std::mutex> l (lock);
        auto& made = threads[folder.getFullPathName()];

        if (made == nullptr)
            made =
                std::make_unique<JobThread> ("Files: " + folder.getFileName().toStdString(), JobThread::AtEnd::leaveIt);

        thread = made.get();
    }

    thread->addJob (std::move (job));
}
