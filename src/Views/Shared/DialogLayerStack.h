#pragma once

#include <QMap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

// Dialogs drawn inside the main window rather than as windows of their own
// (the recognition cancel result, the cancel question, the quit question).
// Each sits on a dimmed backdrop that covers the window and takes the mouse
// and the keyboard; a higher z-index is drawn above a lower one, so a quit
// question covers a cancel question, which covers a cancel result. While any
// layer shows, the main window's shortcuts stand back.
class DialogLayerStack : public QWidget
{
    Q_OBJECT

public:
    // How dark a layer's backdrop is unless its dialog asks otherwise: the
    // alpha of the black laid over everything beneath it.
    static constexpr qreal kDefaultDim = 72.0 / 255.0;

    explicit DialogLayerStack(QWidget *parent);

    // Shows `dialog` (taken over) at `zIndex`, replacing what was there;
    // null removes that layer. `onBackdropClick`, when given, is called by a
    // click on the dimmed area around the dialog (never by one on the dialog).
    // `dim` is the opacity (0…1) of the black backdrop of this layer alone.
    void setLayer(int zIndex, QWidget *dialog, std::function<void()> onBackdropClick = {},
                  qreal dim = kDefaultDim);
    QWidget *layer(int zIndex) const;
    // The backdrop opacity of the layer at `zIndex`; nullopt when none shows there.
    std::optional<qreal> dim(int zIndex) const;
    // The z-indexes shown now, from the bottom up.
    QList<int> shownLayers() const;
    // The backdrop of the top layer; null when none shows.
    QWidget *topBackdrop() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restack();
    void fitToParent();

    struct Layer {
        QPointer<QWidget> backdrop;
        QPointer<QWidget> dialog;
        qreal dim = kDefaultDim;
    };
    QMap<int, Layer> m_layers;
};
