/*
 * Shows one history entry as a clickable rounded row with an icon, name, path, local time and a
 * remove button. The constructor copies what it displays from the entry into child widgets, so the
 * entry isn't consulted again. A left click on the row runs the open callback, while the button
 * runs the remove callback; either may be empty.
 */
#include "Views/Welcome/WelcomeHistoryRow.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Components/ElidedLabel.h"
#include "DesignSystem/Foreground.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Welcome.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

WelcomeHistoryRow::WelcomeHistoryRow(const FileHistoryAccess::Entry &entry, std::function<void()> open,
                                     std::function<void()> remove, QWidget *parent)
    : QWidget(parent)
    , m_open(std::move(open))
{
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);

    auto *icon = new QLabel(this);
    icon->setPixmap(AppIcons::tinted(QStringLiteral("play.rectangle.fill"), 20, Palette::active(), devicePixelRatioF()));
    row->addWidget(icon);

    auto *texts = new QVBoxLayout();
    texts->setSpacing(2);
    // Eliding in the middle keeps both ends of a long name visible, including the extension; the
    // path below is treated the same way.
    auto *name = new ElidedLabel(Qt::ElideMiddle, this);
    name->setFullText(entry.fileName);
    QFont nameFont = Typography::body();
    nameFont.setWeight(QFont::Medium);
    name->setFont(nameFont);
    auto *path = new ElidedLabel(Qt::ElideMiddle, this);
    path->setFullText(entry.filePath);
    path->setFont(Typography::caption());
    Foreground::set(path, Palette::textSecondary());
    const QLocale locale = L10n::locale();
    // Converted first so that both the date and the time are in the user's zone; near midnight the
    // date itself can differ from the stored one.
    const QDateTime local = entry.timestamp.toLocalTime();
    auto *time = new QLabel(locale.toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                                locale.toString(local.time(), QLocale::ShortFormat),
                            this);
    time->setTextFormat(Qt::PlainText);
    time->setFont(Typography::micro());
    Foreground::set(time, Palette::textTertiary());
    texts->addWidget(name);
    texts->addWidget(path);
    texts->addWidget(time);
    // The stretch of 1 gives the texts all spare width, which pushes the remove button to the
    // right edge.
    row->addLayout(texts, 1);

    AppButtonStyle removeStyle;
    removeStyle.variant = ButtonVariant::quiet;
    removeStyle.size = ButtonSize::sm;
    removeStyle.shape = ButtonShape::icon;
    m_remove = new AppButton(QString(), removeStyle, this);
    m_remove->setSystemImage(QStringLiteral("xmark.circle.fill"));
    // The button has no text, only an icon, so the tooltip and accessible name are what tell users
    // and screen readers its purpose.
    m_remove->setToolTip(L10n::text(L10nKeys::Welcome::historyRemove));
    m_remove->setAccessibleName(L10n::text(L10nKeys::Welcome::historyRemove));
    // The callback lives in the connection's lambda rather than in a member, and is released along
    // with the connection.
    connect(m_remove, &QAbstractButton::clicked, this, [this, remove = std::move(remove)] {
        if (remove)
            remove();
    });
    row->addWidget(m_remove);
}

void WelcomeHistoryRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Pixels outside the rounded corners are left unpainted, so the parent's background shows
    // there.
    path.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(path, Palette::surfaceRow());
}

void WelcomeHistoryRow::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the row cancels the click. Left clicks on the remove button are consumed
    // by it, so removing an entry doesn't also open it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_open)
        m_open();
    QWidget::mouseReleaseEvent(event);
}
