/*
 * Drives curl transfers from the Qt event loop, with one multi handle per thread. curl names the
 * sockets and the timeout it wants through onSocket() and onTimer(); the notifiers and the timer
 * made from these call act(), which passes the event to curl, frees discarded handles and then
 * reports finished transfers. m_insideCurl is above zero during calls that may run a transfer's
 * callbacks, so a handle discarded from one of them is freed only after curl has returned. The
 * object belongs to the thread that obtained it.
 */
#include "Foundation/CurlMulti.h"

#include <QSocketNotifier>

#include <mutex>

#include <sys/ioctl.h>

namespace {

void initialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

CurlMulti &CurlMulti::forThisThread()
{
    thread_local std::unique_ptr<CurlMulti> multi(new CurlMulti);
    return *multi;
}

CurlMulti::CurlMulti()
{
    initialiseCurlOnce();
    m_multi = curl_multi_init();
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &CurlMulti::onSocket);
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &CurlMulti::onTimer);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
    m_timer.setSingleShot(true);
    // CURL_SOCKET_TIMEOUT is not a descriptor: it tells curl that its timeout has run out. With no
    // events set, act() skips the check for waiting bytes.
    connect(&m_timer, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
}

CurlMulti::~CurlMulti()
{
    // What remains after this is only detached, as curl wants before the multi handle goes; those
    // easy handles are not freed here and their done functions do not run.
    flushDiscarded();
    for (const auto &entry : m_transfers)
        curl_multi_remove_handle(m_multi, entry.first);
    curl_multi_cleanup(m_multi);
}

void CurlMulti::add(CURL *easy, Done done, Arrived arrived)
{
    m_transfers[easy] = Transfer{std::move(done), std::move(arrived)};
    // curl asks for a timer at once; the transfer starts on its first tick.
    curl_multi_add_handle(m_multi, easy);
}

void CurlMulti::discard(CURL *easy, curl_slist *headers)
{
    // Ownership of the handle and its header list passes to this object, and the transfer's done
    // function will not be called.
    m_discarded.emplace_back(easy, headers);
    if (m_insideCurl == 0)
        flushDiscarded();
}

void CurlMulti::flushDiscarded()
{
    while (!m_discarded.empty()) {
        const auto [easy, headers] = m_discarded.back();
        m_discarded.pop_back();
        // A transfer that has finished was already detached by collectDone(), so only one still in
        // the map is detached here.
        if (m_transfers.erase(easy) != 0)
            curl_multi_remove_handle(m_multi, easy);
        curl_easy_cleanup(easy);
        // The list goes after the handle, which may refer to it until it is cleaned up.
        curl_slist_free_all(headers);
    }
}

void CurlMulti::resume(CURL *easy)
{
    // A finished or discarded transfer is no longer in the map, and its handle may already be
    // freed.
    if (!m_transfers.contains(easy))
        return;
    // Unpausing can deliver held-back data to the transfer's callbacks within this very call, so
    // it counts as being inside curl.
    ++m_insideCurl;
    curl_easy_pause(easy, CURLPAUSE_CONT);
    --m_insideCurl;
    flushDiscarded();
    collectDone();
}

int CurlMulti::onSocket(CURL *easy, curl_socket_t socket, int what, void *self, void *)
{
    auto *multi = static_cast<CurlMulti *>(self);
    if (what == CURL_POLL_REMOVE)
        multi->unwatch(socket);
    else
        multi->watch(socket, what, easy);
    return 0;
}

int CurlMulti::onTimer(CURLM *, long timeoutMs, void *self)
{
    auto *multi = static_cast<CurlMulti *>(self);
    // A negative timeout is curl's request to stop the timer. Longer waits are cut to a day,
    // 86400000 ms, which fits an int; curl is then merely asked early.
    if (timeoutMs < 0)
        multi->m_timer.stop();
    else
        multi->m_timer.start(int(std::min<long>(timeoutMs, 24L * 3600 * 1000)));
    return 0;
}

void CurlMulti::watch(curl_socket_t socket, int what, CURL *easy)
{
    Watch &watch = m_watches[socket];
    watch.easy = easy;
    const auto notifier = [this, socket](QSocketNotifier::Type type, int events) {
        auto *made = new QSocketNotifier(socket, type, this);
        connect(made, &QSocketNotifier::activated, this, [this, socket, events] { act(socket, events); });
        return made;
    };
    if (!watch.read)
        watch.read = notifier(QSocketNotifier::Read, CURL_CSELECT_IN);
    if (!watch.write)
        watch.write = notifier(QSocketNotifier::Write, CURL_CSELECT_OUT);
    // The notifiers last as long as the watch, and a change of direction only switches them: from
    // CURL_POLL_IN to CURL_POLL_OUT, reading goes off and writing on.
    watch.read->setEnabled(what == CURL_POLL_IN || what == CURL_POLL_INOUT);
    watch.write->setEnabled(what == CURL_POLL_OUT || what == CURL_POLL_INOUT);
}

void CurlMulti::unwatch(curl_socket_t socket)
{
    const auto found = m_watches.find(socket);
    if (found == m_watches.end())
        return;
    // The descriptor may be closed and reused before the event loop turns:
    // the old notifiers stop now and go later.
    for (QSocketNotifier *notifier : {found->second.read, found->second.write}) {
        notifier->setEnabled(false);
        notifier->disconnect(this);
        notifier->deleteLater();
    }
    m_watches.erase(found);
}

void CurlMulti::act(curl_socket_t socket, int events)
{
    if ((events & CURL_CSELECT_IN) != 0) {
        // Bytes waiting on the socket are bytes the peer sent (an end of the
        // connection wakes it too, with none).
        const auto watched = m_watches.find(socket);
        int waiting = 0;
        if (watched != m_watches.end() && ::ioctl(socket, FIONREAD, &waiting) == 0 && waiting > 0) {
            const auto transfer = m_transfers.find(watched->second.easy);
            if (transfer != m_transfers.end() && transfer->second.arrived)
                transfer->second.arrived();
        }
    }
    int running = 0;
    ++m_insideCurl;
    curl_multi_socket_action(m_multi, socket, events, &running);
    --m_insideCurl;
    // Discards come before collecting, so a transfer discarded during the call has left the map
    // and is not reported as done.
    flushDiscarded();
    collectDone();
}

void CurlMulti::collectDone()
{
    // Every finished transfer is taken off first: a done function may
    // discard another one that finished in the same turn.
    std::vector<std::pair<Done, CURLcode>> finished;
    int left = 0;
    while (CURLMsg *message = curl_multi_info_read(m_multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        // The handle and result are copied now because the message is invalid once
        // curl_multi_remove_handle() has run.
        CURL *easy = message->easy_handle;
        const CURLcode result = message->data.result;
        const auto found = m_transfers.find(easy);
        if (found == m_transfers.end())
            continue;
        finished.emplace_back(std::move(found->second.done), result);
        m_transfers.erase(found);
        curl_multi_remove_handle(m_multi, easy);
    }
    // Runs from the local list with curl's queue drained, so a done function may add or discard
    // transfers.
    for (auto &[done, result] : finished)
        done(result);
}
