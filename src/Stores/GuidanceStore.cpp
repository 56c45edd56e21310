/*
 * Keeps a small state machine around one active guide, three stored seen flags and two visibility
 * flags. Opening a video, an area coming into view and the end of the pause after a dismissal all
 * lead to advanceIfPossible(), which picks the first guide that is due. Review and reset bypass
 * that choice and set the guide directly. Changes of the seen flags go through setSeen(), which
 * keeps settings and memory in step, and a token number makes outdated delayed advances harmless.
 */
#include "Stores/GuidanceStore.h"

#include "Foundation/BuildInfo.h"
#include "Foundation/DelayedAction.h"

#include <QPointer>

GuidanceStore::GuidanceStore(QObject *parent)
    : GuidanceStore(Options(), parent)
{
}

GuidanceStore::GuidanceStore(QSettings *defaults, std::optional<QString> majorVersionOverride, QObject *parent)
    : GuidanceStore(Options{defaults, std::move(majorVersionOverride), {}}, parent)
{
}

GuidanceStore::GuidanceStore(Options options, QObject *parent)
    : QObject(parent)
    , m_defaults(options.defaults)
    , m_scheduler(options.scheduler ? std::move(options.scheduler) : Scheduler(DelayedAction::schedule))
{
    // The owned settings object exists only when the caller gave none; m_defaults points at
    // whichever is in use, so later code need not tell them apart.
    if (!m_defaults) {
        m_ownedDefaults = std::make_unique<QSettings>();
        m_defaults = m_ownedDefaults.get();
    }

    if (options.majorVersionOverride) {
        // An override is taken whole, without going through majorVersion(): "2.3" stays "2.3" and
        // is compared in that form.
        m_currentMajorVersion = *options.majorVersionOverride;
    } else {
        const QString version = BuildInfo::value(QStringLiteral("CFBundleShortVersionString"));
        m_currentMajorVersion = majorVersion(version.isEmpty() ? std::nullopt : std::optional<QString>(version));
    }

    // A missing entry leaves m_lastResetVersion empty, which the reset below treats as a first
    // start, not as a version change.
    const QVariant stored = m_defaults->value(lastResetVersionKey());
    if (stored.isValid())
        m_lastResetVersion = stored.toString();

    m_hasSeenTimeline = m_defaults->value(storageKey(Guide::timeline), false).toBool();
    m_hasSeenWaveform = m_defaults->value(storageKey(Guide::waveform), false).toBool();
    m_hasSeenQuickCut = m_defaults->value(storageKey(Guide::quickCut), false).toBool();

    // Start-up never shows a guide: the first comes with the first video.
    resetForNewMajorVersionIfNeeded();
}

GuidanceStore::~GuidanceStore()
{
    cancelAdvanceTask();
}

QString GuidanceStore::storageKey(Guide guide)
{
    // The timeline guide gives "guidance.timeline.v1". Changing any part of the key makes flags
    // already stored under the old one unreadable.
    return QStringLiteral("guidance.") + rawValue(guide) + QStringLiteral(".v1");
}

QString GuidanceStore::majorVersion(const std::optional<QString> &version)
{
    if (!version || version->isEmpty())
        return QStringLiteral("0");
    // Empty parts are skipped, so ".5" gives "5" and "2.3.1" gives "2"; only a text made of dots
    // alone leaves the list empty.
    const QStringList parts = version->split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return *version;
    return parts.first();
}

bool GuidanceStore::hasSeen(Guide guide) const
{
    switch (guide) {
    case Guide::timeline: return m_hasSeenTimeline;
    case Guide::waveform: return m_hasSeenWaveform;
    case Guide::quickCut: return m_hasSeenQuickCut;
    }
    return false;
}

void GuidanceStore::handleVideoLoaded()
{
    advanceIfPossible();
}

void GuidanceStore::handleVideoClosed()
{
    cancelAdvanceTask();
    setActiveGuide(std::nullopt);
    // The next video starts with both areas counted as hidden, so their guides wait until
    // setAnchorVisible() reports them again.
    m_isWaveformVisible = false;
    m_isQuickCutVisible = false;
}

void GuidanceStore::setAnchorVisible(Guide guide, bool visible)
{
    switch (guide) {
    case Guide::timeline: break;
    case Guide::waveform: m_isWaveformVisible = visible; break;
    case Guide::quickCut: m_isQuickCutVisible = visible; break;
    }
    // This offers at once, even during the pause after a dismissal; the delayed advance then finds
    // a guide active and changes nothing.
    if (visible)
        advanceIfPossible();
}

