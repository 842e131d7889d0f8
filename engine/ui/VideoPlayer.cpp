/*
 * Fetches a video file, decodes it and puts the due frame on a raw image, one step per update.
 * Play either reuses the bytes already held or starts a request; OnUpdate waits for that request,
 * hands the body to StartDecoding and from then on takes frames by the real time passed since
 * startedAt_. Fetch and decode errors both go through Fail, which stops playback. The texture name
 * is made once and outlives Stop, until OnDestroy.
 */
#include "engine/ui/VideoPlayer.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/RenderSystem.h"

namespace eng {

FLIPFALL_REGISTER_COMPONENT(VideoPlayer);

void VideoPlayer::Describe(TypeBuilder<VideoPlayer>& t) {
    t.Field("url", &VideoPlayer::url)
        .Field("targetTexture", &VideoPlayer::targetTexture)
        .Field("isLooping", &VideoPlayer::isLooping)
        .Field("maxBytes", &VideoPlayer::maxBytes)
        .Field("maxWidth", &VideoPlayer::maxWidth)
        .Field("maxHeight", &VideoPlayer::maxHeight)
        .Operation("Play", &VideoPlayer::Play)
        .Operation("Stop", &VideoPlayer::Stop);
}

void VideoPlayer::Play() {
    decoder_.reset();
    framesShown_ = 0;
    playing_ = true;
    startedAt_ = engine().time().realtime();
    // Replaying the same address skips the fetch; after a failed fetch data_ is still null, so the
    // same address is requested again.
    if (data_ && fetchedUrl_ == url) {
        StartDecoding();
        return;
    }
    data_.reset();
    fetchedUrl_ = url;
    WebRequestOptions options;
    // Clamped to 1 because a negative int cast to size_t would become a huge limit.
    options.maxBytes = size_t(std::max(maxBytes, 1));
    request_ = WebClient::Of(engine()).Get(url, options);
}

void VideoPlayer::Stop() {
    playing_ = false;
    request_.reset();
    decoder_.reset();
}

void VideoPlayer::StartDecoding() {
    VideoDecoder::Options options;
    options.loop = isLooping;
    options.maxWidth = maxWidth;
    options.maxHeight = maxHeight;
    decoder_ = std::make_unique<VideoDecoder>(data_, options);
    // The clock restarts here so that time spent fetching is not counted as playing time.
    startedAt_ = engine().time().realtime();
}

void VideoPlayer::Fail(const std::string& error) {
    Log::Error("[VideoPlayer] " + url + ": " + error);
    // Stops before the callback, so a handler that calls Play is not undone.
    Stop();
    if (errorReceived) errorReceived(error);
}

void VideoPlayer::OnUpdate() {
    if (!playing_) return;
    if (request_) {
        if (!request_->isDone()) return;
        WebResponse response = request_->response();
        request_.reset();
        if (!response.ok) {
            Fail("the video could not be fetched: " + response.error);
            return;
        }
        data_ = std::make_shared<const std::string>(std::move(response.body));
        StartDecoding();
    }
    if (!decoder_) return;
    const bool lockstep = engine().mainThread().lockstep();
    if (std::optional<VideoFrame> frame = decoder_->TakeFrame(engine().time().realtime() - startedAt_, lockstep)) {
        if (textureName_.empty()) {
            static int serial = 0;
            textureName_ = "video/" + std::to_string(++serial);
        }
        Bitmap picture;
        picture.width = frame->width;
        picture.height = frame->height;
        picture.rgba = std::move(frame->rgba);
        RenderSystem::Of(engine()).CreateTexture(textureName_, picture);
        if (RawImage* image = targetTexture.Get()) image->texture = textureName_;
        ++framesShown_;
    }
    // The text is copied because Fail destroys the decoder before passing it on.
    if (const std::string error = decoder_->error(); !error.empty()) Fail(error);
    else if (decoder_->finished()) playing_ = false;
}

void VideoPlayer::OnDisable() { Stop(); }

void VideoPlayer::OnDestroy() {
    Stop();
    if (!textureName_.empty())
        if (auto* render = engine().GetSystem<RenderSystem>()) render->DestroyTexture(textureName_);
}

} // namespace eng
