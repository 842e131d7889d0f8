#include "engine/core/SideBySide.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace {

TEST(SideBySide, EveryItemIsDoneOnceOnAFewThreads) {
    for (const size_t count : {size_t(0), size_t(1), size_t(7), size_t(100)}) {
        std::vector<std::atomic<int>> done(count);
        eng::RunSideBySide(count, [&](size_t i) { ++done[i]; }, 2);
        for (size_t i = 0; i < count; ++i) EXPECT_EQ(done[i], 1) << "item " << i << " of " << count;
    }
}

TEST(SideBySide, WhatAnItemThrowsOnAnyThreadReachesTheCaller) {
    // Item 0 is taken by the calling thread, the late ones most likely by the others: both ways must
    // come back as the exception, not end the game.
    for (const size_t failing : {size_t(0), size_t(63)}) {
        std::atomic<int> started{0};
        EXPECT_THROW(eng::RunSideBySide(
                         64,
                         [&](size_t i) {
                             ++started;
                             if (i == failing) throw std::runtime_error("unreadable");
                         },
                         2),
                     std::runtime_error);
        EXPECT_GE(started.load(), 1);
    }
}

} // namespace
