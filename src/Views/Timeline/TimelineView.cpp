/*
 * Stacks the timeline bar, a control row and the shortcut row, and swaps the control row between
 * four fixed arrangements as the width changes. A resize or a change of speed level leads to
 * chooseArrangement(), which measures the transport on a hidden probe and hands an index to
 * buildControlRow(); that builds the row anew when the index differs. Time and duration signals go
 * to refreshTimes(), which writes into whichever time field and duration label the current row
 * holds.
 */
#include "Views/Timeline/TimelineView.h"

#include "DesignSystem/Palette.h"
#include "Foundation/TimeUtils.h"
#include "Stores/Config/ConfigStore.h"
#include "Stores/Segment/CutPointStore.h"
#include "Stores/ToastStore.h"
#include "Stores/Video/VideoStore.h"
#include "Views/Timeline/TimeField.h"
#include "Views/Timeline/TimelineBar.h"
#include "Views/Timeline/TimelineShortcutRow.h"
#include "Views/Video/PlayerControlRow.h"
#include "Views/Video/PlayerOverflowControl.h"
#include "Views/Video/PlayerVolumeControl.h"
#include "Views/Video/PlayIconButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// One layout of the control row. The left and the right slot both get slotWidth, which keeps the
// transport between them centred.
struct Arrangement {
    int slotWidth;
    bool showsDuration;
    bool showsSpeed;
    bool overflow;
    // Read only when overflow is false; the overflow control takes the place of the volume
    // control.
    PlayerVolumeControl::Mode volume;
};
// Ordered from the widest to the narrowest, since chooseArrangement() takes the first that fits.
// Each step gives something up: the duration, then the inline volume, then the speed.
const Arrangement kArrangements[4] = {
    {188, true, true, false, PlayerVolumeControl::Mode::inline_},
    {118, false, true, false, PlayerVolumeControl::Mode::inline_},
    {84, false, true, false, PlayerVolumeControl::Mode::icon},
    {84, false, false, true, PlayerVolumeControl::Mode::icon},
};
} // namespace

TimelineView::TimelineView(VideoStore *videoStore, CutPointStore *cutPointStore, ConfigStore *configStore,
                           ToastStore *toastStore, QWidget *parent)
    : QWidget(parent)
    , m_video(videoStore)
    , m_cuts(cutPointStore)
    , m_config(configStore)
    , m_toasts(toastStore)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    m_bar = new TimelineBar(videoStore, cutPointStore, this);
    stack->addWidget(m_bar);
    m_controlRow = new QWidget(this);
    m_controlRow->setFixedHeight(24);
    // The row adapts to the width it gets (down to its narrowest
    // arrangement); it must never hold the window wider than that.
    m_controlRow->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    new QHBoxLayout(m_controlRow);
    m_controlRow->layout()->setContentsMargins(0, 0, 0, 0);
    m_controlRow->layout()->setSpacing(0);
    stack->addWidget(m_controlRow);
    m_shortcutRow = new TimelineShortcutRow(videoStore, cutPointStore, configStore, toastStore, this);
    stack->addWidget(m_shortcutRow);
    // Gives timeField() a field before the first resize; m_arrangement starts at -1, so this call
    // does build.
    buildControlRow(0);
    // The speed change is queued, so the row is measured, and perhaps replaced, after the emitting
    // call has returned and not in the middle of it.
    if (m_video) {
        connect(m_video, &VideoStore::currentTimeChanged, this, &TimelineView::refreshTimes);
        connect(m_video, &VideoStore::durationChanged, this, &TimelineView::refreshTimes);
        // The speed label's width changes with the speed, and with it which arrangement fits.
        connect(m_video, &VideoStore::speedLevelChanged, this, &TimelineView::chooseArrangement,
                Qt::QueuedConnection);
    }
}

// Defined where PlayerControlRow is a complete type, which the unique_ptr to the probe needs for
// deletion.
TimelineView::~TimelineView() = default;

