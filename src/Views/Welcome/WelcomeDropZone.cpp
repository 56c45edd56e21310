/*
 * Draws a dashed zone that offers two ways to pick a video: a click, or a dropped local file. A
 * drag passes through enter, then leave or drop, and a single hover flag drives both the painted
 * highlight and the change signal. Drops go through handleDrop, which sorts the first URL and
 * reports through the callbacks on a later turn of the event loop, whereas clicks call theirs
 * directly. Every callback may be empty and is tested before use.
 */
#include "Views/Welcome/WelcomeDropZone.h"

#include "App/AppDelegate.h"
#include "DesignSystem/AppIcons.h"
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Foreground.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Welcome.h"

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

WelcomeDropZone::WelcomeDropZone(Callbacks callbacks, QWidget *parent)
    : QWidget(parent)
    , m_callbacks(std::move(callbacks))
{
    setAcceptDrops(true);
    setMaximumWidth(480);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addStretch();
    m_icon = new QLabel(this);
    m_title = new QLabel(this);
    m_hint = new QLabel(this);
    m_formats = new QLabel(this);
    m_or = new QLabel(this);
    // Plain text keeps Qt from guessing that a translated string containing tags is rich text.
    for (QLabel *label : {m_icon, m_title, m_hint, m_formats, m_or}) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label, 0, Qt::AlignHCenter);
    }
    m_title->setFont(Typography::system(22, QFont::DemiBold));
    m_hint->setFont(Typography::body());
    m_formats->setFont(Typography::caption());
    m_or->setFont(Typography::caption());

    AppButtonStyle openStyle = AppButtonStyle::primary().withSize(ButtonSize::lg);
    m_openButton = new AppButton(QString(), openStyle, this);
    m_openButton->setSystemImage(QStringLiteral("film"));
    connect(m_openButton, &QAbstractButton::clicked, this, [this] {
        if (m_callbacks.selectVideoFile)
            m_callbacks.selectVideoFile();
    });
    layout->addWidget(m_openButton, 0, Qt::AlignHCenter);
    layout->addStretch();
    // Fills in the texts, colours and icon, so it has to come after all labels and the button
    // exist.
    retranslate();
}

// Also runs on a palette change, because the icon is a pixmap with its tint baked in and the label
// colours are set explicitly.
void WelcomeDropZone::retranslate()
{
    m_icon->setPixmap(AppIcons::tinted(QStringLiteral("film.stack"), 56, Palette::active(), devicePixelRatioF()));
    m_title->setText(L10n::text(L10nKeys::Welcome::title));
    m_hint->setText(L10n::text(L10nKeys::Welcome::dropHint));
    m_formats->setText(L10n::text(L10nKeys::Welcome::supportedFormats));
    m_or->setText(L10n::text(L10nKeys::Welcome::or_));
    m_openButton->setText(L10n::text(L10nKeys::Welcome::openVideo));
    Foreground::set(m_title, Palette::textPrimary());
    Foreground::set(m_hint, Palette::textSecondary());
    Foreground::set(m_formats, Palette::textTertiary());
    Foreground::set(m_or, Palette::textSecondary());
}

void WelcomeDropZone::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        retranslate();
    QWidget::changeEvent(event);
}

void WelcomeDropZone::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 2 px pen is centred on the path, so half of it falls outside. Insetting by 1 keeps the
    // line whole: in a 100 px wide widget the path runs from 1 to 99 and the stroke from 0 to 100.
    const QRectF rect = QRectF(this->rect()).adjusted(1, 1, -1, -1);
    QPainterPath path;
    path.addRoundedRect(rect, 16, 16);
    if (m_fileDragOver)
        painter.fillPath(path, Palette::withOpacity(Palette::active(), 0.05));
    QPen pen(m_fileDragOver ? Palette::active() : Palette::strokeStrong(), 2);
    // Dash lengths are in pen widths: 8 drawn, 6 blank.
    pen.setDashPattern({4.0, 3.0});
    painter.setPen(pen);
    painter.drawPath(path);
}

void WelcomeDropZone::mouseReleaseEvent(QMouseEvent *event)
{
    // Checking the position lets the user cancel by dragging out before letting go. The open
    // button consumes its own left clicks, so they don't open the panel a second time from here.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_callbacks.selectVideoFile)
        m_callbacks.selectVideoFile();
    QWidget::mouseReleaseEvent(event);
}

void WelcomeDropZone::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *mime = event->mimeData();
    // Only locality is tested here, not the extension, so an unsupported local file still
    // highlights the zone and is turned down after the drop.
    if (mime && mime->hasUrls() && !mime->urls().isEmpty() && mime->urls().first().isLocalFile()) {
        event->acceptProposedAction();
        setFileDragOver(true);
        return;
    }
    event->ignore();
}

void WelcomeDropZone::dragLeaveEvent(QDragLeaveEvent *event)
{
    setFileDragOver(false);
    QWidget::dragLeaveEvent(event);
}

void WelcomeDropZone::dropEvent(QDropEvent *event)
{
    // Qt sends no leave event after a drop, so the highlight must be cleared here.
    setFileDragOver(false);
    const QMimeData *mime = event->mimeData();
    if (mime && handleDrop(mime->urls()))
        event->acceptProposedAction();
    else
        event->ignore();
}

bool WelcomeDropZone::handleDrop(const QList<QUrl> &urls)
{
    if (urls.isEmpty())
        return false;
    // Only the first dropped file counts.
    const QUrl url = urls.first();
    // True means the drop was consumed, not that something opens: a remote URL ends here without a
    // callback.
    if (!url.isLocalFile())
        return true;
    const QString path = url.toLocalFile();
    QPointer<WelcomeDropZone> self(this);
    if (!AppDelegate::isSupportedVideo(path)) {
        // The zero timer lets the drop event finish before the callback runs. With this as
        // context, the call is dropped if the zone is destroyed first.
        QTimer::singleShot(0, this, [self, path] {
            if (self && self->m_callbacks.rejectDroppedFile)
                self->m_callbacks.rejectDroppedFile(path);
        });
        return true;
    }
    const QString fileName = QFileInfo(path).fileName();
    QTimer::singleShot(0, this, [self, path, fileName] {
        if (self && self->m_callbacks.openDroppedFile)
            self->m_callbacks.openDroppedFile(path, fileName);
    });
    return true;
}

void WelcomeDropZone::setFileDragOver(bool over)
{
    // Returning early on an unchanged value means the signal marks real transitions only;
    // dropEvent and dragLeaveEvent can clear the flag freely.
    if (m_fileDragOver == over)
        return;
    m_fileDragOver = over;
    update();
    Q_EMIT fileDragOverChanged(over);
}
