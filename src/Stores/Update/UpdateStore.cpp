/*
 * Runs update checks as coroutines and turns each result into a state, a manifest with its origin,
 * and signals. `start` arms one wake on the clock; the wake runs `check(false)`, and the end of
 * that run arms the next, while `checkManually` enters the same `check(true)` from the interface.
 * `check` asks the feeds in order until one answers, then `apply` sets manifest, state and sheet,
 * or `fail` stores the reason that `problemText` later reads. `m_isChecking` keeps two checks from
 * overlapping. Coroutines may outlive the store, so they hold a `QPointer` and test it after each
 * wait.
 */
#include "Stores/Update/UpdateStore.h"

#include "Foundation/AppLinks.h"
#include "Foundation/AppLog.h"
#include "Foundation/BootTimeScheduleClock.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Update.h"
#include "Localization/LocalizationStore.h"
#include "Services/Update/UpdateCheckError.h"
#include "Services/Update/UpdateFeedFetcher.h"
#include "Stores/ToastStore.h"

#include <QPointer>
#include <QRandomGenerator>

UpdateStore::UpdateStore(AppVersion version, std::shared_ptr<UpdateFeedFetcher> checker, ToastStore *toastStore,
                         Options options, QObject *parent)
    : UpdateStatus(parent)
    , m_version(std::move(version))
    , m_checker(std::move(checker))
    , m_toastStore(toastStore)
    , m_options(std::move(options))
{
    // Options may leave the settings and the clock null; the store then creates and owns them, and
    // the raw pointers refer to whichever is in use.
    m_defaults = m_options.defaults;
    if (!m_defaults) {
        m_ownedDefaults = std::make_unique<QSettings>();
        m_defaults = m_ownedDefaults.get();
    }
    m_clock = m_options.clock;
    if (!m_clock) {
        m_ownedClock = std::make_unique<BootTimeScheduleClock>();
        m_clock = m_ownedClock.get();
    }
    const QVariant last = m_defaults->value(lastCheckedAtKey);
    // A stored value of another type, or an invalid date, counts as no earlier check.
    if (last.typeId() == QMetaType::QDateTime && last.toDateTime().isValid())
        m_lastCheckedAt = last.toDateTime();
    bool ok = false;
    const qint64 skipped = m_defaults->value(skippedBuildKey).toLongLong(&ok);
    // A missing or non-numeric value becomes 0, the same as the field's initial value.
    m_skippedBuild = ok ? skipped : 0;
}

UpdateStore::~UpdateStore()
{
    // The pending wake is cancelled here, while the clock the store may own still exists; members
    // are destroyed only after this body.
    if (m_cancelWake)
        m_cancelWake();
}

void UpdateStore::setSheetPresented(bool presented)
{
    if (m_isSheetPresented == presented)
        return;
    m_isSheetPresented = presented;
    Q_EMIT sheetPresentedChanged();
}

bool UpdateStore::hasFeeds() const
{
    return !feedSources().isEmpty();
}

QStringList UpdateStore::currentNotes() const
{
    return m_manifest ? m_manifest->notesFor(LocalizationStore::shared().activeLanguageID()) : QStringList();
}

std::optional<QString> UpdateStore::publishedText() const
{
    if (!m_manifest)
        return std::nullopt;
    return m_manifest->publishedDisplayText(LocalizationStore::shared().locale());
}

QList<UpdateManifest::Download> UpdateStore::trustedDownloads() const
{
    return m_manifest ? m_manifest->trustedDownloads(UpdateManifest::defaultAllowedHosts())
                      : QList<UpdateManifest::Download>();
}

QList<UpdateManifest::Download> UpdateStore::prioritizedDownloads() const
{
    return sortedDownloads(trustedDownloads(), m_manifestOrigin);
}

std::optional<UpdateManifest::Download> UpdateStore::primaryDownload() const
{
    const auto downloads = prioritizedDownloads();
    if (downloads.isEmpty())
        return std::nullopt;
    return downloads.first();
}

QList<UpdateManifest::Download> UpdateStore::secondaryDownloads() const
{
    return prioritizedDownloads().mid(1);
}

