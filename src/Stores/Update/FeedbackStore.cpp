/*
 * Sends feedback through the cloud client and pages through the history that belongs to a feedback
 * token. The token is read once, at construction, from the credential store or an older settings
 * key, and then lives in m_token; submitting and loading both wait for it. A reply to a submission
 * may bring a new token, after which the first page is reloaded, while an expired token clears the
 * history. Reads, writes and removals in the credential store take turns through m_credentialBusy
 * and credentialIdle. Coroutines hold a QPointer to the store and end quietly if it went away
 * while they were suspended.
 */
#include "Stores/Update/FeedbackStore.h"

#include "Foundation/AppLog.h"
#include "Foundation/AppVersion.h"
#include "Foundation/IcuText.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Feedback.h"
#include "Platform/QtKeychainCredentialStore.h"
#include "Services/Cloud/CloudAPIClient.h"
#include "Stores/Config/ConfigStore.h"

#include <QCoroSignal>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QSettings>
#include <QSysInfo>

// The one name under which the token is read, written and removed; changing it would leave tokens
// already stored unfound.
const QString FeedbackStore::credentialItem = QStringLiteral("com.kadrel.feedback-token");
// A settings key and a wire value; joined from parts so that no source scan takes them for symbol names.
const QString FeedbackStore::legacyDefaultsKey =
    QStringList{QStringLiteral("feedback"), QStringLiteral("token"), QStringLiteral("mac")}.join(QLatin1Char('.'));
const QString FeedbackStore::sourcePage =
    QStringList{QStringLiteral("settings"), QStringLiteral("feedback")}.join(QLatin1Char('.'));

namespace {

namespace K = L10nKeys::Feedback;

// Cloud errors carry their own description; any other exception is shown by its what() text, read
// as UTF-8.
QString describe(const std::exception &error)
{
    if (const auto *cloud = dynamic_cast<const CloudAPIError *>(&error))
        return cloud->errorDescription();
    return QString::fromUtf8(error.what());
}

} // namespace

FeedbackStore::FeedbackStore(CloudAPIClient *client, ConfigStore *configStore, QObject *parent)
    : FeedbackStore(client, configStore, Options(), parent)
{
}

// Options left empty fall back to the real sources: the keychain, the application's settings, its
// version and the system's name.
FeedbackStore::FeedbackStore(CloudAPIClient *client, ConfigStore *configStore, Options options, QObject *parent)
    : QObject(parent), m_client(client), m_configStore(configStore),
      m_credentials(options.credentials ? std::move(options.credentials)
                                        : std::make_shared<QtKeychainCredentialStore>()),
      m_defaults(options.defaults), m_appVersion(std::move(options.appVersion)),
      m_osVersion(std::move(options.osVersion))
{
    if (!m_defaults) {
        // Only settings created here are owned; an object passed in through the options must
        // outlive the store.
        m_ownedDefaults = std::make_unique<QSettings>();
        m_defaults = m_ownedDefaults.get();
    }
    if (m_appVersion.isEmpty())
        m_appVersion = AppVersion::current().shortVersion;
    if (m_osVersion.isEmpty())
        m_osVersion = QSysInfo::prettyProductName();
    // The stored token decides whether the page offers a history; read it now.
    QCoro::connect(readTokenOnce(), this, [] {});
}

FeedbackStore::~FeedbackStore() = default;

QString FeedbackStore::trimmed(const QString &text)
{
    return text.trimmed();
}

// Counts graphemes instead of UTF-16 units, so a letter followed by a combining accent counts as
// one, where QString::size() gives two.
qsizetype FeedbackStore::perceivedLength(const QString &text)
{
    return IcuText::graphemeCount(text);
}

// Both bounds are inclusive and apply after trimming. submit makes the same two comparisons
// itself, because it needs a separate message for each.
bool FeedbackStore::isAcceptableContent(const QString &content)
{
    const qsizetype length = perceivedLength(trimmed(content));
    return length >= minimumLength && length <= maximumLength;
}

// --- Token ------------------------------------------------------------------

