/*
 * Lets a real cloud recognition run go from upload ticket to result download over local HTTPS,
 * without spending real time on its waits. FakeCloud sorts each request into a route, logs it with
 * the virtual time, and replies from that route's queue or with a built-in default. virtualSleep
 * moves the VirtualClock on; FakeCloud must share that same clock for the times in its log to
 * follow the run's waits. By default, the links in ticket and task replies lead back to the same
 * peer.
 */
#pragma once

#include "Foundation/CancellableAwait.h"
#include "Foundation/CancellationToken.h"
#include "Services/Recognition/ASRQueryResult.h"
#include "Services/Subtitle/SubtitleService.h"
#include "support/FakeHttpPeer.h"

#include <QCoroTimer>
#include <QDateTime>

#include <nlohmann/json.hpp>

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// The metered cloud service faked on one loopback HTTPS peer, with virtual
// time for the run's waits. For tests that drive real cloud recognition runs.
namespace FakeCloudService {

using namespace std::chrono_literals;
using Reply = FakeHttpPeer::Reply;

// Virtual time: every wait passes at once and moves the clock on. With
// `park`, a wait lasts until the run is cancelled.
struct VirtualClock {
    qint64 nowMs = 0;
    std::vector<qint64> sleeps;
    bool park = false;
};

// Waits of 1000 and 2000 ms from zero leave sleeps {1000, 2000} and nowMs 3000. A wait is noted
// before it parks, so a test can see that the run has reached it.
inline QCoro::Task<void> virtualSleep(std::shared_ptr<VirtualClock> clock, std::chrono::milliseconds duration, CancellationToken token)
{
    clock->sleeps.push_back(duration.count());
    clock->nowMs += duration.count();
    if (clock->park) {
        // A real day-long timer, which within a test's length ends only through the token.
        auto forever = QCoro::sleepFor(24h);
        co_await CancellableAwait::run(std::move(forever), token);
    }
    // Also checked without parking, so a cancelled run stops at its next wait although no time
    // passes.
    token.throwIfCancelled();
}

inline QByteArray envelope(const nlohmann::json &data) { return QByteArray::fromStdString(nlohmann::json{{"code", 0}, {"message", "ok"}, {"data", data}}.dump()); }
inline Reply ok(const nlohmann::json &data) { return {200, envelope(data), {}}; }
// The refusal is told by the code in the body, while the HTTP status stays 200 unless given:
// fail(7) is status 200 with code 7 and no data.
inline Reply fail(qint64 code, int http = 200) { return {http, QByteArray::fromStdString(nlohmann::json{{"code", code}, {"message", "no"}}.dump()), {}}; }

// Status and stage wire codes.
inline nlohmann::json snapshot(int status, int stage, std::optional<double> progress = std::nullopt)
{
    // Without a value, progress is left out of the JSON instead of being sent as null or 0.
    nlohmann::json j = {{"taskId", "t-1"}, {"status", status}, {"stage", stage}, {"frozenPoints", 30}};
    if (progress)
        j["progress"] = *progress;
    return j;
}

inline QByteArray rawResult()
{
    const QByteArray body = R"({"audio_info":{"duration":2000},"result":{"text":"hello world",
        "utterances":[{"text":"hello world","start_time":100,"end_time":1500,"words":[]}]}})";
    // The decoded form and the bytes come from the same body, so the two agree.
    const ASRQueryResult answer{QStringLiteral("20000000"), QStringLiteral("ok"), DoubaoASRResultResponse::decode(body), body};
    return SubtitleService::makeDirectRawData(answer, QStringLiteral("r"), QDateTime::currentDateTimeUtc());
}

// The cloud service, the upload target and the result link on one loopback
// HTTPS peer. Each route answers from its queue, then with its default.
class FakeCloud
{
public:
    enum Route { ticket, upload, submit, task, cancel, download, pricing, account, other };

    // The responder captures this, so a FakeCloud must stay where it was built.
    explicit FakeCloud(std::shared_ptr<VirtualClock> clock) : m_clock(std::move(clock))
    {
        m_peer.setResponder([this](const FakeHttpPeer::Recorded &r) { return answer(r); });
    }

