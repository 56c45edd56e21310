/*
 * Scripted versions of four activity interfaces that answer their queries straight from public
 * fields. Writing a field announces nothing, so a test can alter several and let observers see
 * them as one step when the signal is emitted. The shared base turns that signal into the observe
 * call of each interface. Methods that show or reveal a window emit the signal themselves, while a
 * proxy request or an opening is only counted.
 */
#pragma once

#include "Stores/BatchActivity.h"
#include "Stores/Export/ProxyGenerationRequester.h"
#include "Stores/ProxyTaskProgress.h"
#include "Stores/RecognitionActivity.h"

#include <QList>
#include <QObject>

// Stand-ins for the export, batch and subtitle stores as the header sees
// them. Tests set the public fields, then call changed() as the store would.
class ChangeNotifier : public QObject
{
    Q_OBJECT

public:
    // The context object is the receiver, so Qt ends the connection when it is destroyed. The
    // returned handle lets the caller end it earlier.
    QMetaObject::Connection observeChanges(QObject *context, std::function<void()> onChange)
    {
        return connect(this, &ChangeNotifier::changed, context, std::move(onChange));
    }

Q_SIGNALS:
    void changed();
};

class FakeProxyRequester final : public ChangeNotifier, public ProxyGenerationRequester
{
public:
    bool isExporting() const override { return exporting; }
    // Leaves the exporting flag alone and emits nothing; a test that wants the request to have an
    // effect sets that state itself.
    void generateProxy() override { ++requests; }
    QMetaObject::Connection observe(QObject *context, std::function<void()> onChange) override
    {
        return observeChanges(context, std::move(onChange));
    }

    bool exporting = false;
    int requests = 0;
};

class FakeProxyTaskProgress final : public ChangeNotifier, public ProxyTaskProgress
{
public:
    bool isGeneratingProxy() const override { return generating; }
    bool isProgressWindowHidden() const override { return windowHidden; }
    double overallPercent() const override { return percent; }
    void showProgressWindow() override
    {
        // Set before the signal, so an observer that queries the window state inside its callback
        // already reads the new value.
        windowHidden = false;
        Q_EMIT changed();
    }
    QMetaObject::Connection observe(QObject *context, std::function<void()> onChange) override
    {
        return observeChanges(context, std::move(onChange));
    }

    bool generating = false;
    bool windowHidden = false;
    double percent = 0;
};

class FakeBatchActivity final : public ChangeNotifier, public BatchActivity
{
public:
    bool isRunning() const override { return running; }
    bool isWindowPresented() const override { return windowPresented; }
    std::optional<Operation> selectedOperation() const override { return operation; }
    std::optional<QString> indicatorProgressText(double progress) const override
    {
        // Kept in call order so a test can check which progress values were asked for; the list is
        // mutable because this query is const.
        progressAsked.append(progress);
        return percentText(progress);
    }
    int remainingCount() const override { return remaining; }
    std::optional<RunningFile> runningFile() const override { return file; }
    // Does not touch windowPresented; only revealWindow turns that on.
    void open() override { ++opened; }
    void revealWindow() override
    {
        windowPresented = true;
        Q_EMIT changed();
    }
    QMetaObject::Connection observe(QObject *context, std::function<void()> onChange) override
    {
        return observeChanges(context, std::move(onChange));
    }

    bool running = false;
    bool windowPresented = false;
    std::optional<Operation> operation;
    int remaining = 0;
    std::optional<RunningFile> file;
    int opened = 0;
    mutable QList<double> progressAsked;
};

class FakeRecognitionActivity final : public ChangeNotifier, public RecognitionActivity
{
public:
    bool isRecognizing() const override { return recognizing; }
    bool isLogDialogVisible() const override { return logVisible; }
    std::optional<std::pair<int, int>> lastLogStep() const override { return step; }
    void revealLogDialog() override
    {
        logVisible = true;
        Q_EMIT changed();
    }
    QMetaObject::Connection observe(QObject *context, std::function<void()> onChange) override
    {
        return observeChanges(context, std::move(onChange));
    }

    bool recognizing = false;
    bool logVisible = false;
    std::optional<std::pair<int, int>> step;
};