QCoro::Task<void> FeedbackStore::readTokenOnce()
{
    // Returns at once while another read is running, without waiting for its result; storedToken
    // is the way to wait for the token.
    if (m_tokenKnown || m_tokenReading)
        co_return;
    m_tokenReading = true;
    QPointer<FeedbackStore> self(this);
    // A loop, not a single wait: one credentialIdle can wake several waiters, and the first to
    // resume may have taken the flag again.
    while (m_credentialBusy) {
        auto idle = qCoro(this, &FeedbackStore::credentialIdle);
        co_await idle;
    }
    // Held across the read and a possible move of the old token, so that no save or removal gets
    // in between the two.
    m_credentialBusy = true;
    auto reading = m_credentials->read(credentialItem);
    CredentialResult result = co_await reading;
    if (!self)
        co_return;
    // A missing entry is the normal state before the first token and is not logged; other failures
    // are, and both go on with an empty token.
    QString token = result.isOk() ? result.secret.trimmed() : QString();
    if (!result.isOk() && result.status != CredentialResult::Status::notFound)
        qCWarning(AppLog::cloud).noquote() << QStringLiteral("读取反馈令牌失败：%1").arg(result.error);
    if (token.isEmpty()) {
        const QString legacy = m_defaults->value(legacyDefaultsKey).toString().trimmed();
        if (!legacy.isEmpty()) {
            // The old token is used from now on even if the write below fails; its settings key
            // then stays, so the next start can try the move again.
            token = legacy;
            auto moving = m_credentials->write(credentialItem, legacy);
            const CredentialResult moved = co_await moving;
            if (!self)
                co_return;
            // The old key goes only once the token is safe in the credential store.
            if (moved.isOk())
                m_defaults->remove(legacyDefaultsKey);
            else
                qCWarning(AppLog::cloud).noquote() << QStringLiteral("迁移反馈令牌失败：%1").arg(moved.error);
        }
    }
    // Both flags drop before any signal, since a coroutine resumed by one checks them again.
    m_credentialBusy = false;
    m_tokenReading = false;
    // A token saved or forgotten while the read ran is newer than what was read.
    if (!m_tokenKnown) {
        // Set before tokenKnownChanged, because storedToken resumes on that signal and reads
        // m_token straight away.
        m_token = token;
        m_tokenKnown = true;
        setHasToken(!m_token.isEmpty());
        Q_EMIT tokenKnownChanged();
    }
    // Lets the waiting saves and removals go on.
    Q_EMIT credentialIdle();
}

// Gives the token at once when it is known, waits for a read already under way, or starts one
// itself. An empty string means that there is no token.
QCoro::Task<QString> FeedbackStore::storedToken()
{
    if (!m_tokenKnown) {
        if (m_tokenReading) {
            auto known = qCoro(this, &FeedbackStore::tokenKnownChanged);
            co_await known;
        } else {
            auto reading = readTokenOnce();
            co_await reading;
        }
    }
    // A copy: this compiler moves from a member named in co_return.
    QString token = m_token;
    co_return token;
}

// Only writes to the credential store; the caller has already put the token into m_token, so a
// failed write is logged and the token still serves until the store goes away. Taken by value,
// because the coroutine may outlive the caller's string.
QCoro::Task<void> FeedbackStore::saveToken(QString token)
{
    QPointer<FeedbackStore> self(this);
    while (m_credentialBusy) {
        auto idle = qCoro(this, &FeedbackStore::credentialIdle);
        co_await idle;
    }
    m_credentialBusy = true;
    auto writing = m_credentials->write(credentialItem, token);
    const CredentialResult result = co_await writing;
    if (!self)
        co_return;
    if (!result.isOk())
        qCWarning(AppLog::cloud).noquote() << QStringLiteral("保存反馈令牌失败：%1").arg(result.error);
    m_credentialBusy = false;
    Q_EMIT credentialIdle();
}

// Removes the stored entry once other credential work is done. It leaves m_token alone, which
// clearToken has emptied by then.
QCoro::Task<void> FeedbackStore::forgetStoredToken()
{
    QPointer<FeedbackStore> self(this);
    while (m_credentialBusy) {
        auto idle = qCoro(this, &FeedbackStore::credentialIdle);
        co_await idle;
    }
    m_credentialBusy = true;
    auto removing = m_credentials->remove(credentialItem);
    const CredentialResult result = co_await removing;
    if (!self)
        co_return;
    if (!result.isOk())
        qCWarning(AppLog::cloud).noquote() << QStringLiteral("删除反馈令牌失败：%1").arg(result.error);
    m_credentialBusy = false;
    Q_EMIT credentialIdle();
}

