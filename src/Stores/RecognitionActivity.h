#pragma once

#include <QMetaObject>

#include <functional>
#include <optional>
#include <utility>

class QObject;

// A subtitle recognition as the background task indicator sees it: whether
// one runs, whether its log dialog is on screen, the step of the newest log
// line, and a way to show the log again. Served by the subtitle store.
class RecognitionActivity
{
public:
    virtual ~RecognitionActivity() = default;

    virtual bool isRecognizing() const = 0;
    virtual bool isLogDialogVisible() const = 0;
    // (step, totalSteps) of the newest log line; none while the log is empty.
    virtual std::optional<std::pair<int, int>> lastLogStep() const = 0;
    virtual void revealLogDialog() = 0;
    // Runs `onChange` in `context` whenever one of the values above changes.
    virtual QMetaObject::Connection observe(QObject *context, std::function<void()> onChange) = 0;
};