// Moves the first download of the kind preferred for the origin to the front and leaves the others
// in their order: kinds A, B, C with C preferred become C, A, B. Without an origin or a match the
// list comes back unchanged.
QList<UpdateManifest::Download> UpdateStore::sortedDownloads(QList<UpdateManifest::Download> downloads,
                                                             std::optional<UpdateFeedOrigin> origin)
{
    if (!origin || downloads.isEmpty())
        return downloads;
    const auto preferred = preferredDownloadKind(*origin);
    for (qsizetype i = 0; i < downloads.size(); ++i) {
        if (downloads[i].kind == preferred) {
            if (i > 0)
                downloads.move(i, 0);
            break;
        }
    }
    return downloads;
}

// A skipped build silences only unforced automatic checks: with build 120 skipped, finding 120
// stays quiet and 121 opens the sheet, while a manual check or a forced update opens it for 120
// too.
bool UpdateStore::shouldPresentSheet(bool manual, bool isForced, qint64 skippedBuild, qint64 build)
{
    return manual || isForced || skippedBuild != build;
}

QList<UpdateStore::FeedSource> UpdateStore::feedSources() const
{
    QList<FeedSource> feeds;
    if (m_version.feedURL)
        feeds.append({*m_version.feedURL, m_options.primaryTimeout, false});
    // A mirror equal to the primary address is left out, so the same address is not asked twice.
    // With no primary the mirror is the only feed and keeps its mirror timeout and origin.
    if (m_version.mirrorURL && m_version.mirrorURL != m_version.feedURL)
        feeds.append({*m_version.mirrorURL, m_options.mirrorTimeout, true});
    return feeds;
}

void UpdateStore::checkManually()
{
    // Destroying a QCoro task object does not stop its coroutine, so the check goes on after this
    // returns.
    QCoro::Task<void> detached = check(true);
    Q_UNUSED(detached);
}

QCoro::Task<void> UpdateStore::check(bool manual)
{
    if (m_isChecking)
        co_return;
    const QList<FeedSource> feeds = feedSources();
    // Without feeds the check ends before the checking state is entered, so it writes no log line
    // and leaves the last check time alone.
    if (feeds.isEmpty()) {
        fail(UpdateCheckError(UpdateCheckError::Kind::notConfigured));
        if (manual && m_toastStore)
            m_toastStore->show(problemText(), ToastStore::briefSeconds, ToastKind::warning);
        co_return;
    }
    setChecking(true);
    setState(UpdateState::checking);

    // The store can be deleted while a fetch is awaited. `self` reveals that afterwards, and the
    // local shared pointer keeps the fetcher alive until the coroutine ends.
    QPointer<UpdateStore> self(this);
    const std::shared_ptr<UpdateFeedFetcher> checker = m_checker;
    QStringList degrade;
    std::optional<UpdateCheckError> lastError;
    for (qsizetype i = 0; i < feeds.size(); ++i) {
        const FeedSource &feed = feeds[i];
        const QString label = feed.isMirror ? QStringLiteral("mirror") : QStringLiteral("primary");
        const UpdateFeedOrigin origin = feed.isMirror ? UpdateFeedOrigin::mirror : UpdateFeedOrigin::primary;
        std::optional<UpdateFetchOutcome> outcome;
        try {
            QCoro::Task<UpdateFetchOutcome> fetch = checker->fetch(feed.url, feed.timeout);
            outcome = co_await fetch;
        } catch (const UpdateCheckError &error) {
            lastError = error;
        } catch (...) {
            lastError = UpdateCheckError(UpdateCheckError::Kind::network);
        }
        if (!self)
            co_return;
        // `lastError` is not cleared between feeds, so the outcome must be tested as well: after a
        // primary failure and a mirror answer both are set, and the answer wins.
        if (lastError && !outcome) {
            degrade.append(lastError->logToken());
            continue;
        }
        // "Not published" from a feed that has a successor only moves on to the next. From the
        // last feed it is accepted as the answer and goes through `apply`.
        if (outcome->isNotPublished() && i + 1 < feeds.size()) {
            degrade.append(QStringLiteral("http-404"));
            continue;
        }
        // Only an answered check moves the time; a failed one leaves the earlier value.
        recordCheckTime();
        apply(outcome->manifest, origin, manual);
        // Reads the state `apply` has just set, so the order matters; a forced update is logged as
        // available too. `m_isChecking` is cleared last, so a slot that asks for a check during
        // these signals gets an immediate return.
        logCheck(label, degrade, m_state == UpdateState::upToDate ? QStringLiteral("upToDate") : QStringLiteral("available"));
        setChecking(false);
        co_return;
    }

    // Every feed failed; what was found before stays.
    const UpdateCheckError error = lastError.value_or(UpdateCheckError(UpdateCheckError::Kind::network));
    // The reason is that of the last feed asked: a primary that is not published followed by a
    // mirror error ends here with the mirror's error. `fail` must come before the toast, because
    // `problemText` depends on the failed state.
    fail(error);
    qCWarning(AppLog::update).noquote() << QStringLiteral("更新检查失败: %1").arg(error.plainDescription());
    if (manual && m_toastStore)
        m_toastStore->show(problemText(), ToastStore::briefSeconds, ToastKind::warning);
    logCheck(QStringLiteral("none"), degrade, QStringLiteral("failed"));
    setChecking(false);
}