void TimelineView::refreshTimes()
{
    if (!m_video || !m_timeField)
        return;
    m_timeField->setMaxValue(m_video->duration());
    m_timeField->setValue(m_video->currentTime());
    // Reached with every playhead report: the duration's text is set only when it changes.
    if (auto *label = qobject_cast<QLabel *>(m_durationLabel)) {
        const QString duration = TimeUtils::formatTime(m_video->duration());
        if (label->text() != duration)
            label->setText(duration);
    }
}

void TimelineView::buildControlRow(int index)
{
    // Resizes within one arrangement stop here, so the time field in use is kept.
    if (index == m_arrangement)
        return;
    m_arrangement = index;
    auto *layout = static_cast<QHBoxLayout *>(m_controlRow->layout());
    // takeAt() hands over the layout item alone: the item is deleted here, its widget later from
    // the event loop, together with the widget's children.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    const Arrangement &a = kArrangements[index];
    auto *cluster = new QWidget;
    cluster->setFixedWidth(a.slotWidth);
    auto *cl = new QHBoxLayout(cluster);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(4);
    // The field's callback holds a QPointer, so a seek after the store is gone does nothing.
    QPointer<VideoStore> video = m_video;
    m_timeField = new TimeField([video](double t) {
        if (video)
            video->seekTo(t);
    });
    cl->addWidget(m_timeField);
    // The old label goes with its slot; null tells refreshTimes() that this arrangement shows no
    // duration.
    m_durationLabel = nullptr;
    if (a.showsDuration) {
        auto *slash = new QLabel(QStringLiteral("/"));
        auto *duration = new QLabel;
        for (QLabel *l : {slash, duration}) {
            l->setTextFormat(Qt::PlainText);
            QPalette pal = l->palette();
            pal.setColor(QPalette::WindowText, Palette::textSecondary());
            l->setPalette(pal);
            l->setFont(m_timeField->font());
            cl->addWidget(l);
        }
        m_durationLabel = duration;
    }
    cl->addStretch();
    layout->addWidget(cluster);
    layout->addStretch();
    layout->addSpacing(8);
    layout->addWidget(new PlayerControlRow(a.showsSpeed, m_video, m_config));
    layout->addSpacing(8);
    layout->addStretch();
    auto *right = new QWidget;
    right->setFixedWidth(a.slotWidth);
    auto *rl = new QHBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->addStretch();
    if (a.overflow)
        rl->addWidget(new PlayerOverflowControl(m_video));
    else
        rl->addWidget(new PlayerVolumeControl(a.volume, m_video));
    layout->addWidget(right);
    refreshTimes();
}

void TimelineView::chooseArrangement()
{
    // The first arrangement whose ideal width fits, else the last. An ideal
    // width is the two slots, the two minimum spacers and the transport as it
    // measures now (the speed label's width follows the current speed).
    if (!m_transportProbe) {
        // Not a child: it must never be mistaken for the row on screen.
        m_transportProbe = std::make_unique<PlayerControlRow>(true, m_video, m_config);
    }
    const int withSpeed = m_transportProbe->sizeHint().width();
    const int withoutSpeed = m_transportProbe->playButton()->sizeHint().width();
    int chosen = 3;
    for (int i = 0; i < 4; ++i) {
        const Arrangement &a = kArrangements[i];
        // 16 is the two spacers of 8. In a view 500 wide, with a transport of 120 including the
        // speed, arrangement 0 needs 2 * 188 + 16 + 120 = 512 and is passed over; arrangement 1
        // needs 2 * 118 + 16 + 120 = 372 and is chosen.
        const int ideal = 2 * a.slotWidth + 16 + (a.showsSpeed ? withSpeed : withoutSpeed);
        if (ideal <= width()) {
            chosen = i;
            break;
        }
    }
    buildControlRow(chosen);
}

void TimelineView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    chooseArrangement();
}
