#pragma once

#include <QMetaObject>
#include <QString>

#include <functional>
#include <optional>

class QObject;

// A batch run as the main window's header sees it: whether it runs, which
// operation it runs, how many files are left and how far the current one is,
// and the batch window. Served by the batch store.
class BatchActivity
{
public:
    struct Operation {
        QString id;
        QString title;
    };
    struct RunningFile {
        QString fileName;
        double progress = 0; // 0 … 1 as reported; readers clamp it
    };

    virtual ~BatchActivity() = default;

    virtual bool isRunning() const = 0;
    virtual bool isWindowPresented() const = 0;
    // The operation chosen in the batch window; none when no id is selected
    // or none of the operations matches it.
    virtual std::optional<Operation> selectedOperation() const = 0;
    // The selected operation's short progress text for a file at `progress`
    // (already within 0 … 1); none when it has nothing to say.
    virtual std::optional<QString> indicatorProgressText(double progress) const = 0;
    // Files whose status is running or pending.
    virtual int remainingCount() const = 0;
    // The first selected file, in list order, whose status is running.
    virtual std::optional<RunningFile> runningFile() const = 0;
    // Opens the batch window.
    virtual void open() = 0;
    // While a batch runs, shows its window again.
    virtual void revealWindow() = 0;
    // Runs `onChange` in `context` whenever one of the values above changes.
    virtual QMetaObject::Connection observe(QObject *context, std::function<void()> onChange) = 0;

    // The usual progress text: the whole percentage followed by "%".
    static QString percentText(double progress);
};
