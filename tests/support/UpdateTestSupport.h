#pragma once

#include "Foundation/ScheduleClock.h"
#include "Services/Update/UpdateCheckError.h"
#include "Services/Update/UpdateFeedFetcher.h"

#include <QCoroSignal>
#include <QList>
#include <QLoggingCategory>
#include <QMap>
#include <QObject>
#include <QStringList>

#include <deque>
#include <variant>

// A schedule clock that moves only when the test fires its pending wait.
class ManualScheduleClock : public ScheduleClock
{
public:
    struct Wait {
        Instant deadline;
        std::function<void()> callback;
        bool cancelled = false;
    };

    Instant now() const override { return m_now; }
    std::function<void()> wakeAt(Instant deadline, std::function<void()> callback) override
    {
        // The list owns the wait and the returned canceller holds it weakly, so cancelling after
        // the clock is gone does nothing. Fired and cancelled waits stay in the list and are
        // filtered out by pending().
        m_waits.push_back(std::make_shared<Wait>(Wait{deadline, std::move(callback)}));
        std::weak_ptr<Wait> weak = m_waits.back();
        return [weak] {
            if (auto wait = weak.lock())
                wait->cancelled = true;
        };
    }

    // The waits not yet fired or cancelled.
    QList<std::shared_ptr<Wait>> pending() const
    {
        QList<std::shared_ptr<Wait>> out;
        for (const auto &wait : m_waits)
            if (!wait->cancelled && wait->callback)
                out.append(wait);
        return out;
    }
    // Moves the clock to the earliest pending deadline and fires that wait.
    bool fireNext()
    {
        const auto waits = pending();
        if (waits.isEmpty())
            return false;
        auto next = waits.first();
        for (const auto &wait : waits)
            if (wait->deadline < next->deadline)
                next = wait;
        // An overdue deadline must not turn time back: with the clock advanced to 1005 h, a wait
        // for 1001 h fires at 1005 h. Of equal deadlines, the one registered first fires.
        m_now = std::max(m_now, next->deadline);
        auto callback = std::move(next->callback);
        // Cleared before the call, so the callback finds this wait no longer pending and may
        // register the next one.
        next->callback = nullptr;
        callback();
        return true;
    }
    // Fires nothing, even when deadlines are passed; that takes fireNext().
    void advance(Instant by) { m_now += by; }

private:
    Instant m_now{std::chrono::hours(1000)};
    QList<std::shared_ptr<Wait>> m_waits;
};

// Opens a held fetch.
class FetchGate : public QObject
{
    Q_OBJECT
public:
    // The gate keeps no open state: this releases the fetches already waiting, and a later one
    // waits for the next call while `hold` is set.
    void open() { Q_EMIT opened(); }
Q_SIGNALS:
    void opened();
};

// A fetcher answering from a script per address; records each call.
class ScriptedFeedFetcher : public UpdateFeedFetcher
{
public:
    using Answer = std::variant<UpdateFetchOutcome, UpdateCheckError>;
    struct Call {
        QUrl url;
        std::chrono::milliseconds timeout;
    };

    void script(const QUrl &url, Answer answer) { m_answers[url].push_back(std::move(answer)); }
    // While set, every fetch waits for the gate before answering.
    FetchGate *hold = nullptr;
    const QList<Call> &calls() const { return m_calls; }

    QCoro::Task<UpdateFetchOutcome> fetch(QUrl url, std::chrono::milliseconds timeout) override
    {
        // Recorded before the gate, so a test can see a held fetch.
        m_calls.append({url, timeout});
        if (hold) {
            auto opened = qCoro(hold, &FetchGate::opened);
            co_await opened;
        }
        // Looked up only after the gate, so an answer scripted during the hold still counts. Each
        // answer serves one fetch, in the order scripted; an address with none left fails as a
        // network error.
        auto &queue = m_answers[url];
        if (queue.empty())
            throw UpdateCheckError(UpdateCheckError::Kind::network);
        Answer answer = queue.front();
        queue.pop_front();
        if (auto *error = std::get_if<UpdateCheckError>(&answer))
            throw *error;
        co_return std::get<UpdateFetchOutcome>(answer);
    }

private:
    QMap<QUrl, std::deque<Answer>> m_answers;
    QList<Call> m_calls;
};

// Collects the lines written to one log category while it lives.
class LogCapture
{
public:
    explicit LogCapture(const char *category)
    {
        // Both statics are set before the handler that reads them is installed. The category's
        // pointer is kept, not its text, so the string must outlive the capture.
        s_category = category;
        s_lines = &m_lines;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    const QStringList &lines() const { return m_lines; }
    // The lines that begin with `prefix`.
    QStringList starting(const QString &prefix) const
    {
        QStringList out;
        for (const QString &line : m_lines)
            if (line.startsWith(prefix))
                out.append(line);
        return out;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        // Lines of other categories are dropped, not passed on to the previous handler.
        if (s_lines && context.category && qstrcmp(context.category, s_category) == 0)
            s_lines->append(message);
    }
    static inline const char *s_category = nullptr;
    static inline QStringList *s_lines = nullptr;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};
