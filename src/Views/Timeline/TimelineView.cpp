#include "Views/Timeline/TimelineView.h"

#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Palette.h"
#include "Infrastructure/TimeUtils.h"
#include "Localization/L10nKeys.h"
#include "Localization/L10nRuntime.h"
#include "Models/Shortcuts.h"
#include "Stores/ConfigStore.h"
#include "Stores/CutPointStore.h"
#include "Stores/ToastStore.h"
#include "Stores/VideoStore.h"
#include "Views/Timeline/TimeField.h"
#include "Views/Timeline/TimelineBar.h"
#include "Views/Video/PlayerControlRow.h"
#include "Views/Video/PlayerOverflowControl.h"
#include "Views/Video/PlayerVolumeControl.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
struct Arrangement {
    int slotWidth;
    bool showsDuration;
    bool showsSpeed;
    bool overflow;
    PlayerVolumeControl::Mode volume;
};
const Arrangement kArrangements[4] = {
    {188, true, true, false, PlayerVolumeControl::Mode::inline_},
    {118, false, true, false, PlayerVolumeControl::Mode::inline_},
    {84, false, true, false, PlayerVolumeControl::Mode::icon},
    {84, false, false, true, PlayerVolumeControl::Mode::icon},
};

QWidget *separator()
{
    auto *holder = new QWidget;
    auto *l = new QHBoxLayout(holder);
    l->setContentsMargins(4, 0, 4, 0);
    auto *rule = new QWidget;
    rule->setFixedSize(1, 14);
    rule->setAutoFillBackground(true);
    QPalette pal = rule->palette();
    pal.setColor(QPalette::Window, Palette::separator());
    rule->setPalette(pal);
    l->addWidget(rule);
    return holder;
}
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
    new QHBoxLayout(m_controlRow);
    m_controlRow->layout()->setContentsMargins(0, 0, 0, 0);
    m_controlRow->layout()->setSpacing(0);
    stack->addWidget(m_controlRow);
    stack->addWidget(buildShortcutRow());
    buildControlRow(0);
    if (m_video) {
        connect(m_video, &VideoStore::currentTimeChanged, this, &TimelineView::refreshTimes);
        connect(m_video, &VideoStore::durationChanged, this, &TimelineView::refreshTimes);
    }
}

void TimelineView::refreshTimes()
{
    if (!m_video || !m_timeField)
        return;
    m_timeField->setMaxValue(m_video->duration());
    m_timeField->setValue(m_video->currentTime());
    if (auto *label = qobject_cast<QLabel *>(m_durationLabel))
        label->setText(TimeUtils::formatTime(m_video->duration()));
}

