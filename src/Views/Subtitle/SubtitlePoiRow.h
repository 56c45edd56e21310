#pragma once

#include <QWidget>

#include <optional>

class AppButton;
class QLabel;
struct SubtitleItem;

// One point of interest in the points-of-interest list: a yellow star, the
// speaker (when the cue has one) over the cue text cut to two lines, and a
// button that removes the mark. The whole row is the click target that jumps
// to the cue. A mark whose cue is no longer in the list is an empty row that
// takes no room and does nothing.
class SubtitlePoiRow : public QWidget
{
    Q_OBJECT

public:
    // `position` is the mark's place in the list of marks; `item` the cue it
    // names, none when it names no cue.
    SubtitlePoiRow(int position, const SubtitleItem *item, QWidget *parent = nullptr);

    int position() const { return m_position; }
    bool isEmpty() const { return !m_text; }
    QLabel *speakerLabel() const { return m_speaker; }
    QLabel *textLabel() const { return m_text; }
    AppButton *deleteButton() const { return m_delete; }
    // The cue text as given (the label may show it cut short).
    QString fullText() const { return m_fullText; }

    // `text` laid out at `width` in `font`, cut after `maxLines` lines with an
    // ellipsis at the end of the last one.
    static QString elided(const QString &text, const QFont &font, int width, int maxLines);

Q_SIGNALS:
    void activated(int position);
    void removeRequested(int position);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void restyle();
    void refit();

    int m_position;
    QString m_fullText;
    QLabel *m_star = nullptr;
    QLabel *m_speaker = nullptr;
    QLabel *m_text = nullptr;
    AppButton *m_delete = nullptr;
};
