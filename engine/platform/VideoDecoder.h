#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace eng {

/// One decoded picture of a video: RGBA, 8 bits per channel, rows top to bottom.
struct VideoFrame {
    int width = 0;             // px
    int height = 0;            // px
    std::vector<uint8_t> rgba; // width * height * 4 bytes
    double time = 0.0;         // s since playback began; keeps growing across loops
};

/// Decodes a video held in memory on a thread of its own with FFmpeg's libraries, scaled to RGBA, a
/// few frames ahead of the player. Only the common web containers (MP4, Matroska, WebM) and codecs
/// (H.264, HEVC, VP8, VP9, AV1, MPEG-4) are opened, and no picture above 4096 px a side: a damaged or
/// unexpected file fails with a reason instead of reaching the rest of the libraries.
class VideoDecoder {
public:
    struct Options {
        int maxWidth = 960;  // px; larger videos are scaled down, keeping their shape
        int maxHeight = 540; // px
        bool loop = true;    // start again at the end
        size_t ahead = 4;    // frames decoded ahead of the player
    };

    VideoDecoder(std::shared_ptr<const std::string> data, Options options);
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    /// The newest frame due at `time` (s since playback began), older due frames dropped; none when no
    /// new frame is due yet. With `wait` (a lockstep run, whose clock is not the wall's) it first waits
    /// until the decoder is past `time`, so that every run shows the same frames. Main thread.
    std::optional<VideoFrame> TakeFrame(double time, bool wait = false);
    /// Why decoding stopped, empty while it runs or after a clean end.
    std::string error() const;
    /// A video that does not loop has shown its last frame, or decoding failed.
    bool finished() const;

    static constexpr int kLargestSide = 4096; // px
    static constexpr std::chrono::seconds kLockstepLimit{5};

private:
    void Run();
    std::string Decode(); // the whole decoding; returns the reason it failed, or empty
    /// Waits for room and queues the frame; false when the decoder is being stopped.
    bool Push(VideoFrame frame);

    std::shared_ptr<const std::string> data_;
    Options options_;
    mutable std::mutex mutex_;
    std::condition_variable room_;    // the player took frames
    std::condition_variable decoded_; // the decoder queued a frame or ended
    std::deque<VideoFrame> frames_;
    std::string error_;
    bool ended_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace eng
