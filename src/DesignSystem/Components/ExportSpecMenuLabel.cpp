/*
 * Shows a title, elided when space is short, with an optional chevron after it, at a width kept
 * within configured bounds. The outer widget holds the configuration and a layout that is given
 * those bounds; an inner row measures and paints by reading that configuration through its owner.
 * The row keeps no copy, so a new configuration must be stored before the layout and the row are
 * told to measure again.
 */
#include "DesignSystem/Components/ExportSpecMenuLabel.h"

#include "DesignSystem/AppIcons.h"
#include "DesignSystem/Components/HuggingWidthLayout.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

class ExportSpecMenuLabel::Row : public QWidget
{
public:
    explicit Row(ExportSpecMenuLabel *owner) : QWidget(owner), m_owner(owner) {}

    QSize sizeHint() const override
    {
        return QSize(int(std::ceil(m_owner->naturalWidth())), int(m_owner->m_config.height));
    }
    // No minimum width, so the row can be squeezed below its natural width and the title elides.
    QSize minimumSizeHint() const override { return QSize(0, int(m_owner->m_config.height)); }

    QRectF textRect() const
    {
        const auto &c = m_owner->m_config;
        double right = width() - c.horizontalPadding;
        if (c.showsChevron)
            right -= kChevronSize + kSpacing;
        // At a width of 100 with padding 8 and no chevron the box runs from 8 to 92, so 84 wide.
        // The lower bound of 0 covers a row narrower than its paddings and chevron.
        return QRectF(c.horizontalPadding, 0, std::max(0.0, right - c.horizontalPadding), height());
    }

    // Used by both the painting and displayedTitle, so the reported title matches the drawn one.
    QString displayed() const
    {
        const QFontMetricsF fm(Typography::caption());
        return fm.elidedText(m_owner->m_config.title, m_owner->m_config.truncationMode, textRect().width());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const auto &c = m_owner->m_config;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setFont(Typography::caption());
        p.setPen(palette().color(QPalette::WindowText));
        const QRectF tr = textRect();
        const Qt::Alignment h = c.alignment & Qt::AlignHorizontal_Mask;
        // An alignment without a horizontal part falls back to left; a vertical part is dropped,
        // as the title is centred vertically.
        p.drawText(tr, int(h ? h : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextSingleLine, displayed());
        if (c.showsChevron) {
            const QRectF chevron(tr.right() + kSpacing, (height() - kChevronSize) / 2.0, kChevronSize, kChevronSize);
            AppIcons::paint(p, chevron, QStringLiteral("chevron.down"), kChevronSize, Palette::textTertiary());
        }
    }

private:
    ExportSpecMenuLabel *m_owner;
};

ExportSpecMenuLabel::ExportSpecMenuLabel(QWidget *parent) : ExportSpecMenuLabel(Config(), parent)
{
}

ExportSpecMenuLabel::ExportSpecMenuLabel(Config config, QWidget *parent) : QWidget(parent), m_config(std::move(config))
{
    m_layout = new HuggingWidthLayout(m_config.minWidth, m_config.maxWidth, this);
    m_row = new Row(this);
    m_layout->addWidget(m_row);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setFixedHeight(int(m_config.height));
    setToolTip(m_config.title);
}

void ExportSpecMenuLabel::setConfig(const Config &config)
{
    m_config = config;
    m_layout->setWidthBounds(config.minWidth, config.maxWidth);
    setFixedHeight(int(config.height));
    setToolTip(config.title);
    // The row's hint depends on the title, padding and chevron, so the layout has to drop what it
    // knew of it before the label's own hint is asked for again.
    m_row->updateGeometry();
    updateGeometry();
    update();
    m_row->update();
}

double ExportSpecMenuLabel::naturalWidth() const
{
    const QFontMetricsF fm(Typography::caption());
    // A title 60.4 wide with padding 8 needs 61 + 16 = 77 before any chevron; the width bounds are
    // not applied here.
    double w = std::ceil(fm.horizontalAdvance(m_config.title)) + 2 * m_config.horizontalPadding;
    if (m_config.showsChevron)
        w += kSpacing + kChevronSize;
    return w;
}

QString ExportSpecMenuLabel::displayedTitle() const
{
    return m_row->displayed();
}

QSize ExportSpecMenuLabel::sizeHint() const
{
    // The width comes from the layout, which knows the bounds, rather than from naturalWidth
    // directly.
    return QSize(m_layout->sizeHint().width(), int(m_config.height));
}

QSize ExportSpecMenuLabel::minimumSizeHint() const
{
    return QSize(0, int(m_config.height));
}