void TimelineView::buildControlRow(int index)
{
    if (index == m_arrangement)
        return;
    m_arrangement = index;
    auto *layout = static_cast<QHBoxLayout *>(m_controlRow->layout());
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
    QPointer<VideoStore> video = m_video;
    m_timeField = new TimeField([video](double t) {
        if (video)
            video->seekTo(t);
    });
    cl->addWidget(m_timeField);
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
    // First arrangement whose ideal width fits, else the last. Ideal widths are
    // the two slots plus the transport and the minimum spacers.
    const int transport = 84;        // play button and speed button
    const int transportNoSpeed = 28; // play button only
    int chosen = 3;
    for (int i = 0; i < 4; ++i) {
        const Arrangement &a = kArrangements[i];
        const int ideal = 2 * a.slotWidth + 16 + (a.showsSpeed ? transport : transportNoSpeed);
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

QWidget *TimelineView::buildShortcutRow()
{
    auto *row = new QWidget(this);
    row->setFixedHeight(24);
    const bool portrait = m_video && m_video->isPortraitDisplay();
    auto *l = new QHBoxLayout(row);
    l->setContentsMargins(portrait ? 4 : 2, 0, portrait ? 4 : 2, 0);
    l->setSpacing(portrait ? 0 : 6);
    AppButtonStyle style = AppButtonStyle::quiet();
    style.shape = ButtonShape::icon;
    const auto button = [&](const QString &icon, const QString &help, auto action) {
        auto *b = new AppButton(QString(), style);
        b->setSystemImage(icon);
        b->setToolTip(help);
        b->setAccessibleName(help);
        connect(b, &QAbstractButton::clicked, this, action);
        if (portrait)
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        l->addWidget(b);
        return b;
    };
    const Shortcuts shortcuts = m_config ? m_config->shortcuts() : Shortcuts();
    const QString rotation = QString::number(m_video ? m_video->rotation() : 0);
    button(QStringLiteral("edit-cut"),
           L10nRuntime::text(L10nKeys::Timeline::addCutPointHelp, {FormatArg(shortcuts.addCutPoint)}),
           [this] { handleAddCutPoint(); });
    button(QStringLiteral("object-flip-horizontal"), L10nRuntime::text(L10nKeys::Shortcuts::fixedMoveNearestCutPoint),
           [this] { handleMoveNearestCutPoint(); });
    l->addWidget(separator());
    button(QStringLiteral("object-rotate-left"), L10nRuntime::text(L10nKeys::Player::rotateCCW, {FormatArg(rotation)}),
           [this] { if (m_video) m_video->rotateCounterClockwise(); });
    button(QStringLiteral("edit-undo"), L10nRuntime::text(L10nKeys::Player::rotateReset, {FormatArg(rotation)}),
           [this] { if (m_video) m_video->resetRotation(); });
    button(QStringLiteral("object-rotate-right"), L10nRuntime::text(L10nKeys::Player::rotateCW, {FormatArg(rotation)}),
           [this] { if (m_video) m_video->rotateClockwise(); });
    l->addWidget(separator());
    auto *wave = button(QStringLiteral("audio-x-generic"), L10nRuntime::text(L10nKeys::Menu::showWaveform),
                        [this] { if (m_video) m_video->setWaveVisible(!m_video->isWaveVisible()); });
    const auto refreshWave = [this, wave] {
        wave->setEnabled(m_video && m_video->hasWaveformSamples());
        wave->setToolTip(L10nRuntime::text(m_video && m_video->isWaveVisible() ? L10nKeys::Menu::hideWaveform
                                                                                : L10nKeys::Menu::showWaveform));
    };
    refreshWave();
    if (m_video) {
        connect(m_video, &VideoStore::waveformSamplesChanged, wave, refreshWave);
        connect(m_video, &VideoStore::isWaveVisibleChanged, wave, refreshWave);
    }
    button(QStringLiteral("view-list-details"), L10nRuntime::text(L10nKeys::Help::rowToggleQuickCut),
           [this] { if (m_cuts) m_cuts->toggleQuickCutPanel(); });
    l->addWidget(separator());
    button(QStringLiteral("zoom-in"), L10nRuntime::text(L10nKeys::Player::zoomIn), [this] {
        if (m_video) m_video->requestGlobalZoom(VideoStore::GlobalZoomAction::stepIn, QStringLiteral("时间线放大按钮"));
    });
    button(QStringLiteral("zoom-fit-best"), L10nRuntime::text(L10nKeys::Player::zoomMaximize),
           [this] { if (m_video) m_video->toggleGlobalZoom(); });
    button(QStringLiteral("zoom-out"), L10nRuntime::text(L10nKeys::Player::zoomOut), [this] {
        if (m_video) m_video->requestGlobalZoom(VideoStore::GlobalZoomAction::stepOut, QStringLiteral("时间线缩小按钮"));
    });
    l->addWidget(separator());
    button(QStringLiteral("media-playback-pause"), L10nRuntime::text(L10nKeys::SegmentList::pauseOffHelp),
           [this] { if (m_video) m_video->setSegmentPause(!m_video->segmentPause()); });
    if (!portrait)
        l->addStretch();
    return row;
}

void TimelineView::handleAddCutPoint()
{
    if (!m_cuts)
        return;
    if (!m_cuts->isCutPointEditMode()) {
        m_cuts->addCutPoint();
        return;
    }
    if (m_toasts) {
        const Shortcuts shortcuts = m_config ? m_config->shortcuts() : Shortcuts();
        m_toasts->show(L10nRuntime::text(L10nKeys::Message::finishMoveEditing, {FormatArg(shortcuts.undoCutPoint)}),
                       2.0, ToastKind::warning);
    }
}

void TimelineView::handleMoveNearestCutPoint()
{
    if (!m_cuts)
        return;
    const auto outcome = m_cuts->moveNearestCutPointToCurrentTime();
    if (!m_toasts)
        return;
    using O = CutPointStore::MoveNearestCutPointOutcome;
    const Shortcuts shortcuts = m_config ? m_config->shortcuts() : Shortcuts();
    switch (outcome) {
    case O::success: break;
    case O::noMovableCutPoint:
        m_toasts->show(L10nRuntime::text(L10nKeys::Message::noMovableCutPoint), 2.0, ToastKind::warning);
        break;
    case O::outOfRange:
        m_toasts->show(L10nRuntime::text(L10nKeys::Message::cutPointOutOfRange), 2.0, ToastKind::warning);
        break;
    case O::moveModeActive:
        m_toasts->show(L10nRuntime::text(L10nKeys::Message::finishMoveEditing, {FormatArg(shortcuts.undoCutPoint)}),
                       2.0, ToastKind::warning);
        break;
    }
}
