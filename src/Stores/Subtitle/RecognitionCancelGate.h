#pragma once

#include <functional>

// What the project store needs of the subtitle store: a running recognition
// must be cancelled before another video is opened.
class RecognitionCancelGate
{
public:
    virtual ~RecognitionCancelGate() = default;

    virtual bool isRecognizing() const = 0;
    // Asks to cancel the running recognition because the user switches video
    // (the subtitle store's requestCancel with the switch-video trigger). True:
    // `followUp` has already run (nothing ran, or it stopped at once). False:
    // the user must confirm first; `followUp` is kept, replacing any kept
    // before, and runs when the cancel is confirmed.
    virtual bool requestCancelForVideoSwitch(std::function<void()> followUp) = 0;
    // Drops the pending cancel and its kept follow-up; the recognition goes on.
    virtual void dismissPendingCancel() = 0;
};
