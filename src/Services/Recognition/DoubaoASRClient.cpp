/*
 * Submits the URL of an audio file to the recognition service and asks for the result of that
 * task. submit makes up a request ID and returns it once the service accepts the task; the caller
 * hands the same ID to query. Both go through post, which turns transport failures and HTTP errors
 * into the KadrelError its caller picked. The service's own verdict is read from the
 * X-Api-Status-Code header, not from the HTTP status: submit throws on anything but success, while
 * query returns the code for its caller to judge.
 */
#include "Services/Recognition/DoubaoASRClient.h"

#include "Foundation/AppLog.h"
#include "Foundation/ErrorTextExcerpt.h"
#include "Foundation/JsonInput.h"
#include "Localization/L10nKeys/Reason.h"
#include "Localization/L10nRuntime.h"
#include "Models/KadrelError.h"
#include "Services/Storage/StorageError.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringDecoder>

#include <nlohmann/json.hpp>

#include <cmath>

namespace {

const QString serviceHost = QStringLiteral("openspeech.bytedance.com");
constexpr const char *resourceId = "volc.seedasr.auc";

// The service's own texts (an error page, a message header) are quoted short.
QString bodyText(const QByteArray &body)
{
    // Stateless makes a body that ends inside a multi-byte character an error instead of a state
    // kept for a next call. Decoding happens in the conversion to QString, so hasError is asked
    // only after it.
    auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(body);
    return decoder.hasError() ? L10nRuntime::text(L10nKeys::Reason::binaryResponse) : ErrorTextExcerpt::of(text);
}

// Gives -1 for a status that is missing, not plain decimal ("12a") or too large for qint64, so the
// error text has a number to show in each case.
qint64 statusAsInteger(const QString &status)
{
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    if (!decimal.match(status).hasMatch())
        return -1;
    bool ok = false;
    const qint64 value = status.toLongLong(&ok, 10);
    return ok ? value : -1;
}

// The key goes only into its own header: a line break would forge others.
bool isHeaderSafe(const QString &text)
{
    // This category covers CR and LF as well as tab and the other control characters. An empty
    // text passes.
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control)
            return false;
    return true;
}

// Leaves the body unset; post attaches it. The request ID header is what ties a query to its
// submitted task.
StorageHttpSession::Request jsonRequest(const QUrl &url, const QString &apiKey, const QString &requestID)
{
    StorageHttpSession::Request request;
    request.method = "POST";
    request.url = url;
    request.headers = {
        {"Content-Type", "application/json"},
        {"x-api-key", apiKey.toUtf8()},
        {"X-Api-Resource-Id", resourceId},
        {"X-Api-Request-Id", requestID.toUtf8()},
    };
    return request;
}

} // namespace

DoubaoASRClient::DoubaoASRClient(std::shared_ptr<StorageHttpSession> session) : m_session(std::move(session)) {}

std::shared_ptr<StorageHttpSession> DoubaoASRClient::defaultSession()
{
    StorageHttpSession::Options options;
    options.transferTimeoutMs = 30'000;
    options.resourceTimeoutMs = 60'000;
    options.maxBodyBytes = 256 * 1024 * 1024;
    // Made on the first call and shared by every later one, so the options count only that first
    // time.
    static const auto session = std::make_shared<StorageHttpSession>(options);
    return session;
}

QUrl DoubaoASRClient::submitURL() { return QUrl(QStringLiteral("https://") + serviceHost + QStringLiteral("/api/v3/auc/bigmodel/submit")); }
QUrl DoubaoASRClient::queryURL() { return QUrl(QStringLiteral("https://") + serviceHost + QStringLiteral("/api/v3/auc/bigmodel/query")); }

QByteArray DoubaoASRClient::submitPayload(const QString &audioURL)
{
    // ordered_json writes the keys in the order they are set here; the plain json type would sort
    // them.
    nlohmann::ordered_json payload;
    payload["user"]["uid"] = "";
    payload["audio"]["url"] = audioURL.toStdString();
    // The format is fixed and not derived from the URL, so the URL has to lead to an MP3 file.
    payload["audio"]["format"] = "mp3";
    // This reference points into payload. ordered_json keeps its members in a vector, so adding
    // another top-level key while the reference is in use could leave it dangling.
    auto &request = payload["request"];
    request["model_name"] = "bigmodel";
    request["enable_itn"] = true;
    request["enable_punc"] = true;
    request["enable_ddc"] = false;
    request["enable_speaker_info"] = true;
    request["enable_channel_split"] = false;
    request["show_utterances"] = true;
    request["show_volume"] = true;
    request["enable_emotion_detection"] = true;
    request["enable_gender_detection"] = true;
    request["vad_segment"] = false;
    request["enable_auto_lang"] = true;
    request["sensitive_words_filter"] = "";
    return QByteArray::fromStdString(payload.dump());
}

QString DoubaoASRClient::generateRequestID()
{
    // Four 32-bit words make 16 bytes, hence an ID of 32 lowercase hex digits. The system
    // generator needs no seeding.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray bytes(reinterpret_cast<const char *>(words), sizeof(words));
    return QString::fromLatin1(bytes.toHex());
}

// Grows linearly with retryIndex and has no upper limit; longer audio starts higher and climbs
// faster. For retryIndex 3, a d of 300 gives 5 + 2 * 3 = 11, a d of 301 gives 10 + 4 * 3 = 22, and
// one above 1200 gives 30 + 15 * 3 = 75. Each bound belongs to the shorter class.
qint64 DoubaoASRClient::calculatePollInterval(double d, int retryIndex)
{
    qint64 base = 30;
    qint64 step = 15;
    if (d <= 300) {
        base = 5;
        step = 2;
    } else if (d <= 600) {
        base = 10;
        step = 4;
    } else if (d <= 900) {
        base = 15;
        step = 8;
    } else if (d <= 1200) {
        base = 20;
        step = 12;
    }
    return base + step * qint64(retryIndex);
}

