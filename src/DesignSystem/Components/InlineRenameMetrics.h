#pragma once

#include <optional>

// Measures of the inline rename field.
namespace InlineRenameMetrics {

constexpr double totalInset = 14;   // room added to a measured text width
constexpr double height = 24;
constexpr double clearButtonSize = 16;
constexpr double clearButtonGap = 3;
constexpr double textFieldHeight = 17;

// The width for an offer: never below max(minimum or placeholder width +
// inset, 24), never above the offer or the maximum unless that floor is
// wider; 19 px more for the clear button while active with text.
double preferredWidth(double textWidth, double placeholderWidth, bool activeWithText,
                      std::optional<double> minWidth, double maxWidth, double proposal);

} // namespace InlineRenameMetrics
