/*
 * Paints the application's name on a fixed-height strip that ignores the mouse. The name is taken
 * from the build information through appNameFrom on the first call to appName. Later calls, one
 * for each paint, reuse that stored string.
 */
#include "DesignSystem/Components/WindowTitleBar.h"

#include "DesignSystem/Palette.h"
#include "DesignSystem/Typography.h"
#include "Foundation/BuildInfo.h"

#include <QPainter>

WindowTitleBar::WindowTitleBar(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString WindowTitleBar::appNameFrom(const QString &displayName, const QString &bundleName)
{
    if (!displayName.isEmpty())
        return displayName;
    if (!bundleName.isEmpty())
        return bundleName;
    return QStringLiteral("Kadrel");
}

QString WindowTitleBar::appName()
{
    static const QString name = appNameFrom(BuildInfo::value(QStringLiteral("CFBundleDisplayName")),
                                            BuildInfo::value(QStringLiteral("CFBundleName")));
    return name;
}

QSize WindowTitleBar::sizeHint() const
{
    return QSize(200, kHeight);
}

void WindowTitleBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Palette::surfacePanel());
    p.setFont(Typography::system(13, QFont::DemiBold));
    p.setPen(Palette::textPrimary());
    // The rectangle starts 1.5 px down but keeps the strip's full height, so the centred text sits
    // slightly low: its middle is at 1.5 + 28 / 2 = 15.5, not 14.
    p.drawText(QRectF(kLeadingPadding, 1.5, width() - kLeadingPadding, height()), Qt::AlignLeft | Qt::AlignVCenter,
               appName());
}