void GuidanceStore::dismiss(Guide guide)
{
    // A late close of a popover whose guide was already replaced changes nothing.
    if (m_activeGuide != guide)
        return;
    // Marking comes before the advance, or the same guide would be picked again; clearing the
    // active guide lets the delayed advanceIfPossible() get past its first check.
    markSeen(guide);
    setActiveGuide(std::nullopt);
    scheduleAdvance();
}

void GuidanceStore::review(Guide guide)
{
    cancelAdvanceTask();
    clearSeen(guide);
    // A different guide on screen is replaced without being marked seen, so it remains due.
    setActiveGuide(guide);
}

void GuidanceStore::resetAll()
{
    cancelAdvanceTask();
    for (Guide guide : allCases<Guide>())
        clearSeen(guide);
    setActiveGuide(Guide::timeline);
}

void GuidanceStore::advanceIfPossible()
{
    if (m_activeGuide)
        return;
    // The timeline guide needs no visible area; an unseen guide whose area is
    // hidden does not hold back the ones after it.
    if (!m_hasSeenTimeline) {
        setActiveGuide(Guide::timeline);
        return;
    }
    if (!m_hasSeenWaveform && m_isWaveformVisible) {
        setActiveGuide(Guide::waveform);
        return;
    }
    // With the timeline seen, the waveform unseen but hidden and the quick-cut panel visible, this
    // is the guide shown. When nothing is due, the active guide stays empty.
    if (!m_hasSeenQuickCut && m_isQuickCutVisible)
        setActiveGuide(Guide::quickCut);
}

void GuidanceStore::scheduleAdvance()
{
    cancelAdvanceTask();
    // The cancel above has already raised the number once; starting from 4, it becomes 5 there and
    // 6 here, and only an action holding 6 may advance.
    const quint64 token = ++m_advanceToken;
    QPointer<GuidanceStore> store(this);
    // The scheduler must return its cancel function before the action runs: while m_cancelAdvance
    // is empty, the action gives up without advancing.
    m_cancelAdvance = m_scheduler(advanceDelay, this, [store, token] {
        // Closing the video, a review or a reset during the pause cancel the
        // advance; a cancellation that came too late is caught here.
        if (!store || store->m_advanceToken != token || !store->m_cancelAdvance)
            return;
        // Cleared first, so hasPendingAdvance() is already false when the signal for the new guide
        // goes out.
        store->m_cancelAdvance = nullptr;
        store->advanceIfPossible();
    });
}

void GuidanceStore::cancelAdvanceTask()
{
    ++m_advanceToken;
    if (m_cancelAdvance) {
        // The function is moved out and the member emptied before the call, so a nested cancel
        // finds nothing left to run.
        auto cancel = std::move(m_cancelAdvance);
        m_cancelAdvance = nullptr;
        cancel();
    }
}

void GuidanceStore::setSeen(Guide guide, bool seen)
{
    // The settings first, so the flag in memory always equals what is stored.
    m_defaults->setValue(storageKey(guide), seen);
    switch (guide) {
    case Guide::timeline:
        if (m_hasSeenTimeline != seen) {
            m_hasSeenTimeline = seen;
            Q_EMIT hasSeenTimelineChanged();
        }
        break;
    case Guide::waveform:
        if (m_hasSeenWaveform != seen) {
            m_hasSeenWaveform = seen;
            Q_EMIT hasSeenWaveformChanged();
        }
        break;
    case Guide::quickCut:
        if (m_hasSeenQuickCut != seen) {
            m_hasSeenQuickCut = seen;
            Q_EMIT hasSeenQuickCutChanged();
        }
        break;
    }
}

void GuidanceStore::resetForNewMajorVersionIfNeeded()
{
    // Any difference counts, a downgrade from "3" to "2" as much as an upgrade. Without a stored
    // version the flags are kept.
    if (m_lastResetVersion && *m_lastResetVersion != m_currentMajorVersion) {
        for (Guide guide : allCases<Guide>())
            clearSeen(guide);
    }
    // Written on every start, the first included, so that the next one has a version to compare
    // with.
    m_defaults->setValue(lastResetVersionKey(), m_currentMajorVersion);
    m_lastResetVersion = m_currentMajorVersion;
}

void GuidanceStore::setActiveGuide(std::optional<Guide> guide)
{
    if (m_activeGuide == guide)
        return;
    m_activeGuide = guide;
    Q_EMIT activeGuideChanged();
}