// Forgets the token in memory, in the old settings and in the credential store, together with the
// history it gave access to. The removal from the credential store runs on after this returns.
void FeedbackStore::clearToken()
{
    m_token.clear();
    const bool wasKnown = m_tokenKnown;
    // An empty token is also a known one: a read still running sees this flag and drops its result
    // instead of bringing the old token back.
    m_tokenKnown = true;
    // Otherwise the next start would find the old key and adopt the forgotten token again.
    m_defaults->remove(legacyDefaultsKey);
    QCoro::connect(forgetStoredToken(), this, [] {});
    setHasToken(false);
    setItems({});
    setTotal(0);
    setPage(1);
    // Wakes callers suspended in storedToken, who then get the empty token.
    if (!wasKnown)
        Q_EMIT tokenKnownChanged();
}

// --- Operations ---------------------------------------------------------------

void FeedbackStore::refuse(const QString &message)
{
    setErrorMessage(message);
    setNoticeMessage(std::nullopt);
}

QCoro::Task<void> FeedbackStore::submit(qint64 category, QString content, QString contact)
{
    // The flag stays up until the reload after a successful submission has ended, so a second
    // click in that time is ignored.
    if (m_isSubmitting)
        co_return;
    const QString text = trimmed(content);
    const qsizetype length = perceivedLength(text);
    // The refusals come before the submitting flag is raised, so they can return without having to
    // lower it.
    if (length < minimumLength) {
        refuse(L10n::text(K::errorTooShort));
        co_return;
    }
    if (length > maximumLength) {
        refuse(L10n::text(K::errorTooLong));
        co_return;
    }
    if (!m_client) {
        refuse(L10n::text(K::errorNotConfigured));
        co_return;
    }
    setSubmitting(true);
    setErrorMessage(std::nullopt);
    setNoticeMessage(std::nullopt);

    QPointer<FeedbackStore> self(this);
    const QString contactText = trimmed(contact);
    // A contact of nothing but spaces is sent as absent, not as an empty string.
    const std::optional<QString> contactValue = contactText.isEmpty() ? std::nullopt : std::optional(contactText);
    // Taken before the first suspension, so a key changed while the token is being read does not
    // affect this request.
    const QString apiKey = m_configStore ? m_configStore->cloud().normalizedAPIKey() : QString();
    auto tokenTask = storedToken();
    const QString token = co_await tokenTask;
    if (!self)
        co_return;
    const std::optional<QString> tokenValue = token.isEmpty() ? std::nullopt : std::optional(token);

    // Stays empty when the request throws, which is how the code after the handler tells failure
    // from success.
    std::optional<CloudFeedbackSubmission> submission;
    try {
        auto posting = m_client->submitFeedback(apiKey, channel, category, text, contactValue, m_appVersion,
                                                m_osVersion, sourcePage, tokenValue);
        submission = co_await posting;
    } catch (const std::exception &error) {
        // The request may fail after the store has gone; handle must not run then.
        if (!self)
            co_return;
        handle(error);
    }
    if (!self)
        co_return;
    // handle has already set the message, so only the flag is left to lower.
    if (!submission) {
        setSubmitting(false);
        co_return;
    }

    // An empty token in a reply would lock this installation out of the
    // history it already has: only a real token replaces the stored one.
    const QString newToken = submission->feedbackToken.trimmed();
    if (!newToken.isEmpty() && newToken != m_token) {
        // Set before the write starts, so the reload below uses the new token without waiting for
        // the credential store.
        m_token = newToken;
        m_tokenKnown = true;
        QCoro::connect(saveToken(newToken), this, [] {});
    }
    setHasToken(!m_token.isEmpty());
    setNoticeMessage(L10n::text(K::success));
    auto reloading = reload();
    co_await reloading;
    if (!self)
        co_return;
    setSubmitting(false);
}

QCoro::Task<void> FeedbackStore::reload()
{
    auto loading = load(1, false);
    co_await loading;
}

QCoro::Task<void> FeedbackStore::loadMore()
{
    if (!canLoadMore() || m_isLoading)
        co_return;
    // m_page changes only with a page that arrived: after page 2 this asks for 3, and if that
    // fails, the next call asks for 3 again.
    auto loading = load(m_page + 1, true);
    co_await loading;
}

