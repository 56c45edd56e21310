#pragma once

#include "Models/Cloud/CloudFeedback.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class CloudAPIClient;
class ConfigStore;
class CredentialStore;
class QSettings;

// The feedback form and history behind the settings window's feedback page:
// checks and sends new feedback, keeps the feedback token the service hands
// out, reads the history page by page and turns every outcome into one of two
// messages (a failure text or a success notice), resolved when they are set.
//
// The token is this installation's key to its history, so it lives in the
// credential store (the Secret Service), never in a file; a token left under
// the old defaults key is moved there. A reply with an empty token never
// replaces a good one. Interface thread only; change signals fire only on a
// real change. Posts do not overlap, history reads do not overlap, a post and
// a read may run at the same time.
class FeedbackStore : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 minimumLength = 5;
    static constexpr qint64 maximumLength = 2000;
    static constexpr qint64 channel = 1;
    static constexpr qint64 defaultPerPage = 20;
    static constexpr qint64 rateLimitedCode = 42904;
    static constexpr qint64 tokenExpiredCode = 40304;
    static const QString credentialItem;
    static const QString legacyDefaultsKey;
    static const QString sourcePage;

    struct Options {
        // Where the token is kept; null: the desktop session's Secret Service.
        std::shared_ptr<CredentialStore> credentials;
        // Read for a token left by an older version; null: the application's settings.
        QSettings *defaults = nullptr;
        // Sent with each post; empty: the build's short version and the system's name and version.
        QString appVersion;
        QString osVersion;
    };

    // `client` and `configStore` are not owned; `client` is null when the build
    // names no cloud service (then nothing is sent and the page says so).
    FeedbackStore(CloudAPIClient *client, ConfigStore *configStore, QObject *parent = nullptr);
    FeedbackStore(CloudAPIClient *client, ConfigStore *configStore, Options options, QObject *parent = nullptr);
    ~FeedbackStore() override;

    const QList<CloudFeedbackItem> &items() const { return m_items; }
    qint64 total() const { return m_total; }
    qint64 page() const { return m_page; }
    qint64 perPage() const { return m_perPage; }
    bool isLoading() const { return m_isLoading; }
    bool isSubmitting() const { return m_isSubmitting; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    const std::optional<QString> &noticeMessage() const { return m_noticeMessage; }
    bool hasToken() const { return m_hasToken; }
    bool canLoadMore() const { return m_items.size() < m_total; }
    bool isConfigured() const { return m_client != nullptr; }
    // Whether the stored token has been read (hasToken is meaningful from then on).
    bool isTokenKnown() const { return m_tokenKnown; }

    // Text without leading and trailing white space and line breaks.
    static QString trimmed(const QString &text);
    // Characters as the user perceives them.
    static qsizetype perceivedLength(const QString &text);
    // Whether the trimmed content has an acceptable length.
    static bool isAcceptableContent(const QString &content);

    QCoro::Task<void> submit(qint64 category, QString content, QString contact);
    // Reads the first page afresh, replacing the list.
    QCoro::Task<void> reload();
    // Reads the next page and appends what is new, when there is more.
    QCoro::Task<void> loadMore();
    // Forgets the token and the history at once (the credential item follows).
    void clearToken();

Q_SIGNALS:
    void itemsChanged();
    void totalChanged();
    void pageChanged();
    void perPageChanged();
    void isLoadingChanged();
    void isSubmittingChanged();
    void errorMessageChanged();
    void noticeMessageChanged();
    void hasTokenChanged();
    void tokenKnownChanged();
    // Internal: the credential queue went idle.
    void credentialIdle();

private:
    QCoro::Task<QString> storedToken();
    QCoro::Task<void> readTokenOnce();
    QCoro::Task<void> saveToken(QString token);
    QCoro::Task<void> forgetStoredToken();
    QCoro::Task<void> load(qint64 targetPage, bool append);
    void handle(const std::exception &error);
    void refuse(const QString &message);

    void setItems(QList<CloudFeedbackItem> value);
    void setTotal(qint64 value);
    void setPage(qint64 value);
    void setPerPage(qint64 value);
    void setLoading(bool value);
    void setSubmitting(bool value);
    void setErrorMessage(std::optional<QString> value);
    void setNoticeMessage(std::optional<QString> value);
    void setHasToken(bool value);

    CloudAPIClient *m_client;
    ConfigStore *m_configStore;
    std::shared_ptr<CredentialStore> m_credentials;
    QSettings *m_defaults = nullptr;
    std::unique_ptr<QSettings> m_ownedDefaults;
    QString m_appVersion;
    QString m_osVersion;

    QList<CloudFeedbackItem> m_items;
    qint64 m_total = 0;
    qint64 m_page = 1;
    qint64 m_perPage = defaultPerPage;
    bool m_isLoading = false;
    bool m_isSubmitting = false;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_noticeMessage;
    bool m_hasToken = false;

    // The token as last read or saved; the credential store follows it.
    QString m_token;
    bool m_tokenKnown = false;
    bool m_tokenReading = false;
    // Credential operations run one after the other, in the order asked.
    bool m_credentialBusy = false;
};
