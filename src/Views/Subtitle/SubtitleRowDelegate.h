#pragma once

#include <QFont>
#include <QFutureWatcher>
#include <QPointer>
#include <QString>
#include <QStyledItemDelegate>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class SubtitleStore;
struct SubtitleItem;

// Paints the rows of the subtitle list: a cut divider, or a cue with its time
// range, gender and emotion icons, speaker chip, wrapped text (always plain
// text) and the point-of-interest star. The row under the playhead is
// tinted with an accent bar; the row under the pointer is lightly filled.
// Row heights depend on the width and are kept per cue until either changes.
// A row's height is measured when the list first asks for it; for a long
// document (measureInBackgroundFrom cues and more) every cue is measured at
// once on worker threads instead, so that laying out tens of thousands of
// rows never holds the interface thread: until the heights arrive
// (heightsMeasured), a row is as high as its text's length suggests.
class SubtitleRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int kStarSize = 24;
    static constexpr std::size_t measureInBackgroundFrom = 2000;

    explicit SubtitleRowDelegate(SubtitleStore *store, QObject *parent = nullptr);
    ~SubtitleRowDelegate() override;

    void setWidth(int width);
    int width() const { return m_width; }
    void setHoveredCue(int cue) { m_hoveredCue = cue; }
    int hoveredCue() const { return m_hoveredCue; }
    // Forgets the measured heights (another document).
    void clearHeights();
    // Starts measuring every cue on worker threads for a long document whose
    // heights are not known yet; does nothing otherwise.
    void measureInBackground();
    // Whether every cue's height is measured (never while a measure runs).
    bool hasMeasuredAll() const;

    // The height of a cue's row: its time line, and its text `text` laid out
    // in `textWidth` after the speaker chip of `speaker` (none: no chip), at
    // least the star's. Pure; worker threads use it too.
    struct Metrics {
        QFont body;
        QFont chip;
        int microHeight = 0;
        int bodyHeight = 0;
        // The fonts of the interface now (made on the interface thread).
        static Metrics current();
    };
    static int rowHeight(const Metrics &metrics, const QString &text, const std::optional<QString> &speaker,
                         int textWidth);

    // The star's rectangle inside a row's rectangle.
    static QRect starRect(const QRect &row);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    static QString timeRangeText(double start, double end);
    static QString genderSymbol(const QString &gender);
    static QString emotionSymbol(const QString &emotion);

Q_SIGNALS:
    // The background measure has given every cue its height: the list lays
    // its rows out again.
    void heightsMeasured();

private:
    int textWidth() const;
    // An estimate from the text's length, for a row whose measure is under way.
    int estimatedHeight(const SubtitleItem &item) const;
    // Stops a measure under way and waits for the rows being measured.
    void stopMeasure();

    QPointer<SubtitleStore> m_store;
    int m_width = 320;
    int m_hoveredCue = -1;
    // By cue; 0 where not measured yet.
    mutable std::vector<int> m_heights;
    // The fonts' metrics, taken once per generation: asked for every row.
    const Metrics &metrics() const;
    mutable std::optional<Metrics> m_metrics;
    mutable double m_narrowAdvance = 0;
    // Each width and document has a generation; a measure of an older one is dropped.
    quint64 m_generation = 0;
    std::unique_ptr<QFutureWatcher<std::vector<int>>> m_measure;
    std::shared_ptr<std::atomic_bool> m_stopMeasure;
};
