#pragma once

#include <array>
#include <utility>

#include "engine/assets/Reflection.h"

/// How a rewarded advert ended. Only `complete` pays the reward.
enum class RewardedResult : int { error = 0, complete = 1, failed = 2, closed = 3 };

template <> struct eng::EnumNames<RewardedResult> {
    static constexpr std::array<std::pair<RewardedResult, const char*>, 4> entries{{
        {RewardedResult::error, "error"},
        {RewardedResult::complete, "complete"},
        {RewardedResult::failed, "failed"},
        {RewardedResult::closed, "closed"},
    }};
};
