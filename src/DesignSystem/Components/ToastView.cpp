#include "DesignSystem/Components/ToastView.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/Motion.h"
#include "DesignSystem/MotionSupport.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Shadow.h"
#include "DesignSystem/Typography.h"
#include "Stores/ToastStore.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>

#include <cmath>

namespace {
constexpr double kPadH = 16;
constexpr double kPadV = 10;
constexpr double kSpacing = 8;
constexpr double kIconSize = 14;

constexpr double kSideMargin = 16; // the least room between the capsule and the view's edges
constexpr double kMaxRadius = 18;  // a one-line capsule is a pill; a taller one keeps this corner

QFont toastFont()
{
    return Typography::label(); // the callout style
}

// The message laid out in lines no wider than `width`: at its own line breaks,
// then between words, and inside a word too long for a line (a long segment
// name). Gives the size the lines take.
QSizeF layOut(QTextLayout &layout, double width)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    double widest = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return {std::ceil(widest), std::ceil(y)};
}

QString layoutString(QString text)
{
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}
} // namespace

ToastView::ToastView(ToastStore *store, QWidget *parent) : QWidget(parent), m_store(store)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    if (parent)
        parent->installEventFilter(this);
    connect(&m_presence, &MotionAnimator::valueChanged, this, [this] { update(); });
    if (store) {
        connect(store, &ToastStore::messageChanged, this, &ToastView::sync);
        connect(store, &ToastStore::kindChanged, this, &ToastView::sync);
    }
    followParent();
    sync();
}

QString ToastView::iconName(ToastKind kind)
{
    switch (kind) {
    case ToastKind::info: return QStringLiteral("info.circle.fill");
    case ToastKind::success: return QStringLiteral("checkmark.circle.fill");
    case ToastKind::warning: return QStringLiteral("exclamationmark.triangle.fill");
    }
    return QStringLiteral("info.circle.fill");
}

QColor ToastView::iconColor(ToastKind kind)
{
    switch (kind) {
    case ToastKind::info: return Palette::active();
    case ToastKind::success: return Palette::success();
    case ToastKind::warning: return Palette::editing();
    }
    return Palette::active();
}

void ToastView::followParent()
{
    if (parentWidget()) {
        setGeometry(parentWidget()->rect());
        raise();
    }
}

bool ToastView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded))
        followParent();
    return QWidget::eventFilter(watched, event);
}

void ToastView::sync()
{
    if (!m_store)
        return;
    const auto message = m_store->message();
    m_kind = m_store->kind();
    if (message) {
        m_text = *message; // a replaced message changes in place
        if (!m_present) {
            m_present = true;
            m_presence.animateTo(1, Motion::overlayIn());
        }
    } else if (m_present) {
        m_present = false;
        m_presence.animateTo(0, Motion::overlayIn());
    }
    show();
    raise();
    update();
}

bool ToastView::isShowingCapsule() const
{
    return m_presence.value() > 0.001;
}

double ToastView::textWidthLimit() const
{
    return std::max(40.0, width() - 2 * kSideMargin - 2 * kPadH - kIconSize - kSpacing);
}

QRectF ToastView::capsuleRect() const
{
    // The text keeps its natural width where the view has room, and wraps
    // where it has not: the capsule stays inside the view.
    QTextLayout layout(layoutString(m_text), toastFont());
    const QSizeF text = layOut(layout, textWidthLimit());
    const double contentW = kIconSize + kSpacing + text.width();
    const double contentH = std::max(kIconSize, text.height());
    const double w = contentW + 2 * kPadH;
    const double h = contentH + 2 * kPadV;
    return QRectF((width() - w) / 2.0, kTopOffset, w, h);
}

QRectF ToastView::textRect() const
{
    const QRectF content = capsuleRect().adjusted(kPadH, kPadV, -kPadH, -kPadV);
    QTextLayout layout(layoutString(m_text), toastFont());
    const QSizeF text = layOut(layout, textWidthLimit());
    return QRectF(content.left() + kIconSize + kSpacing, content.center().y() - text.height() / 2.0, text.width(),
                  text.height());
}

void ToastView::paintEvent(QPaintEvent *)
{
    const double t = m_presence.value();
    if (t <= 0.001 || m_text.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF capsule = capsuleRect();
    // Moving in from the top edge: from just above the window to its place.
    const double travel = capsule.bottom();
    if (!MotionSupport::reduceMotion())
        capsule.translate(0, -(1.0 - t) * travel);
    p.setOpacity(t);

    const double radius = std::min(capsule.height() / 2.0, kMaxRadius);
    // Floating shadow, drawn as a few soft layers.
    const Shadow::Spec shadow = Shadow::floating(Palette::currentScheme());
    for (int i = 1; i <= 4; ++i) {
        const double grow = shadow.radius * i / 4.0;
        QPainterPath path;
        path.addRoundedRect(capsule.adjusted(-grow / 2, -grow / 2 + shadow.y, grow / 2, grow / 2 + shadow.y),
                            radius + grow / 2, radius + grow / 2);
        p.fillPath(path, QColor::fromRgbF(0, 0, 0, float(shadow.opacity / 4.0)));
    }
    QPainterPath shape;
    shape.addRoundedRect(capsule, radius, radius);
    // A material-like fill: the card colour, nearly opaque.
    p.fillPath(shape, Palette::withOpacity(Palette::surfaceCard(), 0.96));
    p.setPen(QPen(Palette::separator(), 1));
    p.drawRoundedRect(capsule.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);

    const QRectF content = capsule.adjusted(kPadH, kPadV, -kPadH, -kPadV);
    AppIcons::paint(p, QRectF(content.left(), content.center().y() - kIconSize / 2, kIconSize, kIconSize),
                    iconName(m_kind), kIconSize, iconColor(m_kind));
    QTextLayout layout(layoutString(m_text), toastFont());
    const QSizeF text = layOut(layout, textWidthLimit());
    p.setPen(Palette::textPrimary());
    layout.draw(&p, QPointF(content.left() + kIconSize + kSpacing, content.center().y() - text.height() / 2.0));
}
