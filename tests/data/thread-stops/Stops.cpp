// A sample for the check of thread stops: each numbered line is a stop with a time limit, the rest are not.
struct Sample : juce::Thread
{
    juce::ThreadPool pool { 1 };                // 1
    std::unique_ptr<juce::TimeSliceThread> tst; // 2

    ~Sample() override
    {
        stopThread (500);       // 3
        stopThread(timeoutMs);  // 4
        worker.stopThread (0);  // 5
        stopThread (-1);
        stopThread(-1);
        waitForThreadToExit (-1);
    }
};