// The request and payload are taken by value so that they live in the coroutine while it is
// suspended. `operation` is kept as a bare pointer and must outlive the call; the callers pass
// literals.
QCoro::Task<StorageHttpSession::Response> DoubaoASRClient::post(StorageHttpSession::Request request,
                                                                QByteArray payload, const char *operation,
                                                                KadrelError (*failure)(const QString &))
{
    QBuffer body;
    body.setData(payload);
    body.open(QIODevice::ReadOnly);
    // The request holds only a pointer, so the buffer has to live until the response is there. As
    // a local of this coroutine it survives the co_await.
    request.body = &body;

    StorageHttpSession::Response response;
    try {
        // Keep the task in a variable of its own: GCC 12 mishandles temporaries that live across a
        // co_await (see ProjectRepository). Only StorageError is translated below; other
        // exceptions pass through unchanged.
        auto sent = m_session->send(std::move(request));
        response = co_await sent;
    } catch (const StorageError &error) {
        throw failure(error.detail());
    }
    // Exactly 200 counts, so another 2xx fails too. The log gets the size of the body, the error a
    // short excerpt of it.
    if (response.status != 200) {
        qCWarning(AppLog::asr, "ASR %s HTTP 失败: %d (%lld bytes)", operation, response.status,
                  qint64(response.body.size()));
        throw failure(L10nRuntime::text(L10nKeys::Reason::httpStatus, {response.status, bodyText(response.body)}));
    }
    co_return response;
}

QCoro::Task<QString> DoubaoASRClient::submit(QString audioURL, QString apiKey)
{
    // Checked before anything is sent. The key itself stays out of the error text, whose reason is
    // left empty.
    if (!isHeaderSafe(apiKey))
        throw KadrelError::asrSubmitFailed(L10nRuntime::text(L10nKeys::Reason::requestSerializeFailed, {QString()}));
    const QString requestID = generateRequestID();
    StorageHttpSession::Request request = jsonRequest(submitURL(), apiKey, requestID);
    request.headers.append({QByteArray("X-Api-Sequence"), QByteArray("-1")});
    auto posting = post(std::move(request), submitPayload(audioURL), "submit", &KadrelError::asrSubmitFailed);
    const StorageHttpSession::Response response = co_await posting;
    const QString status = QString::fromUtf8(response.header("X-Api-Status-Code"));
    if (status == QLatin1String(successStatus)) {
        qCInfo(AppLog::asr, "ASR 任务已提交，requestID=%s", qPrintable(requestID));
        co_return requestID;
    }
    // HTTP succeeded but the service refused the task. Without a status header the error shows -1.
    const QString message = QString::fromUtf8(response.header("X-Api-Message"));
    qCWarning(AppLog::asr, "ASR submit 业务失败: status=%s, message=%s", qPrintable(status), qPrintable(message));
    throw KadrelError::asrSubmitFailed(
        L10nRuntime::text(L10nKeys::Reason::statusCode, {statusAsInteger(status), ErrorTextExcerpt::of(message)}));
}

// Throws only when the exchange itself fails. Any status other than success comes back with its
// code and message and without rawData or response, so the caller must look at statusCode first.
QCoro::Task<ASRQueryResult> DoubaoASRClient::query(QString requestID, QString apiKey)
{
    if (!isHeaderSafe(apiKey) || !isHeaderSafe(requestID))
        throw KadrelError::asrPollFailed(L10nRuntime::text(L10nKeys::Reason::requestSerializeFailed, {QString()}));
    StorageHttpSession::Request request = jsonRequest(queryURL(), apiKey, requestID);
    // The body is an empty JSON object because the request ID header alone names the task.
    auto posting = post(std::move(request), QByteArrayLiteral("{}"), "query", &KadrelError::asrPollFailed);
    const StorageHttpSession::Response response = co_await posting;
    ASRQueryResult result;
    result.statusCode = QString::fromUtf8(response.header("X-Api-Status-Code"));
    result.message = QString::fromUtf8(response.header("X-Api-Message"));
    if (result.statusCode != QLatin1String(successStatus))
        co_return result;

    // The paid result, whatever its form: the body goes on as it came, and
    // the run keeps it in the video's data folder. One our reader cannot turn
    // into a result record (not JSON, JSON beyond the reader's limits, another
    // shape) goes on undecoded; the run then reports a result it cannot read,
    // not a failed query, and nothing paid for is lost. An empty body has
    // nothing to keep.
    if (response.body.isEmpty()) {
        qCWarning(AppLog::asr, "ASR 完成应答没有响应体");
        co_return result;
    }
    // Set before decoding, so that a body that fails to parse is still returned.
    result.rawData = response.body;
    std::optional<DoubaoASRResultResponse> record;
    try {
        record = DoubaoASRResultResponse::fromJson(JsonInput::parse(response.body));
    } catch (const nlohmann::json::exception &) {
        // Bad JSON and a record our reader refuses (SubtitleDecodingError) alike.
    }
    if (!record) {
        // The body is a transcript: only its size reaches the log.
        qCWarning(AppLog::asr, "ASR 响应无法读取，原样保留 (%lld bytes)", qint64(response.body.size()));
        co_return result;
    }
    // The counts are read before the record is moved into the result on the next step; after the
    // move they could no longer be relied on.
    qCInfo(AppLog::asr, "ASR 查询成功: %lld 条 utterance, 文本长度 %lld", qint64(record->result.utterances.size()),
           qint64(record->result.text.size()));
    result.response = std::move(record);
    co_return result;
}
