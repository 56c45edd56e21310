#pragma once

#include "Foundation/DelayedAction.h"
#include "Models/RawValueEnum.h"

#include <QObject>
#include <QSettings>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// Decides which first-run guide (timeline, waveform strip, quick-cut panel) is
// shown, at most one at a time, and remembers in the settings which guides the
// user has dismissed. Guides are offered in a fixed order, each only while its
// area is on screen; a dismissed guide is followed by the next one after a short
// pause. The seen flags are cleared when the application starts with a new
// major version. Interface thread only.
class GuidanceStore : public QObject
{
    Q_OBJECT

public:
    // In offering order.
    enum class Guide { timeline, waveform, quickCut };

    using Scheduler = DelayedAction::Scheduler;

    struct Options {
        // Where the seen flags live (not owned; must outlive the store). Null:
        // the application's standard settings, owned by the store.
        QSettings *defaults = nullptr;
        // The running application's major version; none: taken from the
        // build's "CFBundleShortVersionString".
        std::optional<QString> majorVersionOverride;
        // Runs the delayed advance; null: a precise single-shot timer.
        Scheduler scheduler;
    };

    // The pause between the dismissal of one guide and the offer of the next.
    static constexpr std::chrono::milliseconds advanceDelay{400};

    // The application's store: standard settings, the build's version.
    explicit GuidanceStore(QObject *parent = nullptr);
    GuidanceStore(QSettings *defaults, std::optional<QString> majorVersionOverride, QObject *parent = nullptr);
    explicit GuidanceStore(Options options, QObject *parent = nullptr);
    ~GuidanceStore() override;

    // "guidance.<raw value>.v1".
    static QString storageKey(Guide guide);
    static QString lastResetVersionKey() { return QStringLiteral("guidance.lastResetVersion"); }
    // The part of a version text before its first dot ("2.3.1" gives "2");
    // "0" for none or an empty text; the text itself when it holds only dots.
    static QString majorVersion(const std::optional<QString> &version);

    // The guide whose card is shown now.
    std::optional<Guide> activeGuide() const { return m_activeGuide; }
    bool hasSeenTimeline() const { return m_hasSeenTimeline; }
    bool hasSeenWaveform() const { return m_hasSeenWaveform; }
    bool hasSeenQuickCut() const { return m_hasSeenQuickCut; }
    bool hasSeen(Guide guide) const;
    const QString &currentMajorVersion() const { return m_currentMajorVersion; }

    // A video was opened (or the main window came up with one): offers the
    // next guide when none is shown.
    void handleVideoLoaded();
    // The video was closed: hides any guide, drops a pending advance and
    // forgets which areas are on screen. No seen flag changes.
    void handleVideoClosed();
    // Whether a guide's area is on screen (the timeline guide has no such
    // flag). Becoming visible offers the next guide; becoming hidden never
    // hides or offers one.
    void setAnchorVisible(Guide guide, bool visible);
    // Marks the shown guide seen and offers the next one after the pause;
    // nothing when `guide` is not the one shown.
    void dismiss(Guide guide);
    // Marks one guide unseen and shows it at once.
    void review(Guide guide);
    // Marks every guide unseen and shows the timeline guide at once.
    void resetAll();

    // Whether a delayed advance is waiting.
    bool hasPendingAdvance() const { return bool(m_cancelAdvance); }

Q_SIGNALS:
    void activeGuideChanged();
    void hasSeenTimelineChanged();
    void hasSeenWaveformChanged();
    void hasSeenQuickCutChanged();

private:
    void advanceIfPossible();
    void scheduleAdvance();
    void cancelAdvanceTask();
    void setSeen(Guide guide, bool seen);
    void markSeen(Guide guide) { setSeen(guide, true); }
    void clearSeen(Guide guide) { setSeen(guide, false); }
    void resetForNewMajorVersionIfNeeded();
    void setActiveGuide(std::optional<Guide> guide);

    std::optional<Guide> m_activeGuide;
    bool m_hasSeenTimeline = false;
    bool m_hasSeenWaveform = false;
    bool m_hasSeenQuickCut = false;
    bool m_isWaveformVisible = false;
    bool m_isQuickCutVisible = false;
    QSettings *m_defaults = nullptr;
    std::unique_ptr<QSettings> m_ownedDefaults;
    std::optional<QString> m_lastResetVersion;
    QString m_currentMajorVersion;
    Scheduler m_scheduler;
    // The pending advance: its cancel function and its number. Only the
    // advance with the latest number may run, also when a cancellation came
    // too late to stop it.
    std::function<void()> m_cancelAdvance;
    quint64 m_advanceToken = 0;
};

template <>
struct RawValueTable<GuidanceStore::Guide> {
    static constexpr std::string_view typeName = "GuidanceStore.Guide";
    static constexpr std::array entries = {
        std::pair{GuidanceStore::Guide::timeline, std::string_view("timeline")},
        std::pair{GuidanceStore::Guide::waveform, std::string_view("waveform")},
        std::pair{GuidanceStore::Guide::quickCut, std::string_view("quickCut")},
    };
};