void UpdateStore::apply(const std::optional<UpdateManifest> &manifest, UpdateFeedOrigin origin, bool manual)
{
    if (manifest && manifest->isUpdateAvailable(m_version.build)) {
        // The manifest is set before the state, so a slot on `stateChanged` already sees the
        // release that belongs to it.
        setManifest(manifest, origin);
        const bool forced = manifest->isForced(m_version.build);
        setState(forced ? UpdateState::forced : UpdateState::available);
        // When the sheet should not be presented it is left as it is, not closed.
        if (shouldPresentSheet(manual, forced, m_skippedBuild, manifest->build))
            setSheetPresented(true);
        return;
    }
    setManifest(std::nullopt, std::nullopt);
    setState(UpdateState::upToDate);
    // An open sheet has nothing left to offer.
    setSheetPresented(false);
    if (manual && m_toastStore)
        m_toastStore->show(L10n::text(L10nKeys::Update::upToDate), ToastStore::briefSeconds, ToastKind::success);
}

void UpdateStore::recordCheckTime()
{
    const QDateTime now = m_options.currentTime ? m_options.currentTime() : QDateTime::currentDateTimeUtc();
    m_defaults->setValue(lastCheckedAtKey, now);
    if (m_lastCheckedAt == now)
        return;
    m_lastCheckedAt = now;
    Q_EMIT lastCheckedAtChanged();
    Q_EMIT changed();
}

void UpdateStore::setState(UpdateState state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
    Q_EMIT changed();
}

// The reason is stored before the state changes, so slots can read `problemText` at once. If the
// state is already failed, as when checks are repeated without feeds, `changed` is emitted only
// for a different reason.
void UpdateStore::fail(const UpdateCheckError &error)
{
    const bool newReason = m_failure != error;
    m_failure = error;
    if (m_state != UpdateState::failed) {
        setState(UpdateState::failed);
        return;
    }
    if (newReason)
        Q_EMIT changed();
}

QString UpdateStore::problemText() const
{
    if (!hasFeeds())
        return UpdateCheckError(UpdateCheckError::Kind::notConfigured).localizedReason();
    // `m_failure` stays set after a later success; this test keeps the old reason from being
    // shown.
    if (m_state != UpdateState::failed)
        return QString();
    return m_failure.value_or(UpdateCheckError(UpdateCheckError::Kind::network)).localizedReason();
}

void UpdateStore::setManifest(const std::optional<UpdateManifest> &manifest, std::optional<UpdateFeedOrigin> origin)
{
    if (m_manifest != manifest) {
        m_manifest = manifest;
        Q_EMIT manifestChanged();
    }
    // Origin and manifest are compared separately: the same manifest found on the other feed
    // changes only the origin, which can still reorder the downloads.
    if (m_manifestOrigin != origin) {
        m_manifestOrigin = origin;
        Q_EMIT manifestOriginChanged();
    }
}

