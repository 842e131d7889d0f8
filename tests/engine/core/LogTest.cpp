#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "engine/core/Log.h"

namespace eng {
namespace {

// The screenshot writer's thread logs while the main thread reads the log for a report: every reader
// gets a whole copy, in order, however the writer's lines fall.
TEST(LogTest, ReadersGetAWholeCopyWhileAnotherThreadWrites) {
    Log::Clear();
    constexpr int kLines = 20000;
    std::atomic<bool> done = false;
    std::thread writer([&] {
        for (int i = 0; i < kLines; ++i) Log::Info("line " + std::to_string(i));
        done = true;
    });
    size_t seen = 0;
    while (!done || seen < size_t(kLines)) {
        const std::vector<LogLine> lines = Log::Lines();
        ASSERT_GE(lines.size(), seen) << "lines went missing";
        seen = lines.size();
        if (!lines.empty()) {
            EXPECT_EQ(lines.back().text, "line " + std::to_string(lines.size() - 1));
        }
        EXPECT_GE(Log::Count("line "), int(lines.size())) << "a later count sees at least as much";
    }
    writer.join();
    EXPECT_EQ(Log::Lines().size(), size_t(kLines));
    Log::Clear();
}

} // namespace
} // namespace eng
