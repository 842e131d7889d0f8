/*
 * Makes small media files for tests and returns their bytes, or an empty string when encoding
 * fails. The video is an MP4 of a light square crossing a dark background from left to right,
 * encoded with FFmpeg frame by frame and muxed into memory. The PNG is one opaque colour, written
 * by the engine to a temporary file and read back.
 */
#include "tests/support/TestMedia.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
}

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "engine/render/Bitmap.h"

namespace testsupport {

std::string MakeTestVideo(int frames, int width, int height, int fps) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!codec) return {};
    AVFormatContext* format = nullptr;
    avformat_alloc_output_context2(&format, nullptr, "mp4", nullptr);
    AVCodecContext* encoder = avcodec_alloc_context3(codec);
    AVStream* stream = format ? avformat_new_stream(format, nullptr) : nullptr;
    std::string out;
    if (!format || !encoder || !stream) return out;
    encoder->width = width;
    encoder->height = height;
    encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is one frame, so the frame index serves as its pts below.
    encoder->time_base = AVRational{1, fps};
    encoder->framerate = AVRational{fps, 1};
    encoder->gop_size = 6;
    encoder->max_b_frames = 0;
    // Such a container keeps the codec's headers in its own header, and the encoder must know this
    // before it is opened.
    if (format->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    // The encoder is opened first because its parameters are copied to the stream; the memory
    // buffer must exist before the header is written.
    bool ok = avcodec_open2(encoder, codec, nullptr) >= 0 && avcodec_parameters_from_context(stream->codecpar, encoder) >= 0 &&
              avio_open_dyn_buf(&format->pb) >= 0;
    stream->time_base = encoder->time_base;
    ok = ok && avformat_write_header(format, nullptr) >= 0;
    frame->format = encoder->pix_fmt;
    frame->width = width;
    frame->height = height;
    ok = ok && av_frame_get_buffer(frame, 0) >= 0;
    auto drain = [&] {
        while (avcodec_receive_packet(encoder, packet) >= 0) {
            // Writing the header may change the stream's time base, so timestamps are converted
            // from the encoder's.
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            av_interleaved_write_frame(format, packet);
        }
    };
    for (int i = 0; ok && i < frames; ++i) {
        // The encoder may still hold the previous picture's buffer; this gives the frame its own
        // copy in that case.
        av_frame_make_writable(frame);
        // At 90x60 with 10 frames the square is 20 wide and `left` runs from 0 to 70; frame 3 has
        // 70 * 3 / 9 = 23. The max avoids dividing by zero for a single frame.
        const int square = height / 3, left = (width - square) * i / std::max(1, frames - 1), top = height / 3;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const bool inside = x >= left && x < left + square && y >= top && y < top + square;
                frame->data[0][y * frame->linesize[0] + x] = inside ? 220 : 40;
            }
        for (int y = 0; y < height / 2; ++y)
            for (int x = 0; x < width / 2; ++x) {
                // Chroma planes have half the width and height in 4:2:0, and 128 is neutral, so
                // the picture is grey.
                frame->data[1][y * frame->linesize[1] + x] = 128;
                frame->data[2][y * frame->linesize[2] + x] = 128;
            }
        frame->pts = i;
        ok = avcodec_send_frame(encoder, frame) >= 0;
        drain();
    }
    if (ok) {
        // A null frame makes the encoder give up the packets it still holds, which must be written
        // before the trailer.
        avcodec_send_frame(encoder, nullptr);
        drain();
        av_write_trailer(format);
    }
    // Closed after a failure too, since the buffer is ours to free; the bytes are kept only if
    // every step worked.
    if (format->pb) {
        uint8_t* bytes = nullptr;
        const int size = avio_close_dyn_buf(format->pb, &bytes);
        format->pb = nullptr;
        if (ok && size > 0) out.assign(reinterpret_cast<const char*>(bytes), size_t(size));
        av_free(bytes);
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&encoder);
    avformat_free_context(format);
    return out;
}

std::string MakeTestPng(int width, int height, unsigned colour) {
    eng::Bitmap image;
    image.width = width;
    image.height = height;
    image.rgba.resize(size_t(width) * height * 4);
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
        // `colour` is 0xRRGGBB: 0xFF8000 gives 255, 128, 0, as each cast keeps the low eight bits.
        image.rgba[i] = uint8_t(colour >> 16);
        image.rgba[i + 1] = uint8_t(colour >> 8);
        image.rgba[i + 2] = uint8_t(colour);
        image.rgba[i + 3] = 255;
    }
    const auto file = std::filesystem::temp_directory_path() / ("flipfall-png-" + std::to_string(::getpid()) + ".png");
    std::string error;
    if (!eng::WritePng(image, file, error)) return {};
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::filesystem::remove(file);
    return bytes.str();
}

} // namespace testsupport
