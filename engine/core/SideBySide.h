#pragma once

#include <cstddef>
#include <functional>

namespace eng {

/// Runs `work(i)` for every `i` below `count` on a few threads at once, the calling one among them,
/// and returns when every one is done. Made for the independent reads of a level's start (its data
/// files, its figure's clips): each `work(i)` must touch only what is its own, and the results are
/// the same as one after the other. Below `perThread` items a thread is not worth starting. Whatever
/// a `work(i)` throws is thrown again here, after every thread is done.
void RunSideBySide(size_t count, const std::function<void(size_t)>& work, size_t perThread = 8);

} // namespace eng
