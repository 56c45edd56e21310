/*
 * Fills an information pop-up from the video store. content() reduces the store's state to one of
 * four cases, and rebuild() throws away the old rows and lays out new ones for that case. It runs
 * as the pop-up opens and again when the store changes while it is shown, so a closed pop-up costs
 * no work. m_body is the lasting frame made by buildPopover(); what lies inside it is replaced on
 * every rebuild.
 */
#include "Views/Video/VideoInfoTooltip.h"

#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/PlainLabel.h"
#include "DesignSystem/Foreground.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Foundation/FormatUtils.h"
#include "Foundation/TimeUtils.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/VideoInfo.h"
#include "Stores/Video/VideoStore.h"
#include "Views/Video/PlayerPopover.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

QString VideoInfoTooltip::colorSpaceText(const QString &colorSpace)
{
    return colorSpace.isEmpty() ? L10n::text(L10nKeys::VideoInfo::unspecified) : colorSpace.toUpper();
}

QString VideoInfoTooltip::bitDepthText(int bitDepth)
{
    // Zero and negative depths count as not known; 10 gives "10 bit".
    return bitDepth > 0 ? QString::number(bitDepth) + QStringLiteral(" bit") : L10n::text(L10nKeys::VideoInfo::unknown);
}

QList<QPair<QString, QString>> VideoInfoTooltip::rows(const VideoInfo &info, double duration)
{
    // The order here is the order on screen, as rebuild() numbers the grid rows while walking this
    // list.
    return {
        {L10n::text(L10nKeys::VideoInfo::resolution),
         QString::number(info.width) + QChar(0x00D7) + QString::number(info.height)},
        {L10n::text(L10nKeys::VideoInfo::duration), TimeUtils::formatTime(duration)},
        {L10n::text(L10nKeys::VideoInfo::frameRate), L10n::locale().toString(info.frameRate, 'f', 2)},
        {L10n::text(L10nKeys::VideoInfo::format), info.format.toUpper()},
        {L10n::text(L10nKeys::VideoInfo::size), FormatUtils::fileSize(info.fileSize)},
        {L10n::text(L10nKeys::VideoInfo::colorSpace), colorSpaceText(info.colorSpace)},
        {L10n::text(L10nKeys::VideoInfo::bitDepth), bitDepthText(info.bitDepth)},
    };
}

VideoInfoTooltip::VideoInfoTooltip(VideoStore *videoStore, QWidget *parent)
    : PlayerPopoverControl(parent)
    , m_videoStore(videoStore)
{
    AppButton *info = addButton();
    info->setSystemImage(QStringLiteral("info.circle"));
    info->setToolTip(L10n::text(L10nKeys::VideoInfo::help));
    info->setAccessibleName(L10n::text(L10nKeys::VideoInfo::label));
    if (videoStore) {
        // These signals cover the store values that content() and the rows read. With the pop-up
        // closed they are ignored, because popoverWillShow() rebuilds it at the next opening
        // anyway.
        for (auto signal : {&VideoStore::videoInfoChanged, &VideoStore::isLoadingChanged,
                            &VideoStore::errorMessageChanged, &VideoStore::durationChanged})
            connect(videoStore, signal, this, [this] {
                if (isPopoverShown())
                    rebuild();
            });
    }
}

VideoInfoTooltip::Content VideoInfoTooltip::content() const
{
    if (!m_videoStore)
        return Content::empty;
    // The order of the tests sets the priority: facts that are present are shown even while the
    // store is loading or holds an error, and loading hides an error.
    if (m_videoStore->videoInfoRef())
        return Content::facts;
    if (m_videoStore->isLoading())
        return Content::loading;
    if (m_videoStore->errorMessage())
        return Content::error;
    return Content::empty;
}

PlayerPopover *VideoInfoTooltip::buildPopover()
{
    // The body starts out empty. rebuild() casts its layout to QVBoxLayout, so the layout
    // installed here must stay of that type.
    m_body = new QWidget;
    // At least this wide; wider where a language's row names ask for more.
    m_body->setMinimumWidth(220);
    new QVBoxLayout(m_body);
    m_body->layout()->setContentsMargins(0, 0, 0, 0);
    return new PlayerPopover(m_body, 12, this);
}

void VideoInfoTooltip::rebuild()
{
    if (!m_body)
        return;
    auto *column = static_cast<QVBoxLayout *>(m_body->layout());
    // takeAt() only detaches the layout item, so the widget and the item are both deleted here.
    // Each rebuild puts everything into one holder widget, whose deletion takes its labels and
    // inner layouts with it.
    while (QLayoutItem *item = column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto *holder = new QWidget(m_body);
    column->addWidget(holder);
    switch (content()) {
    case Content::facts: {
        auto *stack = new QVBoxLayout(holder);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(8);
        stack->addWidget(
            plainLabel(L10n::text(L10nKeys::VideoInfo::title), Typography::caption(), Palette::textSecondary(), holder));
        auto *grid = new QGridLayout;
        grid->setHorizontalSpacing(8);
        grid->setVerticalSpacing(4);
        QFont valueFont = Typography::numeric(Typography::label());
        valueFont.setWeight(QFont::DemiBold);
        int row = 0;
        // The facts case is chosen only when videoInfoRef() is set, so it can be dereferenced
        // here; the error case relies on content() in the same way for errorMessage().
        for (const auto &[label, value] : rows(*m_videoStore->videoInfoRef(), m_videoStore->duration())) {
            grid->addWidget(plainLabel(label, Typography::caption(), Palette::textSecondary(), holder), row, 0);
            grid->addWidget(plainLabel(value, valueFont, Palette::textPrimary(), holder), row, 1);
            ++row;
        }
        stack->addLayout(grid);
        break;
    }
    case Content::loading: {
        auto *line = new QHBoxLayout(holder);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto *spinner = new QProgressBar(holder);
        spinner->setRange(0, 0); // busy
        spinner->setFixedSize(16, 16);
        spinner->setTextVisible(false);
        line->addWidget(spinner);
        line->addWidget(
            plainLabel(L10n::text(L10nKeys::VideoInfo::loading), Typography::label(), Palette::textSecondary(), holder));
        break;
    }
    case Content::error: {
        auto *line = new QHBoxLayout(holder);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto *icon = new QLabel(holder);
        icon->setPixmap(QIcon::fromTheme(QStringLiteral("dialog-warning-symbolic")).pixmap(16, 16));
        line->addWidget(icon, 0, Qt::AlignTop);
        auto *message = plainLabel(*m_videoStore->errorMessage(), Typography::label(), Palette::danger(), holder);
        message->setWordWrap(true);
        // The cap follows the label's own font: with a line spacing of 18 pixels the message gets
        // 54 at most, and a longer text does not stretch the pop-up.
        const int lineHeight = message->fontMetrics().lineSpacing();
        message->setMaximumHeight(lineHeight * 3); // at most three lines
        line->addWidget(message, 1);
        break;
    }
    case Content::empty:
        break;
    }
    if (popover()) {
        // The pop-up measures the new rows now, not the ones they replace
        // (row names differ in width from one language to another).
        m_body->updateGeometry();
        popover()->layout()->invalidate();
        popover()->adjustSize();
    }
}

void VideoInfoTooltip::hideEvent(QHideEvent *event)
{
    PlayerPopoverControl::hideEvent(event);
    // Hiding the button takes its pop-up along, so that it is not left open without the control it
    // belongs to.
    if (popover())
        popover()->hide();
}