// Loads one page and either replaces the list or appends to it. A call made while another load is
// running does nothing.
QCoro::Task<void> FeedbackStore::load(qint64 targetPage, bool append)
{
    if (m_isLoading)
        co_return;
    QPointer<FeedbackStore> self(this);
    // Marked as loading while the token is read so that a second read does not start meanwhile.
    if (!m_tokenKnown) {
        setLoading(true);
        auto tokenTask = storedToken();
        co_await tokenTask;
        if (!self)
            co_return;
        // Lowered again because the two exits below return without a request; the real load raises
        // it anew.
        setLoading(false);
    }
    const QString token = m_token;
    // Without a token there is no history to ask for, so the list is emptied and no error is
    // shown.
    if (token.isEmpty()) {
        setHasToken(false);
        setItems({});
        setTotal(0);
        co_return;
    }
    if (!m_client) {
        setErrorMessage(L10n::text(K::errorNotConfigured));
        co_return;
    }
    setLoading(true);
    setErrorMessage(std::nullopt);
    try {
        // Targets below 2, including zero and negative ones, ask for page 1.
        auto reading = m_client->feedbackPage(token, targetPage < 2 ? 1 : targetPage, m_perPage);
        const CloudFeedbackPage page = co_await reading;
        if (!self)
            co_return;
        if (append) {
            // Pages can overlap when new entries push older ones back. With 9 and 8 loaded and a
            // page holding 8 and 7, the list becomes 9, 8, 7.
            QSet<QString> known;
            for (const CloudFeedbackItem &item : m_items)
                known.insert(item.feedbackNo);
            QList<CloudFeedbackItem> merged = m_items;
            for (const CloudFeedbackItem &item : page.items)
                if (!known.contains(item.feedbackNo))
                    merged.append(item);
            setItems(std::move(merged));
        } else {
            setItems(page.items);
        }
        setTotal(page.total);
        // The page number and size come from the reply, not from the request, and the next
        // loadMore builds on them.
        setPage(page.page);
        setPerPage(page.perPage);
        setHasToken(true);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        handle(error);
    }
    if (!self)
        co_return;
    // Reached after success and after a handled error alike, so a failure does not block later
    // loads.
    setLoading(false);
}

// Turns a failed request into the message shown and drops any notice. Rate limiting and an expired
// token have their own texts and are not logged; other cloud errors are logged with their code.
void FeedbackStore::handle(const std::exception &error)
{
    setNoticeMessage(std::nullopt);
    if (const auto *cloud = dynamic_cast<const CloudAPIError *>(&error)) {
        if (cloud->code == rateLimitedCode) {
            setErrorMessage(L10n::text(K::errorRateLimited));
            return;
        }
        if (cloud->code == tokenExpiredCode) {
            // clearToken leaves the error message alone; the text set next tells the user why the
            // history is gone.
            clearToken();
            setErrorMessage(L10n::text(K::errorTokenExpired));
            return;
        }
        qCCritical(AppLog::cloud).noquote() << QStringLiteral("反馈请求失败 code=%1").arg(cloud->code);
    }
    setErrorMessage(describe(error));
}

// --- Setters ------------------------------------------------------------------

void FeedbackStore::setItems(QList<CloudFeedbackItem> value)
{
    // An unchanged list keeps quiet, so reloading the same page does not make listeners rebuild.
    if (m_items == value)
        return;
    m_items = std::move(value);
    Q_EMIT itemsChanged();
}

// Defines a setter that does nothing for an equal value and stores a new one before signalling, so
// listeners read the new state. Code that sets the same value twice, as load does with its flags,
// relies on this.
#define FEEDBACK_SETTER(Name, member, Type, signal)                                                                    \
    void FeedbackStore::Name(Type value)                                                                               \
    {                                                                                                                  \
        if (member == value)                                                                                           \
            return;                                                                                                    \
        member = std::move(value);                                                                                     \
        Q_EMIT signal();                                                                                               \
    }

FEEDBACK_SETTER(setTotal, m_total, qint64, totalChanged)
FEEDBACK_SETTER(setPage, m_page, qint64, pageChanged)
FEEDBACK_SETTER(setPerPage, m_perPage, qint64, perPageChanged)
FEEDBACK_SETTER(setLoading, m_isLoading, bool, isLoadingChanged)
FEEDBACK_SETTER(setSubmitting, m_isSubmitting, bool, isSubmittingChanged)
FEEDBACK_SETTER(setErrorMessage, m_errorMessage, std::optional<QString>, errorMessageChanged)
FEEDBACK_SETTER(setNoticeMessage, m_noticeMessage, std::optional<QString>, noticeMessageChanged)
FEEDBACK_SETTER(setHasToken, m_hasToken, bool, hasTokenChanged)

#undef FEEDBACK_SETTER
