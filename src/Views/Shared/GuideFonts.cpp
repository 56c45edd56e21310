/*
 * Derives the guide pages' fonts from Typography, adding only a weight where the body font serves
 * as headline.
 */
#include "Views/Shared/GuideFonts.h"

#include "DesignSystem/Typography.h"

namespace GuideFonts {

QFont pageTitle()
{
    return Typography::system(17, QFont::Bold);
}

QFont headline()
{
    QFont font = Typography::body();
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont callout()
{
    return Typography::system(12);
}

} // namespace GuideFonts
