#pragma once

#include "Models/RecognitionBackend.h"

#include <optional>

// What the quit guard needs of the subtitle store: whether a recognition runs,
// on which back end, and a way to stop it for quitting.
class RecognitionQuitGuard
{
public:
    virtual ~RecognitionQuitGuard() = default;

    virtual bool isRecognizing() const = 0;
    // The back end of the running recognition session; none without a session.
    virtual std::optional<RecognitionBackend> sessionBackend() const = 0;
    // Stops the running recognition without the cancel report the user would
    // otherwise see.
    virtual void beginCancelForQuit() = 0;
};

// What the quit guard needs of the batch store.
class BatchQuitGuard
{
public:
    virtual ~BatchQuitGuard() = default;

    virtual bool isRunning() const = 0;
    // The remote back end of the running batch operation; none for proxy
    // generation and on-device recognition.
    virtual std::optional<RecognitionBackend> currentRunBackend() const = 0;
    virtual void cancelForQuit() = 0;
};
