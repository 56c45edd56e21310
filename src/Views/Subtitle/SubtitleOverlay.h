#pragma once

#include "Models/Subtitle/SubtitleSettings.h"
#include "Stores/Subtitle/CurrentSubtitleSource.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <utility>

class ConfigStore;

// The current subtitle drawn over the picture, styled and placed by the
// subtitle settings: size in points, medium weight, a named colour, centred
// lines with a soft black shadow, an overall opacity, and its centre at a
// percentage of the picture's width and height. Text is shown as it is, in
// its own lines, wrapped to the picture's width where a line is wider (a
// somewhat smaller size is taken first if it keeps the cue's lines as they
// are). The overlay takes no clicks and shows only
// while there is a source, the settings show subtitles and the current text
// is not empty.
//
// No text is lost in a small window (SubtitleBoxLayout chooses): the box is
// moved, as little as needed, to lie on the picture; a cue too tall for the
// picture is drawn smaller (down to three quarters of the size set), then
// over the whole player area this widget covers, letterbox bars included, and
// smaller still. Only a text far longer than any cue, which the whole area
// cannot hold at half its size, ends in an ellipsis.
//
// The box keeps clear of what floats over the picture (setKeepClear): it
// moves out from under it, then shrinks as above; it never goes under an
// opaque control, and goes over a see-through layer only where nothing else
// makes room.
class SubtitleOverlay : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kHorizontalPadding = 8;

    // `configStore` may be null (default settings).
    explicit SubtitleOverlay(ConfigStore *configStore, QWidget *parent = nullptr);

    void setSource(CurrentSubtitleSource *source);
    CurrentSubtitleSource *source() const { return m_source; }
    // The displayed picture in this widget's coordinates; positions are
    // percentages of it.
    void setPictureRect(const QRectF &rect);
    QRectF pictureRect() const { return m_picture; }
    // What floats over the picture, in this widget's coordinates: `opaque`
    // controls the text never goes under, `seeThrough` layers it keeps clear
    // of while there is room.
    void setKeepClear(const QList<QRectF> &opaque, const QList<QRectF> &seeThrough);

    QString text() const;
    SubtitleSettings settings() const;
    bool wantsToShow() const;

    // "white", "yellow", "black", "red", "blue", "green" in any case; anything else is white.
    static QColor textColor(const QString &name);
    // Where the text's centre goes in `picture`; non-finite percentages fall
    // back to the default placement.
    static QPointF textCentre(const SubtitleSettings &settings, const QRectF &picture);
    // The rectangle the text is drawn in: centred on textCentre where it can
    // be, on the picture while it fits there, always within this widget.
    QRectF textRect() const;
    // The font the text is drawn in (smaller than set when the text needs it).
    QFont textFont() const;
    // The lines drawn, top to bottom.
    QStringList textLines() const;

Q_SIGNALS:
    // Whether the overlay should be on screen changed.
    void wantsToShowChanged(bool show);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Layout {
        QFont font;
        QStringList lines;
        QRectF box;
        double lineHeight = 0;
    };
    // What a layout depends on: the same inputs give the same lines, so the
    // text is wrapped again only when one of them changes, not on every paint
    // (the overlay repaints with each picture under it).
    struct LayoutInputs {
        QString text;
        double fontSize = 0;
        double x = 0;
        double y = 0;
        QRectF picture;
        QRect widget;
        QList<QRectF> opaque;
        QList<QRectF> seeThrough;
        QFont systemFont; // the family the text is drawn in
        bool operator==(const LayoutInputs &) const = default;
    };
    Layout layout() const;
    Layout computeLayout() const;
    QFont fontOfSize(double size) const;
    void refresh();

    QPointer<ConfigStore> m_config;
    QPointer<CurrentSubtitleSource> m_source;
    QMetaObject::Connection m_sourceConnection;
    QRectF m_picture;
    QList<QRectF> m_opaque;
    QList<QRectF> m_seeThrough;
    bool m_wantsToShow = false;
    mutable std::optional<std::pair<LayoutInputs, Layout>> m_laidOut;
};
