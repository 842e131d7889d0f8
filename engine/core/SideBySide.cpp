#include "engine/core/SideBySide.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace eng {

void RunSideBySide(size_t count, const std::function<void(size_t)>& work, size_t perThread) {
    constexpr size_t kMostThreads = 4; // reading files: more cores than this wait on the same disk
    std::atomic<size_t> next{0};
    // The first thing thrown, on whichever thread, is thrown again here once every thread is back,
    // as if the work had run on the calling thread; the rest of the items are not started.
    std::exception_ptr failure;
    std::mutex failureLock;
    const auto take = [&] {
        try {
            for (size_t i = next++; i < count; i = next++) work(i);
        } catch (...) {
            next = count;
            const std::lock_guard lock(failureLock);
            if (!failure) failure = std::current_exception();
        }
    };
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t helpers = std::min({cores, kMostThreads, count / std::max<size_t>(perThread, 1)});
    std::vector<std::thread> threads;
    for (size_t i = 1; i < helpers; ++i) {
        try {
            threads.emplace_back(take);
        } catch (const std::system_error&) {
            break; // no more threads: the ones there are, and this one, do the rest
        }
    }
    take();
    for (std::thread& t : threads) t.join();
    if (failure) std::rethrow_exception(failure);
}

} // namespace eng
