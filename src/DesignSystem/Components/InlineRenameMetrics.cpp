/*
 * Computes the rename field's width from measured texts, a floor and an offer.
 */
#include "DesignSystem/Components/InlineRenameMetrics.h"

#include <algorithm>

namespace InlineRenameMetrics {

double preferredWidth(double textWidth, double placeholderWidth, bool activeWithText,
                      std::optional<double> minWidth, double maxWidth, double proposal)
{
    const double reserve = activeWithText ? clearButtonSize + clearButtonGap : 0;
    const double minBase = minWidth ? std::max(*minWidth, 24.0) : std::max(placeholderWidth + totalInset, 24.0);
    // With text 100, placeholder 60, no minimum and the button shown, the floor is 74 and the wish
    // 133; an offer of 120 gives 120, one of 50 gives 74.
    const double upper = std::max(minBase, std::min(maxWidth, proposal));
    const double wanted = std::max(minBase, textWidth + totalInset + reserve);
    return std::min(upper, wanted);
}

} // namespace InlineRenameMetrics
