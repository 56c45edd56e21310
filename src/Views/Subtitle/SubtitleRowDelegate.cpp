/*
 * Sizes and paints the list's rows, measuring cue heights one by one in sizeHint or in chunks on a
 * thread pool. Both ways end in rowHeight, and paint lays the text out with the same width and
 * indent, so the text fits the height it was given. Heights are stored by cue index together with
 * the font metrics they came from and a generation number; clearHeights renews all of these and
 * stops a running measure. After a change of width or document, measureInBackground has to be
 * called again for the workers to supply the heights; otherwise sizeHint measures each row when
 * asked.
 */
#include "Views/Subtitle/SubtitleRowDelegate.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Foundation/TimeUtils.h"
#include "Localization/L10n.h"
#include "Localization/L10nKeys/SubtitleList.h"
#include "Stores/Subtitle/SubtitleStore.h"
#include "Views/Subtitle/SubtitleRowsModel.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <QToolTip>

#include <algorithm>
#include <cmath>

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
        // A speaker chip can be wider than the text: an indent of 300 in a width of 280 would give
        // -20, so the first line gets a width of 1 and the text goes on below.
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
    // The parity of the name's hash picks one of two colours, so a speaker looks the same in each
    // row, while two speakers may share a colour.
    return (qHash(name) % 2 == 0) ? Palette::active() : Palette::textSecondary();
}

// Names the same four emotions that emotionSymbol has icons for. Keep the two in step: an emotion
// known to only one of them would have an icon without a tooltip, or a tooltip without an icon.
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

namespace {

// The workers that measure long documents: every processor but one, which
// the interface thread keeps for itself. A thread that laid out text keeps
// font caches of its own, which it clears when it ends: so the workers never
// end (nor does the pool, which would end them after the application and its
// fonts are gone), and wait for the next long document.
QThreadPool *measurePool()
{
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool();
        // With 8 processors this gives 7 workers; with one, the difference is 0 and the lower
        // bound still leaves a thread to measure on.
        made->setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
        made->setExpiryTimeout(-1);
        return made;
    }();
    return pool;
}

} // namespace

SubtitleRowDelegate::SubtitleRowDelegate(SubtitleStore *store, QObject *parent)
    : QStyledItemDelegate(parent), m_store(store)
{
}

SubtitleRowDelegate::~SubtitleRowDelegate()
{
    // A measure still running stops after the rows it has begun (the fonts it
    // reads must outlive it), and is dropped.
    stopMeasure();
}

void SubtitleRowDelegate::stopMeasure()
{
    // The order matters: the flag ends the loops inside running chunks, cancel keeps waiting
    // chunks from starting, and only then is the wait short. Once this returns, no worker is
    // running and m_measure is null.
    if (!m_measure)
        return;
    // The rows being measured stop at once; the fonts they read must outlive them.
    m_stopMeasure->store(true);
    m_measure->cancel();
    m_measure->waitForFinished();
    m_measure.reset();
}

// Collects all that rowHeight needs from the interface's fonts, so that workers can use a copy and
// never call Typography themselves.
SubtitleRowDelegate::Metrics SubtitleRowDelegate::Metrics::current()
{
    Metrics metrics;
    metrics.body = Typography::body();
    metrics.chip = chipFont();
    metrics.microHeight = QFontMetrics(Typography::micro()).height();
    metrics.bodyHeight = QFontMetrics(metrics.body).height();
    return metrics;
}

int SubtitleRowDelegate::rowHeight(const Metrics &metrics, const QString &text, const std::optional<QString> &speaker,
                                   int textWidth)
{
    int indent = 0;
    // Chip text, its padding on both sides and a gap of 4 before the cue's text; paint has to
    // arrive at the same indent.
    if (speaker)
        indent = QFontMetrics(metrics.chip).horizontalAdvance(*speaker) + 2 * kChipPadH + 4;
    QTextLayout layout(layoutString(text), metrics.body);
    const double textHeight = layoutText(layout, textWidth, indent);
    // Rounded up so that a fractional text height is not cut off. With a time line of 14 and a
    // text of 17.3 the row is 8 + 14 + 2 + 18 = 42 high; the star alone asks for 8 + 24 = 32, so
    // no height is ever 0.
    return std::max(2 * kPadV + kStarSize, 2 * kPadV + metrics.microHeight + 2 + int(std::ceil(textHeight)));
}

void SubtitleRowDelegate::setWidth(int width)
{
    // Without this test, setting the same width again would throw away all heights and stop a
    // measure under way.
    if (width == m_width)
        return;
    m_width = width;
    clearHeights();
}

const SubtitleRowDelegate::Metrics &SubtitleRowDelegate::metrics() const
{
    // The average advance belongs to the same body font and is therefore renewed together with the
    // metrics. Both are mutable because sizeHint, which is const, may be the first to need them.
    if (!m_metrics) {
        m_metrics = Metrics::current();
        m_narrowAdvance = QFontMetrics(m_metrics->body).averageCharWidth();
    }
    return *m_metrics;
}

