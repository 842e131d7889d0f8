#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/platform/VideoDecoder.h"
#include "engine/platform/WebClient.h"
#include "engine/ui/RawImage.h"

namespace eng {

/// Plays a video from an address into a raw image: the file is fetched with the web client (so with
/// its checks and a size limit), decoded on a thread of its own, and each frame due by real time since
/// Play is shown on the main thread. A video that cannot be fetched or decoded logs an error, calls
/// `errorReceived` and stops.
class VideoPlayer final : public Component {
    FLIPFALL_COMPONENT(VideoPlayer, Component)
public:
    std::string url;                // the video's address
    Ref<RawImage> targetTexture;    // where the frames are shown
    bool isLooping = true;
    int maxBytes = 16 << 20;        // largest video file fetched
    int maxWidth = 960;             // px a frame is scaled down to at most
    int maxHeight = 540;            // px
    std::function<void(const std::string& error)> errorReceived; // code only

    static void Describe(TypeBuilder<VideoPlayer>& t);

    /// Starts (or restarts) the video from its beginning; the file is fetched once per address.
    void Play();
    /// Stops the video; the last frame stays on the image.
    void Stop();
    bool isPlaying() const { return playing_; }
    /// Frames put on the image since the last Play.
    int framesShown() const { return framesShown_; }

    void OnUpdate() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void Fail(const std::string& error);
    void StartDecoding();

    bool playing_ = false;
    int framesShown_ = 0;
    double startedAt_ = 0.0; // s of real time
    std::string fetchedUrl_;
    std::shared_ptr<const std::string> data_;
    std::shared_ptr<WebRequest> request_;
    std::unique_ptr<VideoDecoder> decoder_;
    std::string textureName_;
};

} // namespace eng
