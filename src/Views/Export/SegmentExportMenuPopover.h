#pragma once

#include "Models/Export/SegmentExportSettings.h"

#include <QFrame>
#include <QList>

#include <functional>

class ConfigStore;
class CutPointPlayback;
class CutPointStore;
class SegmentExportMenuRow;
class UserPresetStore;

// The one-click menu of how one segment is exported: master, custom
// parameters, a user preset, a visible built-in preset, audio only, and the
// preset manager. A choice is written to the cut-point store, reported and
// the menu closes; custom parameters only hand back to the caller, which
// opens the export parameter sheet. A choice whose settings cannot be built
// leaves the menu open and writes nothing.
class SegmentExportMenuPopover : public QFrame
{
    Q_OBJECT

public:
    struct Callbacks {
        std::function<void()> onCustomParams;
        // After a choice was written; may be absent.
        std::function<void(const SegmentExportSettings &)> onApplied;
        // Opens the settings window at the user presets; the entry is not
        // offered while this is absent.
        std::function<void()> openPresetManager;
    };

    // The stores are not owned and must outlive the menu; `video` (the player
    // store) gives the open video's information.
    SegmentExportMenuPopover(CutPointStore *cutPointStore, const CutPointPlayback *video, UserPresetStore *presetStore,
                             ConfigStore *configStore, int segmentIndex, Callbacks callbacks,
                             QWidget *parent = nullptr);

    // Shows the menu below `anchor`.
    void popUp(QWidget *anchor);
    const QList<SegmentExportMenuRow *> &rows() const { return m_rows; }

private:
    void rebuild();
    void choose(int entryIndex);

    CutPointStore *m_cuts;
    const CutPointPlayback *m_video;
    UserPresetStore *m_presets;
    ConfigStore *m_config;
    int m_segmentIndex;
    Callbacks m_callbacks;
    QList<SegmentExportMenuRow *> m_rows;
};
