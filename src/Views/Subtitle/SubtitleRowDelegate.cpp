#include "Views/Subtitle/SubtitleRowDelegate.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Foundation/TimeUtils.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys.h"
#include "Stores/Subtitle/SubtitleStore.h"
#include "Views/Subtitle/SubtitleRowsModel.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QToolTip>

namespace {

constexpr int kPadH = 8;
constexpr int kPadV = 4;
constexpr int kChipPadH = 4;

QFont chipFont()
{
    QFont f = Typography::micro();
    f.setFamily(QStringLiteral("monospace"));
    f.setStyleHint(QFont::Monospace);
    f.setBold(true);
    return f;
}

// A cue's text as a layout takes it: a text layout does not break at "\n", so
// a two-line cue would read as one run-together line.
QString layoutString(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return out;
}

// Lays `text` out as plain text in `width`, the first line starting `indent` further right.
double layoutText(QTextLayout &layout, int width, int indent)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    bool first = true;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        const int x = first ? indent : 0;
        line.setLineWidth(std::max(1, width - x));
        line.setPosition(QPointF(x, y));
        y += line.height();
        first = false;
    }
    layout.endLayout();
    return y;
}

QColor speakerColor(const QString &name)
{
    return (qHash(name) % 2 == 0) ? Palette::active() : Palette::textSecondary();
}

QString emotionName(const QString &emotion)
{
    const QString e = emotion.toLower();
    if (e == QLatin1String("angry"))
        return L10n::text(L10nKeys::SubtitleList::emotionAngry);
    if (e == QLatin1String("happy"))
        return L10n::text(L10nKeys::SubtitleList::emotionHappy);
    if (e == QLatin1String("sad"))
        return L10n::text(L10nKeys::SubtitleList::emotionSad);
    if (e == QLatin1String("surprise"))
        return L10n::text(L10nKeys::SubtitleList::emotionSurprise);
    return {};
}

} // namespace

SubtitleRowDelegate::SubtitleRowDelegate(SubtitleStore *store, QObject *parent)
    : QStyledItemDelegate(parent), m_store(store)
{
}

void SubtitleRowDelegate::setWidth(int width)
{
    if (width == m_width)
        return;
    m_width = width;
    m_heights.clear();
}

int SubtitleRowDelegate::textWidth() const
{
    return std::max(40, m_width - 2 * kPadH - kStarSize - 8);
}

QRect SubtitleRowDelegate::starRect(const QRect &row)
{
    return QRect(row.right() - kPadH - kStarSize + 1, row.top() + kPadV, kStarSize, kStarSize);
}

QString SubtitleRowDelegate::timeRangeText(double start, double end)
{
    return TimeUtils::formatTime(start) + QStringLiteral(" \u2013 ") + TimeUtils::formatTime(end);
}

QString SubtitleRowDelegate::genderSymbol(const QString &gender)
{
    const QString g = gender.toLower();
    return (g == QLatin1String("female") || g == QLatin1String("male")) ? QStringLiteral("person.fill") : QString();
}

QString SubtitleRowDelegate::emotionSymbol(const QString &emotion)
{
    const QString e = emotion.toLower();
    if (e == QLatin1String("angry"))
        return QStringLiteral("flame.fill");
    if (e == QLatin1String("happy"))
        return QStringLiteral("face.smiling");
    if (e == QLatin1String("sad"))
        return QStringLiteral("cloud.rain.fill");
    if (e == QLatin1String("surprise"))
        return QStringLiteral("exclamationmark.triangle.fill");
    return {};
}

QSize SubtitleRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const auto kind = SubtitleRowsModel::Kind(index.data(SubtitleRowsModel::KindRole).toInt());
    const QFontMetrics micro(Typography::micro());
    if (kind == SubtitleRowsModel::Kind::divider)
        return QSize(m_width, micro.height() + 8);
    const int cue = index.data(SubtitleRowsModel::CueRole).toInt();
    if (auto it = m_heights.constFind(cue); it != m_heights.constEnd())
        return QSize(m_width, *it);
    int height = 2 * kPadV + micro.height() + 2 + QFontMetrics(Typography::body()).height();
    if (m_store && cue >= 0 && std::size_t(cue) < m_store->displayList().size()) {
        const SubtitleItem &item = m_store->displayList()[std::size_t(cue)];
        int indent = 0;
        if (item.speaker)
            indent = QFontMetrics(chipFont()).horizontalAdvance(*item.speaker) + 2 * kChipPadH + 4;
        QTextLayout layout(layoutString(item.text), Typography::body());
        const double textHeight = layoutText(layout, textWidth(), indent);
        height = std::max(2 * kPadV + kStarSize, 2 * kPadV + micro.height() + 2 + int(std::ceil(textHeight)));
    }
    m_heights.insert(cue, height);
    return QSize(m_width, height);
}

void SubtitleRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    const auto kind = SubtitleRowsModel::Kind(index.data(SubtitleRowsModel::KindRole).toInt());
    if (kind == SubtitleRowsModel::Kind::divider) {
        painter->setFont(Typography::numeric(Typography::micro()));
        painter->setPen(Palette::withOpacity(Palette::textTertiary(), 0.62));
        const double time = index.data(SubtitleRowsModel::CutTimeRole).toDouble();
        painter->drawText(r, Qt::AlignCenter, QStringLiteral("- ") + TimeUtils::formatTime(time) + QStringLiteral(" -"));
        painter->restore();
        return;
    }
    const int cue = index.data(SubtitleRowsModel::CueRole).toInt();
    if (!m_store || cue < 0 || std::size_t(cue) >= m_store->displayList().size()) {
        painter->restore();
        return;
    }
    const SubtitleItem &item = m_store->displayList()[std::size_t(cue)];
    const bool current = cue == m_store->lastHighlightedIndex();
    const bool hovered = cue == m_hoveredCue;

    QPainterPath shape;
    shape.addRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    if (current) {
        const bool dark = Palette::currentScheme() == ColorAppearance::dark;
        painter->fillPath(shape, Palette::surfaceCard());
        painter->fillPath(shape, Palette::withOpacity(Palette::active(), dark ? 0.22 : 0.13));
        painter->save();
        painter->setClipPath(shape);
        painter->fillRect(QRect(r.left(), r.top(), 3, r.height()), Palette::active());
        painter->restore();
    } else if (hovered) {
        painter->fillPath(shape, Palette::rowHover());
    }

    // First line: time range, gender, emotion.
    const QFont micro = Typography::numeric(Typography::micro());
    const QFontMetrics microMetrics(micro);
    int x = r.left() + kPadH;
    int y = r.top() + kPadV;
    painter->setFont(micro);
    painter->setPen(Palette::textTertiary());
    const QString range = timeRangeText(item.startTime, item.endTime);
    painter->drawText(QPoint(x, y + microMetrics.ascent()), range);
    x += microMetrics.horizontalAdvance(range) + 4;
    const int iconSize = microMetrics.height();
    if (item.gender && !genderSymbol(*item.gender).isEmpty()) {
        const bool female = item.gender->toLower() == QLatin1String("female");
        AppIcons::paint(*painter, QRectF(x, y, iconSize, iconSize), genderSymbol(*item.gender), iconSize - 2,
                        female ? QColor(0xff, 0x2d, 0x92) : QColor(0x0a, 0x84, 0xff));
        x += iconSize + 4;
    }
    if (item.emotion && !emotionSymbol(*item.emotion).isEmpty())
        AppIcons::paint(*painter, QRectF(x, y, iconSize, iconSize), emotionSymbol(*item.emotion), iconSize - 2,
                        Palette::textSecondary());

    // Second line on: speaker chip, then the wrapped text.
    y += microMetrics.height() + 2;
    x = r.left() + kPadH;
    int indent = 0;
    if (item.speaker) {
        const QFont chip = chipFont();
        const QFontMetrics chipMetrics(chip);
        const QFontMetrics bodyMetrics(Typography::body());
        const int w = chipMetrics.horizontalAdvance(*item.speaker) + 2 * kChipPadH;
        const QRectF chipRect(x, y + (bodyMetrics.height() - chipMetrics.height() - 2) / 2.0, w,
                              chipMetrics.height() + 2);
        QPainterPath chipPath;
        chipPath.addRoundedRect(chipRect, 3, 3);
        const QColor colour = speakerColor(*item.speaker);
        painter->fillPath(chipPath, Palette::withOpacity(colour, 0.2));
        painter->setFont(chip);
        painter->setPen(Palette::textPrimary());
        painter->drawText(chipRect, Qt::AlignCenter, *item.speaker);
        indent = w + 4;
    }
    QTextLayout layout(layoutString(item.text), Typography::body());
    layoutText(layout, textWidth(), indent);
    painter->setPen(Palette::textPrimary());
    layout.draw(painter, QPointF(x, y));

    // The star.
    const bool marked = m_store->isPointOfInterest(cue);
    AppIcons::paint(*painter, starRect(r), marked ? QStringLiteral("star.fill") : QStringLiteral("star"), 14,
                    marked ? Palette::warning() : Palette::textSecondary());
    painter->restore();
}

bool SubtitleRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    if (!event || !m_store)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const auto kind = SubtitleRowsModel::Kind(index.data(SubtitleRowsModel::KindRole).toInt());
    if (kind != SubtitleRowsModel::Kind::cue)
        return false;
    const int cue = index.data(SubtitleRowsModel::CueRole).toInt();
    if (starRect(option.rect).contains(event->pos())) {
        QToolTip::showText(event->globalPos(),
                           L10n::text(m_store->isPointOfInterest(cue) ? L10nKeys::SubtitleList::poiRemove
                                                                      : L10nKeys::SubtitleList::poiAdd),
                           view);
        return true;
    }
    if (cue >= 0 && std::size_t(cue) < m_store->displayList().size()) {
        const SubtitleItem &item = m_store->displayList()[std::size_t(cue)];
        if (item.emotion && !emotionName(*item.emotion).isEmpty()) {
            QToolTip::showText(event->globalPos(),
                               L10n::text(L10nKeys::SubtitleList::emotion, {emotionName(*item.emotion)}), view);
            return true;
        }
    }
    QToolTip::hideText();
    return true;
}
