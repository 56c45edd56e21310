#pragma once

#include <QObject>
#include <QTimer>

#include <curl/curl.h>

#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class QSocketNotifier;

// libcurl's multi interface driven by the calling thread's Qt event loop:
// curl says which sockets to watch and when to wake it, socket notifiers and
// one timer tell it when that happens. Transfers never block the thread and
// need no thread of their own. One per thread, made on first use.
//
// A transfer is added with the function to call when it is done; that
// function runs outside every curl callback. Discarding a transfer takes it
// off the multi and cleans its handle up, which closes its connection: at
// once, or, when asked from inside a curl callback (where curl forbids it),
// as soon as curl returns.
//
// A transfer may also be told whenever bytes come in on its connection, even
// bytes that complete nothing curl hands on (part of a header line, chunk
// framing): its stall timer counts them as progress.
class CurlMulti : public QObject
{
public:
    using Done = std::function<void(CURLcode)>;
    using Arrived = std::function<void()>;

    static CurlMulti &forThisThread();

    // `arrived` runs outside curl's callbacks, before curl reads what came.
    void add(CURL *easy, Done done, Arrived arrived = {});
    // Also frees `headers`, which the handle may still use until then.
    void discard(CURL *easy, curl_slist *headers);
    // Resumes a transfer paused by its read callback (more body to send).
    void resume(CURL *easy);

    ~CurlMulti() override;

private:
    CurlMulti();

    struct Watch {
        QSocketNotifier *read = nullptr;
        QSocketNotifier *write = nullptr;
        CURL *easy = nullptr;
    };
    struct Transfer {
        Done done;
        Arrived arrived;
    };

    static int onSocket(CURL *easy, curl_socket_t socket, int what, void *self, void *socketData);
    static int onTimer(CURLM *multi, long timeoutMs, void *self);
    void watch(curl_socket_t socket, int what, CURL *easy);
    void unwatch(curl_socket_t socket);
    void act(curl_socket_t socket, int events);
    void collectDone();
    void flushDiscarded();

    CURLM *m_multi = nullptr;
    QTimer m_timer;
    std::unordered_map<curl_socket_t, Watch> m_watches;
    std::unordered_map<CURL *, Transfer> m_transfers;
    std::vector<std::pair<CURL *, curl_slist *>> m_discarded;
    int m_insideCurl = 0;
};