void SubtitleRowDelegate::clearHeights()
{
    m_heights.clear();
    m_metrics.reset();
    // A finished handler that still carries the old number no longer matches, and leaves the
    // heights alone.
    ++m_generation;
    stopMeasure();
}

bool SubtitleRowDelegate::hasMeasuredAll() const
{
    if (m_measure || !m_store)
        return false;
    const std::size_t cues = m_store->displayList().size();
    if (m_heights.size() < cues)
        return false;
    // The size alone proves nothing, since sizeHint grows the vector to full length for the first
    // row it measures and leaves 0 in the others. An empty display list counts as measured.
    return std::all_of(m_heights.begin(), m_heights.begin() + std::ptrdiff_t(cues), [](int h) { return h > 0; });
}

void SubtitleRowDelegate::measureInBackground()
{
    if (!m_store || m_measure || m_store->displayList().size() < measureInBackgroundFrom || hasMeasuredAll())
        return;
    // What the workers read: the texts and speakers (shared, never changed),
    // the fonts made here, the width.
    struct Input {
        QString text;
        std::optional<QString> speaker;
    };
    // The copies of the worker function share this one vector. It is complete before the first
    // worker starts and is not changed afterwards, so it is read without a lock.
    auto inputs = std::make_shared<std::vector<Input>>();
    inputs->reserve(m_store->displayList().size());
    for (const SubtitleItem &item : m_store->displayList())
        inputs->push_back({item.text, item.speaker});
    const Metrics metrics = this->metrics();
    const int width = textWidth();
    constexpr std::size_t chunk = 1000;
    QList<std::pair<std::size_t, std::size_t>> ranges;
    // The end of a range is excluded: 2500 cues give 0 to 1000, 1000 to 2000 and 2000 to 2500.
    for (std::size_t begin = 0; begin < inputs->size(); begin += chunk)
        ranges.append({begin, std::min(begin + chunk, inputs->size())});
    const quint64 generation = m_generation;
    // Each measure gets a new flag, because stopping a measure leaves its flag set for good.
    m_stopMeasure = std::make_shared<std::atomic_bool>(false);
    m_measure = std::make_unique<QFutureWatcher<std::vector<int>>>();
    // Connected before setFuture, so that the end of a very quick measure is not missed.
    connect(m_measure.get(), &QFutureWatcherBase::finished, this, [this, generation] {
        if (!m_measure || generation != m_generation || m_measure->isCanceled())
            return;
        std::vector<int> heights;
        // The results come in the order of the ranges, whichever worker ends first, so the joined
        // parts line up with the cue indices.
        for (const std::vector<int> &part : m_measure->future().results())
            heights.insert(heights.end(), part.begin(), part.end());
        m_measure.reset();
        m_heights = std::move(heights);
        // Emitted last: a listener that asks for sizes or calls hasMeasuredAll must find the new
        // heights in place and no measure running.
        Q_EMIT heightsMeasured();
    });
    m_measure->setFuture(QtConcurrent::mapped(
        measurePool(), ranges,
        [inputs, metrics, width, stop = m_stopMeasure](const std::pair<std::size_t, std::size_t> &range) {
            std::vector<int> heights;
            heights.reserve(range.second - range.first);
            // The flag is read before each row, so a stop waits for one row per worker and not for
            // a whole chunk. A stopped chunk returns too few heights, which does no harm because
            // its measure is dropped.
            for (std::size_t i = range.first; i < range.second && !stop->load(); ++i)
                heights.push_back(rowHeight(metrics, (*inputs)[i].text, (*inputs)[i].speaker, width));
            return heights;
        }));
}

int SubtitleRowDelegate::estimatedHeight(const SubtitleItem &item) const
{
    // About one em for a wide (CJK) character and the average advance for the
    // others; each line break starts a line.
    const Metrics &m = metrics();
    const double narrow = m_narrowAdvance;
    const double wide = m.bodyHeight;
    double line = 0;
    int lines = 1;
    const double room = std::max(1, textWidth());
    for (const QChar c : item.text) {
        if (c == QLatin1Char('\n')) {
            ++lines;
            line = 0;
            continue;
        }
        line += c.unicode() >= 0x2E80 ? wide : narrow;
        // The character that overflows opens the next line and counts there. With room for 272 and
        // wide characters of 18, fifteen take 270 and the sixteenth starts line two.
        if (line > room) {
            ++lines;
            line = c.unicode() >= 0x2E80 ? wide : narrow;
        }
    }
    // The same sum as in rowHeight, but with whole body lines. The speaker chip and breaks at word
    // boundaries are left out, so the measured height may differ.
    return std::max(2 * kPadV + kStarSize, 2 * kPadV + m.microHeight + 2 + lines * m.bodyHeight);
}

int SubtitleRowDelegate::textWidth() const
{
    // The default width of 320 leaves 320 - 16 - 24 - 8 = 272 for the text. Below a width of 88
    // the text keeps 40, which also holds before the view has a useful width.
    return std::max(40, m_width - 2 * kPadH - kStarSize - 8);
}

