#pragma once

#include "Foundation/AppVersion.h"
#include "Models/Update/UpdateFeedOrigin.h"
#include "Models/Update/UpdateManifest.h"
#include "Models/Update/UpdateState.h"
#include "Models/Update/UpdateStatus.h"
#include "Services/Update/UpdateCheckError.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QSettings>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ScheduleClock;
class ToastStore;
class UpdateFeedFetcher;

// Everything the application knows about updates: whether a check runs or how
// the last one ended, the newer release found with the feed it came from,
// when a feed last answered, whether the update sheet is up and which build
// the user skipped. Checks run 10–15 s after start and then about daily on a
// clock that counts sleep, and when the user asks; each walks the primary then
// the mirror feed and writes one summary line to the "update" log. A check
// the user asked for reports its outcome in a toast. Interface thread only.
class UpdateStore : public UpdateStatus
{
    Q_OBJECT

public:
    struct Options {
        // Where the check time and the skipped build live (not owned). Null:
        // the application's standard settings, owned by the store.
        QSettings *defaults = nullptr;
        // The schedule's clock (not owned); null: the boot-time clock.
        ScheduleClock *clock = nullptr;
        // A whole number drawn uniformly from [low, high]; null: the system's random source.
        std::function<qint64(qint64 low, qint64 high)> random;
        // The wall clock of `lastCheckedAt`; null: the current time.
        std::function<QDateTime()> currentTime;
        // Opens an address in the browser; null: nothing opens.
        std::function<void(const QUrl &)> openUrl;
        // Puts a text on the clipboard; null: nothing is copied.
        std::function<void(const QString &)> copyText;
        std::chrono::milliseconds primaryTimeout{4000};
        std::chrono::milliseconds mirrorTimeout{8000};
    };

    static inline const QString lastCheckedAtKey = QStringLiteral("com.kadrel.update.lastCheckedAt");
    static inline const QString skippedBuildKey = QStringLiteral("com.kadrel.update.skippedBuild");
    // The first check after start, and the period after each check (seconds).
    static constexpr qint64 firstCheckMin = 10;
    static constexpr qint64 firstCheckMax = 15;
    static constexpr qint64 period = 86400;
    static constexpr qint64 periodJitter = 7200;

    UpdateStore(AppVersion version, std::shared_ptr<UpdateFeedFetcher> checker, ToastStore *toastStore,
                Options options, QObject *parent = nullptr);
    ~UpdateStore() override;

    UpdateState state() const { return m_state; }
    const std::optional<UpdateManifest> &manifest() const { return m_manifest; }
    std::optional<UpdateFeedOrigin> manifestOrigin() const { return m_manifestOrigin; }
    std::optional<QDateTime> lastCheckedAt() const override { return m_lastCheckedAt; }
    bool isSheetPresented() const { return m_isSheetPresented; }
    // Written false by the main window when the sheet is dismissed.
    void setSheetPresented(bool presented);
    qint64 skippedBuild() const { return m_skippedBuild; }
    const AppVersion &version() const { return m_version; }
    // Whether any feed is configured (else no check ever runs).
    bool hasFeeds() const;

    bool isForced() const { return m_state == UpdateState::forced; }
    // The manifest's notes in the interface language; empty without one.
    QStringList currentNotes() const;
    // The publication date in the interface language; none without a manifest.
    std::optional<QString> publishedText() const;
    QList<UpdateManifest::Download> trustedDownloads() const;
    // The trusted downloads with the one recommended for the origin first.
    QList<UpdateManifest::Download> prioritizedDownloads() const;
    std::optional<UpdateManifest::Download> primaryDownload() const;
    QList<UpdateManifest::Download> secondaryDownloads() const;

    // Starts the schedule (once); nothing without feeds.
    void start();
    // Runs one check; a check started while one runs returns at once.
    QCoro::Task<void> check(bool manual);

    void skipCurrentVersion();
    void openPrimaryDownload();
    void openDownload(const UpdateManifest::Download &download);
    void openReleaseNotes();
    void openWebsite();
    void copyChecksum(const QString &checksum);

    static QList<UpdateManifest::Download> sortedDownloads(QList<UpdateManifest::Download> downloads,
                                                           std::optional<UpdateFeedOrigin> origin);
    static bool shouldPresentSheet(bool manual, bool isForced, qint64 skippedBuild, qint64 build);

    // UpdateStatus.
    bool isChecking() const override { return m_isChecking; }
    bool hasFailed() const override { return m_state == UpdateState::failed; }
    void checkManually() override;
    bool isConfigured() const override { return hasFeeds(); }
    // The reason of the failed check, in the words its toast used.
    QString problemText() const override;

Q_SIGNALS:
    void stateChanged();
    void manifestChanged();
    void manifestOriginChanged();
    void lastCheckedAtChanged();
    void sheetPresentedChanged();
    void skippedBuildChanged();

private:
    struct FeedSource {
        QUrl url;
        std::chrono::milliseconds timeout;
        bool isMirror = false;
    };
    QList<FeedSource> feedSources() const;
    void apply(const std::optional<UpdateManifest> &manifest, UpdateFeedOrigin origin, bool manual);
    void recordCheckTime();
    void setState(UpdateState state);
    void fail(const UpdateCheckError &error);
    void setManifest(const std::optional<UpdateManifest> &manifest, std::optional<UpdateFeedOrigin> origin);
    void setChecking(bool checking);
    void scheduleNext(std::chrono::seconds after);
    static QCoro::Task<void> runScheduledCheck(QPointer<UpdateStore> store);
    void logCheck(const QString &hit, const QStringList &degradeReasons, const QString &result);
    qint64 draw(qint64 low, qint64 high) const;

    AppVersion m_version;
    std::shared_ptr<UpdateFeedFetcher> m_checker;
    ToastStore *m_toastStore = nullptr;
    Options m_options;
    QSettings *m_defaults = nullptr;
    std::unique_ptr<QSettings> m_ownedDefaults;
    ScheduleClock *m_clock = nullptr;
    std::unique_ptr<ScheduleClock> m_ownedClock;

    UpdateState m_state = UpdateState::idle;
    // Why the last check failed; kept while the state is failed.
    std::optional<UpdateCheckError> m_failure;
    std::optional<UpdateManifest> m_manifest;
    std::optional<UpdateFeedOrigin> m_manifestOrigin;
    std::optional<QDateTime> m_lastCheckedAt;
    bool m_isSheetPresented = false;
    qint64 m_skippedBuild = 0;
    bool m_isChecking = false;
    bool m_started = false;
    std::function<void()> m_cancelWake;
};
