/*
 * Decodes a video held in memory into RGBA frames on a background thread and hands them out by
 * time. The constructor starts Run, which calls Decode; Decode reads packets, decodes and scales
 * them, and passes each picture to Push. Push and TakeFrame meet at the queue frames_, guarded by
 * mutex_: Push waits on room_ while the queue is full, and TakeFrame can wait on decoded_ for
 * pictures. FFmpeg is reached through a table of function pointers whose error must be checked
 * before the first call. The destructor sets stopping_, wakes the thread and joins it.
 */
#include "engine/platform/VideoDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
#include <libswscale/version.h>
}

#include <algorithm>
#include <cstring>

#include "engine/platform/SharedLibrary.h"

namespace eng {
namespace {

// Demuxer names, as FFmpeg matches them when it opens the input; a file that needs another demuxer
// fails in avformat_open_input.
constexpr const char* kContainers = "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm";
// Compared with the decoder's own name in avcodec_open2, which fails for a decoder outside the
// list.
constexpr const char* kCodecs = "h264,hevc,vp8,vp9,av1,mpeg4";
constexpr int kIoBuffer = 1 << 15; // bytes

/// FFmpeg's functions, found in its libraries the first time a video is decoded: linked at start,
/// those libraries and the hundred they need would make up most of the game's memory in every run.
struct Ffmpeg {
    // Each pointer takes its type from the FFmpeg header, so a changed signature shows up when
    // compiling. The leading :: names the global function, not the member being declared.
    decltype(&::av_strerror) av_strerror = nullptr;
    decltype(&::av_malloc) av_malloc = nullptr;
    decltype(&::av_freep) av_freep = nullptr;
    decltype(&::av_dict_set) av_dict_set = nullptr;
    decltype(&::av_dict_free) av_dict_free = nullptr;
    decltype(&::av_frame_alloc) av_frame_alloc = nullptr;
    decltype(&::av_frame_free) av_frame_free = nullptr;
    decltype(&::av_frame_unref) av_frame_unref = nullptr;
    decltype(&::av_packet_alloc) av_packet_alloc = nullptr;
    decltype(&::av_packet_free) av_packet_free = nullptr;
    decltype(&::av_packet_unref) av_packet_unref = nullptr;
    decltype(&::avcodec_find_decoder) avcodec_find_decoder = nullptr;
    decltype(&::avcodec_get_name) avcodec_get_name = nullptr;
    decltype(&::avcodec_alloc_context3) avcodec_alloc_context3 = nullptr;
    decltype(&::avcodec_parameters_to_context) avcodec_parameters_to_context = nullptr;
    decltype(&::avcodec_open2) avcodec_open2 = nullptr;
    decltype(&::avcodec_free_context) avcodec_free_context = nullptr;
    decltype(&::avcodec_send_packet) avcodec_send_packet = nullptr;
    decltype(&::avcodec_receive_frame) avcodec_receive_frame = nullptr;
    decltype(&::avcodec_flush_buffers) avcodec_flush_buffers = nullptr;
    decltype(&::avio_alloc_context) avio_alloc_context = nullptr;
    decltype(&::avio_context_free) avio_context_free = nullptr;
    decltype(&::avformat_alloc_context) avformat_alloc_context = nullptr;
    decltype(&::avformat_open_input) avformat_open_input = nullptr;
    decltype(&::avformat_find_stream_info) avformat_find_stream_info = nullptr;
    decltype(&::av_find_best_stream) av_find_best_stream = nullptr;
    decltype(&::av_read_frame) av_read_frame = nullptr;
    decltype(&::av_seek_frame) av_seek_frame = nullptr;
    decltype(&::avformat_close_input) avformat_close_input = nullptr;
    decltype(&::sws_getCachedContext) sws_getCachedContext = nullptr;
    decltype(&::sws_scale) sws_scale = nullptr;
    decltype(&::sws_freeContext) sws_freeContext = nullptr;
    std::string error; // why the libraries cannot be used; empty when they can

