#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/platform/VideoDecoder.h"
#include "tests/support/TestMedia.h"

namespace eng {
namespace {

/// Asks for each frame of a 12-frames-a-second video at its own time, giving the decoder up to 2 s
/// of wall time for it, until `until` s of video time or the video's end.
std::vector<VideoFrame> Play(VideoDecoder& decoder, double until) {
    std::vector<VideoFrame> shown;
    for (int k = 0; k / 12.0 <= until; ++k) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        std::optional<VideoFrame> frame;
        while (!(frame = decoder.TakeFrame(k / 12.0 + 1e-6)) && !decoder.finished() &&
               std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!frame) break;
        shown.push_back(std::move(*frame));
    }
    return shown;
}

TEST(VideoDecoderTest, FramesComeInOrderScaledAndLoop) {
    const std::string video = testsupport::MakeTestVideo(12, 320, 180, 12); // 1 s
    ASSERT_FALSE(video.empty()) << "no MPEG-4 encoder to make the test video";
    VideoDecoder::Options options;
    options.maxWidth = 160;
    options.maxHeight = 160;
    VideoDecoder decoder(std::make_shared<const std::string>(video), options);
    const std::vector<VideoFrame> shown = Play(decoder, 2.5);
    EXPECT_EQ(decoder.error(), "");
    ASSERT_GE(shown.size(), 20u); // more than one pass of 12 frames
    EXPECT_GT(shown.back().time, 2.0);
    for (size_t i = 1; i < shown.size(); ++i) EXPECT_GT(shown[i].time, shown[i - 1].time);
    EXPECT_EQ(shown[0].width, 160);
    EXPECT_EQ(shown[0].height, 90);
    EXPECT_EQ(shown[0].rgba.size(), size_t(160 * 90 * 4));
    // The light square moves right: the first frame is light at the left, dark at the right.
    auto luma = [](const VideoFrame& f, int x, int y) { return f.rgba[(size_t(y) * f.width + x) * 4 + 1]; };
    EXPECT_GT(luma(shown[0], 10, 45), 150);
    EXPECT_LT(luma(shown[0], 150, 45), 100);
}

TEST(VideoDecoderTest, AVideoThatDoesNotLoopEnds) {
    VideoDecoder::Options once;
    once.loop = false;
    VideoDecoder decoder(std::make_shared<const std::string>(testsupport::MakeTestVideo(6, 64, 64, 12)), once);
    const auto shown = Play(decoder, 10.0);
    EXPECT_TRUE(decoder.finished());
    EXPECT_EQ(decoder.error(), "");
    EXPECT_EQ(shown.size(), 6u);
}

TEST(VideoDecoderTest, DamagedOrUnexpectedFilesFailWithAReason) {
    std::string truncated = testsupport::MakeTestVideo(12, 160, 90, 12);
    truncated.resize(truncated.size() / 3);
    std::string scrambled = testsupport::MakeTestVideo(12, 160, 90, 12);
    for (size_t i = 40; i < scrambled.size(); i += 7) scrambled[i] = char(scrambled[i] ^ 0x5A);
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"text", "this is not a video at all"},
        {"a picture", testsupport::MakeTestPng(16, 16, 0xff0000)},
        {"cut short", truncated},
        {"scrambled", scrambled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VideoDecoder decoder(std::make_shared<const std::string>(c.bytes), {});
        Play(decoder, 3.0);
        EXPECT_TRUE(decoder.finished());
        EXPECT_FALSE(decoder.error().empty());
    }
}

} // namespace
} // namespace eng
