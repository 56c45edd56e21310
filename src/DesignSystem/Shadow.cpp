#include "DesignSystem/Shadow.h"

#include "DesignSystem/Palette.h"
#include "DesignSystem/WatcherInstall.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QWidget>

namespace {

// Re-applies the floating shadow when the widget sees a palette change (the
// appearance switched).
class FloatingShadowWatcher : public QObject
{
public:
    explicit FloatingShadowWatcher(QWidget *widget) : QObject(widget) { widget->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
            Shadow::elevation(static_cast<QWidget *>(watched), Shadow::floating(Palette::currentScheme()));
        return false;
    }
};

} // namespace

namespace Shadow {

Spec floating(ColorAppearance scheme)
{
    if (scheme == ColorAppearance::dark)
        return {0.08, 3, 1};
    return {0.15, 8, 2};
}

void elevation(QWidget *widget, const Spec &spec)
{
    if (!widget)
        return;
    auto *effect = qobject_cast<QGraphicsDropShadowEffect *>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsDropShadowEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    // A blur radius in the design is the shadow's spread; Qt's blur radius
    // covers about twice the distance for the same softness.
    effect->setBlurRadius(spec.radius * 2.0);
    effect->setOffset(0, spec.y);
    effect->setColor(QColor::fromRgbF(0, 0, 0, float(spec.opacity)));
}

void floatingShadow(QWidget *widget)
{
    if (!widget)
        return;
    elevation(widget, floating(Palette::currentScheme()));
    WatcherInstall::once(widget, "FloatingShadowWatcher", [widget] { return new FloatingShadowWatcher(widget); });
}

} // namespace Shadow