    // The local static is filled once, even when several decoder threads arrive together. A failed
    // load is kept too: later calls return the same error without trying again.
    static const Ffmpeg& Get() {
        static const Ffmpeg ffmpeg = Load();
        return ffmpeg;
    }

private:
    // The major version in each file name comes from the headers compiled against, because this
    // code reads and writes FFmpeg's structs directly and their layout may change between major
    // versions. SharedLibrary does not close its handle, so the pointers stay valid after these
    // four locals are gone.
    static Ffmpeg Load() {
        SharedLibrary util("libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR));
        SharedLibrary codec("libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR));
        SharedLibrary format("libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR));
        SharedLibrary scale("libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR));
        Ffmpeg f;
        // The chain stops at the first function that is missing, leaving it and those after it
        // null. When a library did not open, Bind fails without touching the reason that dlopen
        // gave.
        const bool found = util.Bind("av_strerror", f.av_strerror) &&
                    util.Bind("av_malloc", f.av_malloc) &&
                    util.Bind("av_freep", f.av_freep) &&
                    util.Bind("av_dict_set", f.av_dict_set) &&
                    util.Bind("av_dict_free", f.av_dict_free) &&
                    util.Bind("av_frame_alloc", f.av_frame_alloc) &&
                    util.Bind("av_frame_free", f.av_frame_free) &&
                    util.Bind("av_frame_unref", f.av_frame_unref) &&
                    codec.Bind("av_packet_alloc", f.av_packet_alloc) &&
                    codec.Bind("av_packet_free", f.av_packet_free) &&
                    codec.Bind("av_packet_unref", f.av_packet_unref) &&
                    codec.Bind("avcodec_find_decoder", f.avcodec_find_decoder) &&
                    codec.Bind("avcodec_get_name", f.avcodec_get_name) &&
                    codec.Bind("avcodec_alloc_context3", f.avcodec_alloc_context3) &&
                    codec.Bind("avcodec_parameters_to_context", f.avcodec_parameters_to_context) &&
                    codec.Bind("avcodec_open2", f.avcodec_open2) &&
                    codec.Bind("avcodec_free_context", f.avcodec_free_context) &&
                    codec.Bind("avcodec_send_packet", f.avcodec_send_packet) &&
                    codec.Bind("avcodec_receive_frame", f.avcodec_receive_frame) &&
                    codec.Bind("avcodec_flush_buffers", f.avcodec_flush_buffers) &&
                    format.Bind("avio_alloc_context", f.avio_alloc_context) &&
                    format.Bind("avio_context_free", f.avio_context_free) &&
                    format.Bind("avformat_alloc_context", f.avformat_alloc_context) &&
                    format.Bind("avformat_open_input", f.avformat_open_input) &&
                    format.Bind("avformat_find_stream_info", f.avformat_find_stream_info) &&
                    format.Bind("av_find_best_stream", f.av_find_best_stream) &&
                    format.Bind("av_read_frame", f.av_read_frame) &&
                    format.Bind("av_seek_frame", f.av_seek_frame) &&
                    format.Bind("avformat_close_input", f.avformat_close_input) &&
                    scale.Bind("sws_getCachedContext", f.sws_getCachedContext) &&
                    scale.Bind("sws_scale", f.sws_scale) &&
                    scale.Bind("sws_freeContext", f.sws_freeContext);
        // The libraries are searched in the order they were bound, so the first one with an error
        // is the one that broke the chain.
        if (!found)
            for (const SharedLibrary* lib : {&util, &codec, &format, &scale})
                if (!lib->error().empty()) {
                    f.error = "the video libraries could not be loaded: " + lib->error();
                    break;
                }
        return f;
    }
};

std::string AvError(const Ffmpeg& ff, int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    ff.av_strerror(code, text, sizeof text);
    return text;
}

/// Reading and seeking in the bytes of the video for FFmpeg.
struct MemoryReader {
    // Not owned: the decoder's data_ keeps the bytes alive while FFmpeg reads them.
    const std::string* data;
    // Stays between 0 and the size, since Read stops at the end and Seek refuses anything outside.
    int64_t position = 0;

    // Copies at most what is left and reports the end as AVERROR_EOF, not as 0 bytes. A video of
    // 100000 bytes read 32768 at a time gives three full reads, then 1696 bytes, then the end.
    static int Read(void* opaque, uint8_t* buffer, int size) {
        auto& r = *static_cast<MemoryReader*>(opaque);
        const int64_t left = int64_t(r.data->size()) - r.position;
        if (left <= 0) return AVERROR_EOF;
        const int n = int(std::min<int64_t>(left, size));
        std::memcpy(buffer, r.data->data() + r.position, size_t(n));
        r.position += n;
        return n;
    }
    // Answers AVSEEK_SIZE with the total size and does not move. With 1000 bytes and position 200,
    // SEEK_CUR by 50 goes to 250 and SEEK_END by -100 to 900; SEEK_END by 1 is refused and the
    // position stays at 200. A target equal to the size is allowed, and the next Read reports the
    // end.
    static int64_t Seek(void* opaque, int64_t offset, int whence) {
        auto& r = *static_cast<MemoryReader*>(opaque);
        const int64_t size = int64_t(r.data->size());
        if (whence & AVSEEK_SIZE) return size;
        int64_t target = offset;
        switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET: break;
        case SEEK_CUR: target = r.position + offset; break;
        case SEEK_END: target = size + offset; break;
        default: return -1;
        }
        if (target < 0 || target > size) return -1;
        r.position = target;
        return target;
    }
};

/// Everything FFmpeg hands out for one decoding, freed in reverse order.
struct Session {
    const Ffmpeg& ff;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* scaler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;

    // Runs on each return from Decode, so any pointer may still be null. The format is closed
    // before io, which it reads through; with custom I/O, closing it leaves io to us. The buffer
    // is freed through io->buffer because FFmpeg may have replaced the one first given.
    ~Session() {
        ff.av_frame_free(&frame);
        ff.av_packet_free(&packet);
        ff.sws_freeContext(scaler);
        ff.avcodec_free_context(&codec);
        ff.avformat_close_input(&format);
        if (io) ff.av_freep(&io->buffer);
        ff.avio_context_free(&io);
    }
};

} // namespace

VideoDecoder::VideoDecoder(std::shared_ptr<const std::string> data, Options options)
    : data_(std::move(data)), options_(options) {
    // Started in the body, when the members that Run uses have been initialised.
    thread_ = std::thread([this] { Run(); });
}

VideoDecoder::~VideoDecoder() {
    {
        // Set under the lock, so that Push cannot check the flag, miss the change and then sleep
        // through the notification.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    room_.notify_all();
    // The thread uses this object's members, so it must have ended before they are destroyed.
    if (thread_.joinable()) thread_.join();
}

std::optional<VideoFrame> VideoDecoder::TakeFrame(double time, bool wait) {
    std::optional<VideoFrame> due;
    {
        std::unique_lock lock(mutex_);
        // Waits until the answer for `time` is settled: a later frame is queued, or decoding has
        // ended. A full queue also ends the wait, since the decoder can add nothing until a frame
        // is taken. After kLockstepLimit the call goes on with what is there.
        if (wait)
            decoded_.wait_for(lock, kLockstepLimit, [&] {
                return ended_ || (!frames_.empty() && frames_.back().time > time) || frames_.size() >= options_.ahead;
            });
        // Frames overtaken by a later due one are dropped. With 0.00, 0.04, 0.08 and 0.12 queued
        // and a time of 0.09, the caller gets 0.08 and 0.12 stays. An empty result means that no
        // new picture is due.
        while (!frames_.empty() && frames_.front().time <= time) {
            due = std::move(frames_.front());
            frames_.pop_front();
        }
    }
    if (due) room_.notify_all();
    return due;
}

std::string VideoDecoder::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

// Also true after a failure, once the queued frames are taken; error() tells the two apart.
bool VideoDecoder::finished() const {
    std::lock_guard lock(mutex_);
    return ended_ && frames_.empty();
}

// Holds the decoder back so that at most options_.ahead frames are in memory. False means the
// decoder is being destroyed and Decode must return.
bool VideoDecoder::Push(VideoFrame frame) {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] { return stopping_ || frames_.size() < options_.ahead; });
    if (stopping_) return false;
    frames_.push_back(std::move(frame));
    lock.unlock();
    decoded_.notify_all();
    return true;
}

void VideoDecoder::Run() {
    // Called without the lock, because Decode and Push take mutex_ themselves.
    std::string problem = Decode();
    {
        std::lock_guard lock(mutex_);
        // Set together with ended_ under one lock, so whoever sees the end also finds its reason.
        error_ = std::move(problem);
        ended_ = true;
    }
    decoded_.notify_all();
}

// Returns the reason for a failure, or an empty string when the video ended or the decoder was
// stopped.
std::string VideoDecoder::Decode() {
    if (!data_ || data_->empty()) return "the video is empty";
    const Ffmpeg& ff = Ffmpeg::Get();
    if (!ff.error.empty()) return ff.error;
    // Declared before the session so that it is destroyed after it: io holds a pointer to this
    // reader.
    MemoryReader reader{data_.get()};
    Session s{ff};
    auto* buffer = static_cast<uint8_t*>(ff.av_malloc(kIoBuffer));
    s.io = ff.avio_alloc_context(buffer, kIoBuffer, 0, &reader, &MemoryReader::Read, nullptr, &MemoryReader::Seek);
    s.format = ff.avformat_alloc_context();
    if (!s.io || !s.format) return "out of memory";
    s.format->pb = s.io;
    s.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVDictionary* formatOptions = nullptr;
    ff.av_dict_set(&formatOptions, "format_whitelist", kContainers, 0);
    // No address is given, as the bytes come through pb. On failure FFmpeg frees the format
    // context and sets s.format to null, which the session's destructor accepts.
    int rc = ff.avformat_open_input(&s.format, nullptr, nullptr, &formatOptions);
    // FFmpeg leaves the options it did not use in the dictionary, so it is freed whether or not
    // the open worked.
    ff.av_dict_free(&formatOptions);
    if (rc < 0) return "the video could not be opened: " + AvError(ff, rc);
    if ((rc = ff.avformat_find_stream_info(s.format, nullptr)) < 0) return "the video could not be read: " + AvError(ff, rc);
    const int streamIndex = ff.av_find_best_stream(s.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (streamIndex < 0) return "the file holds no video";
    AVStream* stream = s.format->streams[streamIndex];
    const AVCodecParameters* par = stream->codecpar;
    if (par->width <= 0 || par->height <= 0 || par->width > kLargestSide || par->height > kLargestSide)
        return "the video's size " + std::to_string(par->width) + "x" + std::to_string(par->height) + " is not supported";
    const AVCodec* decoder = ff.avcodec_find_decoder(par->codec_id);
    if (!decoder) return std::string("the video's codec is not supported: ") + ff.avcodec_get_name(par->codec_id);
    s.codec = ff.avcodec_alloc_context3(decoder);
    if (!s.codec || ff.avcodec_parameters_to_context(s.codec, par) < 0) return "the video's codec could not be set up";
    // The codec adds no worker threads; decoding stays on thread_.
    s.codec->thread_count = 1;
    AVDictionary* codecOptions = nullptr;
    ff.av_dict_set(&codecOptions, "codec_whitelist", kCodecs, 0);
    rc = ff.avcodec_open2(s.codec, decoder, &codecOptions);
    ff.av_dict_free(&codecOptions);
    if (rc < 0) return std::string("the video's codec is not supported: ") + ff.avcodec_get_name(par->codec_id);

    // The picture fits the largest size allowed, keeping its shape; even sides suit the scaler.
    const double fit = std::min({1.0, double(options_.maxWidth) / par->width, double(options_.maxHeight) / par->height});
    // The factor never exceeds 1, so small videos are not enlarged. A 1000x602 video limited to
    // 500x500 gets the factor 0.5, giving 500x301, and clearing the lowest bit makes that 500x300.
    const int width = std::max(2, int(par->width * fit) & ~1);
    const int height = std::max(2, int(par->height * fit) & ~1);
    s.packet = ff.av_packet_alloc();
    s.frame = ff.av_frame_alloc();
    if (!s.packet || !s.frame) return "out of memory";

    const double timeBase = av_q2d(stream->time_base);
    // Without a known rate, 25 frames per second gives a frame length of 0.04 s. It is used where
    // timestamps are missing or do not advance, and as the gap between passes.
    const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : AVRational{25, 1};
    const double frameLength = 1.0 / av_q2d(rate);
    // Subtracted from each timestamp, so that a stream whose clock starts elsewhere still begins
    // at 0.
    const int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    double passStart = 0.0;  // s at which the current pass began
    double lastTime = -1.0;  // s of the last frame within the pass
    int framesThisPass = 0;

    // Scales the decoded frame and queues it. True means carry on, also when the frame was
    // skipped; false means stop.
    auto emit = [&]() -> bool {
        if (s.frame->width != par->width || s.frame->height != par->height) return true; // a broken frame
        // Reuses the scaler while the parameters stay the same and replaces it when they change,
        // such as the pixel format, so the result must be stored back.
        s.scaler = ff.sws_getCachedContext(s.scaler, s.frame->width, s.frame->height, AVPixelFormat(s.frame->format), width,
                                        height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!s.scaler) return true;
        VideoFrame out;
        out.width = width;
        out.height = height;
        out.rgba.resize(size_t(width) * height * 4);
        // RGBA is packed into one plane, with rows of width * 4 bytes and no padding.
        uint8_t* planes[4] = {out.rgba.data(), nullptr, nullptr, nullptr};
        int strides[4] = {width * 4, 0, 0, 0};
        ff.sws_scale(s.scaler, s.frame->data, s.frame->linesize, 0, s.frame->height, planes, strides);
        const int64_t pts = s.frame->best_effort_timestamp;
        // With a time base of 1/90000 and a start of 900, a timestamp of 4500 becomes 3600 / 90000
        // = 0.04 s.
        double t = pts == AV_NOPTS_VALUE ? lastTime + frameLength : double(pts - start) * timeBase;
        // Keeps t rising within a pass; TakeFrame stops at the first frame that is not yet due and
        // so needs the queue in time order.
        if (t <= lastTime) t = lastTime + frameLength;
        lastTime = t;
        ++framesThisPass;
        out.time = passStart + std::max(0.0, t);
        return Push(std::move(out));
    };
    // One packet may yield no picture or several, so this takes pictures until the decoder has no
    // more to give.
    auto receive = [&]() -> bool {
        while (ff.avcodec_receive_frame(s.codec, s.frame) >= 0) {
            const bool goOn = emit();
            ff.av_frame_unref(s.frame);
            if (!goOn) return false;
        }
        return true;
    };

    for (;;) {
        {
            // Push notices stopping_ as well, but packets that yield no picture never get there.
            std::lock_guard lock(mutex_);
            if (stopping_) return "";
        }
        rc = ff.av_read_frame(s.format, s.packet);
        if (rc < 0) {
            // The end: drain the decoder, then start again from the top or stop.
            ff.avcodec_send_packet(s.codec, nullptr);
            if (!receive()) return "";
            // Without this check, a looping video with no usable picture would be read over and
            // over.
            if (framesThisPass == 0) return "the video holds no picture that could be decoded";
            if (!options_.loop) return "";
            // Times keep rising across passes: at 25 frames per second, a last frame at 1.96 s
            // starts the next pass at 2.00 s.
            passStart += lastTime + frameLength;
            lastTime = -1.0;
            framesThisPass = 0;
            if (ff.av_seek_frame(s.format, streamIndex, start, AVSEEK_FLAG_BACKWARD) < 0)
                return "the video could not be played again from its start";
            // A drained decoder accepts no packets until it is flushed.
            ff.avcodec_flush_buffers(s.codec);
            continue;
        }
        if (s.packet->stream_index == streamIndex) {
            rc = ff.avcodec_send_packet(s.codec, s.packet);
            // Invalid data costs only the damaged packet, and decoding goes on with the next.
            if (rc < 0 && rc != AVERROR(EAGAIN) && rc != AVERROR_INVALIDDATA) {
                ff.av_packet_unref(s.packet);
                return "the video could not be decoded: " + AvError(ff, rc);
            }
        }
        // Packets of other streams, such as sound, are released here too, before the next read
        // fills the packet again.
        ff.av_packet_unref(s.packet);
        if (!receive()) return "";
    }
}

} // namespace eng
