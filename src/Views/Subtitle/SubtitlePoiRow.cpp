/*
 * Builds one row from a cue's text and keeps the text label fitted to its width. The constructor
 * puts the full text in the label and watches the label's events; each resize then runs refit,
 * which cuts the full text again through elided. A null text label marks a row without a cue, and
 * fitting, styling, painting and clicking test for it first. Clicks leave as signals carrying the
 * position given at construction.
 */
#include "Views/Subtitle/SubtitlePoiRow.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/Components/AppButton.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/Poi.h"
#include "Models/Subtitle/SubtitleItem.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {

constexpr int kMaxLines = 2;

// The system yellow of each appearance: the star reads as a star, whatever the accent.
QColor starYellow()
{
    return Palette::currentScheme() == ColorAppearance::dark ? QColor(255, 214, 10) : QColor(255, 204, 0);
}

} // namespace

SubtitlePoiRow::SubtitlePoiRow(int position, const SubtitleItem *item, QWidget *parent)
    : QWidget(parent), m_position(position)
{
    setObjectName(QStringLiteral("poiRow"));
    if (!item) {
        setFixedHeight(0);
        return;
    }
    m_fullText = item->text;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(8);

    m_star = new QLabel(this);
    row->addWidget(m_star, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout();
    texts->setSpacing(2);
    if (item->speaker && !item->speaker->isEmpty()) {
        m_speaker = new QLabel(L10n::text(L10nKeys::Poi::speaker, {*item->speaker}), this);
        m_speaker->setTextFormat(Qt::PlainText);
        m_speaker->setFont(Typography::monospaced(Typography::micro()));
        texts->addWidget(m_speaker);
    }
    m_text = new QLabel(this);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setFont(Typography::body());
    m_text->setWordWrap(true);
    // The row decides the width; the label only shows what fits in two lines.
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_text->setText(m_fullText);
    // The label's width, not the row's, decides the cut: it is what the layout leaves beside star,
    // button and margins.
    m_text->installEventFilter(this);
    texts->addWidget(m_text);
    row->addLayout(texts, 1);

    AppButtonStyle style = AppButtonStyle::quiet();
    style.size = ButtonSize::sm;
    style.shape = ButtonShape::icon;
    m_delete = new AppButton(QString(), style, this);
    m_delete->setSystemImage(QStringLiteral("xmark.circle.fill"));
    m_delete->setToolTip(L10n::text(L10nKeys::Poi::delete_));
    m_delete->setAccessibleName(L10n::text(L10nKeys::Poi::delete_));
    m_delete->setFocusPolicy(Qt::NoFocus);
    connect(m_delete, &QAbstractButton::clicked, this, [this] { Q_EMIT removeRequested(m_position); });
    row->addWidget(m_delete, 0, Qt::AlignTop);

    setCursor(Qt::PointingHandCursor);
    restyle();
}

// Keeps the lines before the last allowed one as the layout breaks them, then hands all remaining
// text to elidedText. A text that runs out before that line comes back without an ellipsis.
QString SubtitlePoiRow::elided(const QString &text, const QFont &font, int width, int maxLines)
{
    // A label that has no width yet cannot be fitted, so the text comes back whole.
    if (width <= 0 || maxLines <= 0)
        return text;
    QString flat = text;
    flat.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(flat, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QString result;
    int lines = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        ++lines;
        if (lines == maxLines) {
            const int start = line.textStart();
            const QString rest = flat.mid(start);
            // The last allowed line takes everything left, cut with an ellipsis when it does not fit.
            QString last = rest;
            // The rest becomes a single line: "a\nb\nc" in two lines gives "a" and "b c".
            last.replace(QChar::LineSeparator, QLatin1Char(' '));
            result += QFontMetrics(font).elidedText(last, Qt::ElideRight, width);
            break;
        }
        QString piece = flat.mid(line.textStart(), line.textLength());
        // A laid-out line still holds its trailing spaces and separator; without them the newline
        // added below is the only break.
        while (!piece.isEmpty() && (piece.back().isSpace() || piece.back() == QChar::LineSeparator))
            piece.chop(1);
        result += piece + QLatin1Char('\n');
    }
    layout.endLayout();
    while (result.endsWith(QLatin1Char('\n')))
        result.chop(1);
    return result;
}

void SubtitlePoiRow::refit()
{
    if (!m_text)
        return;
    // Cutting m_fullText and not the label's text lets a label that grows wider show words it had
    // lost.
    const QString shown = elided(m_fullText, m_text->font(), m_text->width(), kMaxLines);
    // setText makes the layout run again, so an unchanged cut must not call it.
    if (shown != m_text->text())
        m_text->setText(shown);
}

void SubtitlePoiRow::restyle()
{
    if (!m_text)
        return;
    // The star is a finished pixmap and the button's tint a stored colour, so neither follows a
    // change of appearance until it is set again here.
    m_star->setPixmap(AppIcons::tinted(QStringLiteral("star.fill"), Typography::caption().pixelSize(), starYellow(),
                                       devicePixelRatioF()));
    if (m_speaker) {
        QPalette pal = m_speaker->palette();
        pal.setColor(QPalette::WindowText, Palette::textSecondary());
        m_speaker->setPalette(pal);
    }
    AppButtonStyle style = m_delete->buttonStyle();
    style.tint = Palette::textSecondary();
    m_delete->setButtonStyle(style);
}

void SubtitlePoiRow::paintEvent(QPaintEvent *)
{
    if (!m_text)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 4, 4);
    p.fillPath(shape, Palette::withOpacity(Palette::active(), 0.05));
}

void SubtitlePoiRow::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt sends the release to the widget that took the press, even with the pointer outside it;
    // such a release does not count as a click.
    if (m_text && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT activated(m_position);
    QWidget::mouseReleaseEvent(event);
}

bool SubtitlePoiRow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_text && event->type() == QEvent::Resize)
        refit();
    return QWidget::eventFilter(watched, event);
}

void SubtitlePoiRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        restyle();
}
