#include "DesignSystem/Components/ToastView.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/Motion.h"
#include "DesignSystem/MotionSupport.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Shadow.h"
#include "DesignSystem/Typography.h"
#include "Stores/ToastStore.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
constexpr double kPadH = 16;
constexpr double kPadV = 10;
constexpr double kSpacing = 8;
constexpr double kIconSize = 14;

QFont toastFont()
{
    return Typography::label(); // the callout style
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

QRectF ToastView::capsuleRect() const
{
    const QFontMetricsF fm(toastFont());
    // The text keeps its natural width; only its own line breaks wrap it.
    const QRectF textBounds = fm.boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft | Qt::AlignTop, m_text);
    const double contentW = kIconSize + kSpacing + std::ceil(textBounds.width());
    const double contentH = std::max(kIconSize, std::ceil(textBounds.height()));
    const double w = contentW + 2 * kPadH;
    const double h = contentH + 2 * kPadV;
    return QRectF((width() - w) / 2.0, kTopOffset, w, h);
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

    const double radius = capsule.height() / 2.0;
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
    p.setFont(toastFont());
    p.setPen(Palette::textPrimary());
    p.drawText(QRectF(content.left() + kIconSize + kSpacing, content.top(), content.width() - kIconSize - kSpacing,
                      content.height()),
               Qt::AlignLeft | Qt::AlignVCenter, m_text);
}