QRect SubtitleRowDelegate::starRect(const QRect &row)
{
    // QRect::right() is the last pixel inside the rectangle, hence the + 1. In a row from 0 with
    // width 320 it is 319, so the star starts at 288, ends at 311 and leaves 8 pixels free.
    return QRect(row.right() - kPadH - kStarSize + 1, row.top() + kPadV, kStarSize, kStarSize);
}

QString SubtitleRowDelegate::timeRangeText(double start, double end)
{
    return TimeUtils::formatTime(start) + QStringLiteral(" \u2013 ") + TimeUtils::formatTime(end);
}

QString SubtitleRowDelegate::genderSymbol(const QString &gender)
{
    const QString g = gender.toLower();
    // Both genders share one symbol and paint tells them apart by colour; any other value gives an
    // empty string, and paint then draws no icon.
    return (g == QLatin1String("female") || g == QLatin1String("male")) ? QStringLiteral("person.fill") : QString();
}

QString SubtitleRowDelegate::emotionSymbol(const QString &emotion)
{
    const QString e = emotion.toLower();
    if (e == QLatin1String("angry"))
        return QStringLiteral("face.angry");
    if (e == QLatin1String("happy"))
        return QStringLiteral("face.smiling");
    if (e == QLatin1String("sad"))
        return QStringLiteral("cloud.rain.fill");
    if (e == QLatin1String("surprise"))
        return QStringLiteral("face.surprised");
    return {};
}

// Tries the cheapest source first: the stored height, then an estimate while the workers are busy,
// and last a measurement made here and stored for the next call.
QSize SubtitleRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const auto kind = SubtitleRowsModel::Kind(index.data(SubtitleRowsModel::KindRole).toInt());
    const Metrics &m = metrics();
    if (kind == SubtitleRowsModel::Kind::divider)
        return QSize(m_width, m.microHeight + 8);
    const int cue = index.data(SubtitleRowsModel::CueRole).toInt();
    if (cue >= 0 && std::size_t(cue) < m_heights.size() && m_heights[std::size_t(cue)] > 0)
        return QSize(m_width, m_heights[std::size_t(cue)]);
    // There is no cue to measure, so the row gets the height of a time line and one line of text.
    if (!m_store || cue < 0 || std::size_t(cue) >= m_store->displayList().size())
        return QSize(m_width, 2 * kPadV + m.microHeight + 2 + m.bodyHeight);
    // The estimate is returned without being stored, because any height above 0 in m_heights
    // counts as measured.
    const SubtitleItem &item = m_store->displayList()[std::size_t(cue)];
    // Measured in the background: an estimate until then.
    if (m_measure)
        return QSize(m_width, estimatedHeight(item));
    const int height = rowHeight(m, item.text, item.speaker, textWidth());
    // Growing fills the new places with 0, the mark for a cue not measured yet.
    if (m_heights.size() < m_store->displayList().size())
        m_heights.resize(m_store->displayList().size(), 0);
    m_heights[std::size_t(cue)] = height;
    return QSize(m_width, height);
}

void SubtitleRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    // A row still at its estimated height keeps its text inside it.
    painter->setClipRect(r);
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
        // The accent is translucent, so an opaque-looking base goes under it first.
        painter->fillPath(shape, Palette::surfaceCard());
        painter->fillPath(shape, Palette::withOpacity(Palette::active(), dark ? 0.22 : 0.13));
        // The bar is clipped to the rounded shape; the inner save and restore bring back the row's
        // own clip for the text that follows.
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
    // Drawing at a point places the baseline there, so the ascent is added to keep the text below
    // y.
    painter->drawText(QPoint(x, y + microMetrics.ascent()), range);
    x += microMetrics.horizontalAdvance(range) + 4;
    const int iconSize = microMetrics.height();
    if (item.gender && !genderSymbol(*item.gender).isEmpty()) {
        const bool female = item.gender->toLower() == QLatin1String("female");
        AppIcons::paint(*painter, QRectF(x, y, iconSize, iconSize), genderSymbol(*item.gender), iconSize - 2,
                        female ? QColor(0xff, 0x2d, 0x92) : QColor(0x0a, 0x84, 0xff));
        // Moves on only when a gender icon was drawn; otherwise the emotion icon takes its place
        // beside the time range.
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
        // Centres the chip on the first text line: with a body height of 18 and a chip font height
        // of 14, the chip is 16 high and starts 1 pixel down.
        const QRectF chipRect(x, y + (bodyMetrics.height() - chipMetrics.height() - 2) / 2.0, w,
                              chipMetrics.height() + 2);
        QPainterPath chipPath;
        chipPath.addRoundedRect(chipRect, 3, 3);
        const QColor colour = speakerColor(*item.speaker);
        painter->fillPath(chipPath, Palette::withOpacity(colour, 0.2));
        painter->setFont(chip);
        painter->setPen(Palette::textPrimary());
        painter->drawText(chipRect, Qt::AlignCenter, *item.speaker);
        // Must equal the indent in rowHeight; with another value the first line would break
        // elsewhere and the text could outgrow the row.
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
    // The star is tested first, so its tooltip wins over the emotion's, which answers for the rest
    // of the row.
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
    // Takes away a tooltip left from another spot. Returning true reports the event as handled.
    QToolTip::hideText();
    return true;
}
