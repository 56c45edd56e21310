/*
 * Builds short summaries of work whose own window is out of sight and brings such a window back on
 * request. No summary is stored: capsules() asks the three sources again on each call, and the
 * constructor turns their change callbacks into changed(), the cue to call it again. The three
 * builder methods use their source without a null check, so they may run only after capsules() has
 * tested it.
 */
#include "Stores/BackgroundTasks.h"

#include "Localization/L10n.h"
#include "Localization/L10nKeys/Task.h"
#include "Models/LocalizedDomain.h"
#include "Stores/BatchActivity.h"
#include "Stores/ProxyTaskProgress.h"
#include "Stores/RecognitionActivity.h"

#include <algorithm>
#include <cmath>

BackgroundTasks::BackgroundTasks(ProxyTaskProgress *proxy, BatchActivity *batch, RecognitionActivity *recognition,
                                 QObject *parent)
    : QObject(parent)
    , m_proxy(proxy)
    , m_batch(batch)
    , m_recognition(recognition)
{
    // One callback serves all three sources and carries no detail, so a receiver cannot tell which
    // task changed.
    const auto notify = [this] { Q_EMIT changed(); };
    if (m_proxy)
        m_proxy->observe(this, notify);
    if (m_batch)
        m_batch->observe(this, notify);
    if (m_recognition)
        m_recognition->observe(this, notify);
}

int BackgroundTasks::wholePercent(double percent)
{
    // Must come before the clamp: comparisons with NaN are false, so std::clamp would hand it
    // through to lround, whose result is then unspecified. Infinities need no such test. For
    // example 42.5 gives 43, 100.4 gives 100 and -3 gives 0.
    if (std::isnan(percent))
        return 0;
    return int(std::lround(std::clamp(percent, 0.0, 100.0)));
}

QList<BackgroundTasks::Capsule> BackgroundTasks::capsules() const
{
    QList<Capsule> shown;
    if (m_proxy && m_proxy->isGeneratingProxy() && m_proxy->isProgressWindowHidden())
        shown.append(proxyCapsule());
    // With BatchStore as the source, a batch that ends drops out here even if its window is still
    // hidden.
    if (m_batch && m_batch->isRunning() && !m_batch->isWindowPresented())
        shown.append(batchCapsule());
    if (m_recognition && m_recognition->isRecognizing() && !m_recognition->isLogDialogVisible())
        shown.append(subtitleCapsule());
    return shown;
}

void BackgroundTasks::reveal(Kind kind)
{
    switch (kind) {
    case Kind::proxy:
        if (m_proxy)
            m_proxy->showProgressWindow();
        break;
    case Kind::batch:
        // BatchStore answers by marking its window as presented, which comes back through
        // observe() as changed(); the next capsules() then leaves the batch out.
        if (m_batch)
            m_batch->revealWindow();
        break;
    case Kind::subtitle:
        if (m_recognition)
            m_recognition->revealLogDialog();
        break;
    }
}

BackgroundTasks::Capsule BackgroundTasks::proxyCapsule() const
{
    const int percent = wholePercent(m_proxy->overallPercent());
    return {Kind::proxy, QStringLiteral("bolt.horizontal"), L10n::text(L10nKeys::Task::proxyTitle, {percent}),
            L10n::text(L10nKeys::Task::proxyHelp, {percent})};
}

BackgroundTasks::Capsule BackgroundTasks::batchCapsule() const
{
    const std::optional<BatchActivity::Operation> operation = m_batch->selectedOperation();
    const QString name =
        operation ? LocalizedDomain::batchOperationName(operation->id, operation->title)
                  : LocalizedDomain::batchOperationName(std::nullopt, L10n::text(L10nKeys::Task::batchFallback));
    const int remaining = m_batch->remainingCount();
    const std::optional<BatchActivity::RunningFile> running = m_batch->runningFile();
    std::optional<QString> progress;
    // Both are needed, since the operation words the progress of the running file. Between files
    // the capsule shows just the name and the remaining count.
    if (running && operation) {
        // A progress outside 0 … 1 (or not a number) never reaches the operation's text.
        const double clamped = std::isnan(running->progress) ? 0.0 : std::clamp(running->progress, 0.0, 1.0);
        progress = m_batch->indicatorProgressText(clamped);
    }

    QString text = L10n::text(L10nKeys::Task::batchSummary, {name, remaining});
    QStringList help{L10n::text(L10nKeys::Task::batchHelpLine, {name, remaining})};
    if (progress) {
        text += QStringLiteral(" \u00B7 ") + *progress;
        help.append(L10n::text(L10nKeys::Task::batchCurrentLine, {*progress}));
    }
    // Tested apart from the progress, so the file is named even when the operation gives no
    // progress text.
    if (running)
        help.append(L10n::text(L10nKeys::Task::batchFileLine, {running->fileName}));
    help.append(L10n::text(L10nKeys::Task::batchRevealLine));
    return {Kind::batch, QStringLiteral("square.stack.3d.up"), text, help.join(QLatin1Char('\n'))};
}

BackgroundTasks::Capsule BackgroundTasks::subtitleCapsule() const
{
    const std::optional<std::pair<int, int>> step = m_recognition->lastLogStep();
    const QString text = step ? L10n::text(L10nKeys::Task::subtitleStep, {step->first, step->second})
                              : L10n::text(L10nKeys::Task::subtitleRunning);
    return {Kind::subtitle, QStringLiteral("waveform.and.mic"), text, L10n::text(L10nKeys::Task::subtitleHelp, {text})};
}