void UpdateStore::setChecking(bool checking)
{
    if (m_isChecking == checking)
        return;
    m_isChecking = checking;
    Q_EMIT changed();
}

void UpdateStore::skipCurrentVersion()
{
    if (!m_manifest)
        return;
    // Stores the build number and closes the sheet; manifest and state stay, so the update remains
    // on offer.
    m_defaults->setValue(skippedBuildKey, m_manifest->build);
    if (m_skippedBuild != m_manifest->build) {
        m_skippedBuild = m_manifest->build;
        Q_EMIT skippedBuildChanged();
    }
    setSheetPresented(false);
}

void UpdateStore::openPrimaryDownload()
{
    if (const auto download = primaryDownload())
        openDownload(*download);
}

void UpdateStore::openDownload(const UpdateManifest::Download &download)
{
    const QUrl url(download.url, QUrl::StrictMode);
    const qsizetype colon = download.url.indexOf(QLatin1Char(':'));
    if (!url.isValid() || colon < 0 || download.url.left(colon) != QLatin1String("https"))
        return;
    if (m_options.openUrl)
        m_options.openUrl(url);
}

void UpdateStore::openReleaseNotes()
{
    if (!m_manifest)
        return;
    if (const auto url = m_manifest->trustedReleaseNotesURL(UpdateManifest::defaultAllowedHosts());
        url && m_options.openUrl)
        m_options.openUrl(*url);
}

void UpdateStore::openWebsite()
{
    if (m_options.openUrl)
        m_options.openUrl(AppLinks::website());
}

void UpdateStore::copyChecksum(const QString &checksum)
{
    if (m_options.copyText)
        m_options.copyText(checksum);
    if (m_toastStore)
        m_toastStore->show(L10n::text(L10nKeys::Update::copied), ToastStore::briefSeconds, ToastKind::success);
}

qint64 UpdateStore::draw(qint64 low, qint64 high) const
{
    if (m_options.random)
        return m_options.random(low, high);
    // `bounded` excludes its upper limit, so 1 is added to make `high` reachable: a draw from 10
    // to 15 calls `bounded(10, 16)`.
    return QRandomGenerator::system()->bounded(low, high + 1);
}

void UpdateStore::start()
{
    // `m_started` is set only once feeds exist, and it prevents a second chain of wakes beside the
    // first.
    if (m_started || !hasFeeds())
        return;
    m_started = true;
    scheduleNext(std::chrono::seconds(draw(firstCheckMin, firstCheckMax)));
}

void UpdateStore::scheduleNext(std::chrono::seconds after)
{
    QPointer<UpdateStore> self(this);
    m_cancelWake = m_clock->wakeAt(m_clock->now() + after, [self] {
        if (!self)
            return;
        // This wake has fired, so its cancel function is dropped before the check starts and the
        // destructor will not call it.
        self->m_cancelWake = nullptr;
        QCoro::Task<void> detached = runScheduledCheck(self);
        Q_UNUSED(detached);
    });
}

// Static, with the pointer passed by value, so the coroutine frame holds its own copy and does not
// touch a deleted store after the wait. If a manual check is already running, `check` returns at
// once and the next wake is still armed. The wait is 86400 ± 7200 s, so 79200 to 93600 s, or 22 to
// 26 hours.
QCoro::Task<void> UpdateStore::runScheduledCheck(QPointer<UpdateStore> store)
{
    QCoro::Task<void> run = store->check(false);
    co_await run;
    // The next wait is measured from the end of this check.
    if (store)
        store->scheduleNext(std::chrono::seconds(period + store->draw(-periodJitter, periodJitter)));
}

void UpdateStore::logCheck(const QString &hit, const QStringList &degradeReasons, const QString &result)
{
    // A dash stands for "no feed was passed over", so the field is not blank in the log line.
    const QString degrade = degradeReasons.isEmpty() ? QStringLiteral("-") : degradeReasons.join(QLatin1Char(','));
    qCInfo(AppLog::update, "update-check hit=%s degrade=%s result=%s", qUtf8Printable(hit), qUtf8Printable(degrade),
           qUtf8Printable(result));
}
