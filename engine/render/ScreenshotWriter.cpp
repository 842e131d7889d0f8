/*
 * Queues images and writes them as PNG on one background thread, which the first Write starts. The
 * mutex guards the queue and both flags; wake_ tells the thread of new work or of stopping, and
 * idle_ tells waiters that the queue has drained.
 */
#include "engine/render/ScreenshotWriter.h"

namespace eng {

ScreenshotWriter::~ScreenshotWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void ScreenshotWriter::Write(Bitmap image, std::filesystem::path file, Done done) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back({std::move(image), std::move(file), std::move(done)});
        if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    }
    wake_.notify_one();
}

void ScreenshotWriter::WaitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

size_t ScreenshotWriter::pending() const {
    std::lock_guard lock(mutex_);
    return jobs_.size() + (busy_ ? 1 : 0);
}

void ScreenshotWriter::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return; // stopping, and nothing left to write
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        // Set before unlocking, so that WaitIdle and pending still count the job that has left the
        // queue.
        busy_ = true;
        // Encoding and the callback run unlocked, so Write can queue more meanwhile.
        lock.unlock();
        std::string error;
        WritePng(job.image, job.file, error);
        if (job.done) job.done(job.file, error);
        lock.lock();
        busy_ = false;
        if (jobs_.empty()) idle_.notify_all();
    }
}

} // namespace eng
