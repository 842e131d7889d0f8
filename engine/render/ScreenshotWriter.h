#pragma once

#include "engine/render/Bitmap.h"

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace eng {

/// Writes captured frames to PNG files on a thread of its own, so that encoding never stalls a
/// frame. Each job owns its pixels. Jobs still queued when the writer goes are finished first: a
/// screenshot the player asked for is never dropped.
class ScreenshotWriter {
public:
    /// Called on the writer's thread when a job is done; `error` is empty on success.
    using Done = std::function<void(const std::filesystem::path& file, const std::string& error)>;

    ScreenshotWriter() = default;
    ~ScreenshotWriter();
    ScreenshotWriter(const ScreenshotWriter&) = delete;
    ScreenshotWriter& operator=(const ScreenshotWriter&) = delete;

    void Write(Bitmap image, std::filesystem::path file, Done done = {});
    /// Blocks until every queued job has been written.
    void WaitIdle();
    size_t pending() const;

private:
    struct Job {
        Bitmap image;
        std::filesystem::path file;
        Done done;
    };
    void Run();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Job> jobs_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace eng
