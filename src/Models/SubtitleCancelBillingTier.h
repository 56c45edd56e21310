#pragma once

#include <optional>
#include <utility>

// What cancelling a cloud recognition costs at its current stage.
enum class SubtitleCancelBillingTier { free, half, full };

// (charged, refunded) of the frozen points; absent or negative counts as 0.
// Half rounds the charge up: 7 frozen charges 4 and refunds 3.
inline std::pair<long long, long long> estimate(SubtitleCancelBillingTier tier, std::optional<long long> frozenPoints)
{
    const long long frozen = frozenPoints && *frozenPoints > 0 ? *frozenPoints : 0;
    switch (tier) {
    case SubtitleCancelBillingTier::free: return {0, 0};
    case SubtitleCancelBillingTier::half: {
        const long long charged = frozen / 2 + frozen % 2;
        return {charged, frozen - charged};
    }
    case SubtitleCancelBillingTier::full: return {frozen, 0};
    }
    return {0, 0};
}