    QString base() const { return QString::fromUtf8(m_peer.baseUrl()); }
    nlohmann::json ticketData(const QString &taskId, std::optional<qint64> maxSize = std::nullopt) const
    {
        // For the task "t-1" the upload URL ends in /put/t-1, which routeOf recognises as an
        // upload.
        nlohmann::json j = {{"taskId", taskId.toStdString()},
                            {"uploadUrl", (base() + QStringLiteral("/put/") + taskId).toStdString()},
                            {"method", "PUT"},
                            {"headers", {{"x-amz-meta-task", taskId.toStdString()}}}};
        if (maxSize)
            j["maxSize"] = *maxSize;
        return j;
    }
    nlohmann::json succeeded(const QString &link = {}) const
    {
        nlohmann::json j = snapshot(50, 50, 1.0);
        j["result"] = {{"rawUrl", (link.isEmpty() ? base() + QStringLiteral("/raw/r.json") : link).toStdString()}};
        j["durationMs"] = 2000;
        return j;
    }

    // Each request uses up one reply. With a single fail(7) queued for task, the first poll is
    // refused and the next gets the default, a finished task.
    std::map<Route, std::deque<Reply>> queue;
    // Looked up at each default download reply, so a test may replace it after construction.
    QByteArray raw = rawResult();

    // Counts requests by the log, so those answered with a queued failure are included.
    int count(Route route) const
    {
        int n = 0;
        for (const auto &[r, at] : m_log)
            n += r == route;
        return n;
    }
    // In virtual milliseconds, so the gap between two entries is the sum of the waits made between
    // them.
    std::vector<qint64> times(Route route) const
    {
        std::vector<qint64> out;
        for (const auto &[r, at] : m_log)
            if (r == route)
                out.push_back(at);
        return out;
    }
    std::vector<FakeHttpPeer::Recorded> requests(Route route) const
    {
        std::vector<FakeHttpPeer::Recorded> out;
        for (const auto &r : m_peer.requests())
            if (routeOf(r) == route)
                out.push_back(r);
        return out;
    }
    FakeHttpPeer &peer() { return m_peer; }

private:
    static Route routeOf(const FakeHttpPeer::Recorded &r)
    {
        // The targets compared with == take no query string: with one added, the request becomes
        // other and, with nothing queued there, gets a 404.
        const QByteArray &t = r.target;
        if (r.method == "POST" && t == "/v1/uploads")
            return ticket;
        if (r.method == "PUT" && t.startsWith("/put/"))
            return upload;
        if (r.method == "POST" && t.endsWith("/submit"))
            return submit;
        if (r.method == "POST" && t.endsWith("/cancel"))
            return cancel;
        if (r.method == "GET" && t.startsWith("/v1/tasks/"))
            return task;
        if (r.method == "GET" && t.startsWith("/raw/"))
            return download;
        if (r.method == "GET" && t == "/v1/pricing")
            return pricing;
        if (r.method == "GET" && t == "/v1/account")
            return account;
        return other;
    }
    Reply answer(const FakeHttpPeer::Recorded &r)
    {
        const Route route = routeOf(r);
        // Logged before a reply is chosen, so the entry does not depend on the outcome.
        m_log.emplace_back(route, m_clock->nowMs);
        auto &q = queue[route];
        if (!q.empty()) {
            // Copied out first, because pop_front destroys the element that front refers to.
            Reply reply = q.front();
            q.pop_front();
            return reply;
        }
        switch (route) {
        case ticket: return ok(ticketData(QStringLiteral("t-1")));
        case upload: return {200, {}, {}};
        case submit: return ok({{"taskId", "t-1"}, {"status", 13}, {"stage", 6}, {"frozenPoints", 30}, {"billingReason", 0}});
        case task: return ok(succeeded());
        case cancel: return ok({{"taskId", "t-1"}, {"status", 52}, {"stage", 52}});
        case download: return {200, raw, {}};
        case pricing:
            // 18,000,000 ms is 300 minutes, or five hours.
            return ok({{"pointsPerYuan", 100}, {"billing", {{"pointsPerMinute", 2}, {"maxDurationMs", 18'000'000}}}});
        case account: return ok({{"status", 1}, {"availablePoints", 500}});
        case other: break;
        }
        return {404, {}, {}};
    }

    FakeHttpPeer m_peer{FakeHttpPeer::Tls};
    std::shared_ptr<VirtualClock> m_clock;
    std::vector<std::pair<Route, qint64>> m_log;
};

} // namespace FakeCloudService
