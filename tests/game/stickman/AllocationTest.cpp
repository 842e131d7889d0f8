#include "tests/game/stickman/StickmanFixture.h"

#include <atomic>
#include <cstdlib>
#include <new>

// Counts the allocations of the program while a test asks for it. The address sanitizer keeps its own
// books of every allocation, so under it the count is not taken.
#if defined(__SANITIZE_ADDRESS__)
#define FLIPFALL_COUNT_ALLOCATIONS 0
#else
#define FLIPFALL_COUNT_ALLOCATIONS 1
#endif

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
} // namespace

#if FLIPFALL_COUNT_ALLOCATIONS
// The replacements pair malloc with free; once inlined, GCC takes the pair for new with free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#endif

namespace stickman_testing {
namespace {

TEST_F(StickmanTest, PerFrameRagdollStepsAllocateNothing) {
    if (!FLIPFALL_COUNT_ALLOCATIONS)
        GTEST_SKIP() << "allocations are not counted under the address sanitizer";
    StaticBox("ground", {0, -0.5f}, {40, 1});
    Figure f = MakeFigure({0, 3});
    f.controller->jointsFrequencyConditions = {{JointsFrequencyState::strong_0_joint, 0.1f, 0.0f}};
    Steps(1);
    Follow(f);
    f.controller->ApplyTorque(2.0f, 1.0f); // the first query sizes the physics world's own scratch
    for (int i = 0; i < 60; ++i) {         // through a landing and a few stiffness changes
        Steps(1);
        f.twin->Limb("rleg1").SetLocalAngle(270.0f + float(i));
        allocations = 0;
        counting = true;
        Follow(f);
        f.controller->ApplyTorque(2.0f, 1.0f);
        counting = false;
        EXPECT_EQ(allocations.load(), 0) << "frame " << i;
    }
}

} // namespace
} // namespace stickman_testing
