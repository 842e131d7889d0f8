/*
 * Reads and writes RIFF/WAVE sound as integer PCM. ReadWavLayout walks the chunks through a read
 * callback, so one parser serves both the memory given to DecodeWav and the stream held by
 * WavFile. It yields only the layout; the samples are fetched from its data offset afterwards and
 * brought to 16 bits by WidenSamples. In the other direction PcmFromFloats builds a sound,
 * EncodeWav turns it into bytes and WriteWavFile puts them on disk. Reading and file failures come
 * back as an empty result or false, with the reason in the error string.
 */
#include "engine/audio/Wav.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

namespace eng {

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;

// Assembles the value low byte first whatever the host's byte order, and without needing p to be
// aligned: the bytes 44 AC give 0xAC44, which is 44100.
uint16_t U16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
// Each byte is widened to uint32_t before its shift; shifted as a plain int, the top byte could
// run into the sign bit.
uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
// Compares exactly four bytes without a terminator, so a three-letter tag needs its trailing
// space, as in "fmt ".
bool Tag(const uint8_t* p, const char* tag) {
    return std::memcmp(p, tag, 4) == 0;
}

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
// Low half first, so 0x12345678 is stored as 78 56 34 12.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
void PutTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(tag[i]));
}

struct Format {
    uint16_t tag = 0;
    int channels = 0;
    uint32_t sampleRate = 0;
    int blockAlign = 0;
    int bitsPerSample = 0;
};

/// Reads a fmt chunk's body; false with `error` set when it describes something we cannot play.
bool ReadFormat(const uint8_t* p, uint32_t size, Format& f, std::string& error) {
    // The caller's buffer is zero-filled and may hold fewer bytes than its 40, so the declared
    // size decides which fields really came from the file.
    if (size < 16) {
        error = "the fmt chunk is too short (" + std::to_string(size) + " bytes, needs 16)";
        return false;
    }
    // The byte rate at offset 8 is passed over, since nothing here depends on it.
    f.tag = U16(p);
    f.channels = U16(p + 2);
    f.sampleRate = U32(p + 4);
    f.blockAlign = U16(p + 12);
    f.bitsPerSample = U16(p + 14);
    if (f.tag == kFormatExtensible) {
        // The real format sits in the first two bytes of the sub-format GUID.
        if (size < 40) {
            error = "the extensible fmt chunk is too short (" + std::to_string(size) + " bytes, needs 40)";
            return false;
        }
        f.tag = U16(p + 24);
    }
    // Tested after the extensible case has replaced the tag, so extensible files that hold plain
    // PCM pass too.
    if (f.tag != kFormatPcm) {
        error = "unsupported sample format " + std::to_string(f.tag) + " (only integer PCM is read)";
        return false;
    }
    if (f.channels != 1 && f.channels != 2) {
        error = "unsupported channel count " + std::to_string(f.channels) + " (mono or stereo only)";
        return false;
    }
    if (f.bitsPerSample != 8 && f.bitsPerSample != 16) {
        error = "unsupported sample size of " + std::to_string(f.bitsPerSample) + " bits (8 or 16 only)";
        return false;
    }
    // Beyond this no mixer resamples sensibly; a larger value is a damaged header.
    if (f.sampleRate == 0 || f.sampleRate > 768000) {
        error = "invalid sample rate " + std::to_string(f.sampleRate) + " Hz";
        return false;
    }
    // Stereo at 16 bits must give 2 * 16 / 8 = 4. The frame count is computed from blockAlign but
    // WavFile::Read seeks by channels and bits, so the two must agree. The check also rules out a
    // zero divisor.
    if (f.blockAlign != f.channels * f.bitsPerSample / 8) {
        error = "inconsistent frame size " + std::to_string(f.blockAlign) + " bytes for " +
                std::to_string(f.channels) + " channel(s) of " + std::to_string(f.bitsPerSample) + " bits";
        return false;
    }
    return true;
}

} // namespace

std::optional<WavLayout> ReadWavLayout(uint64_t fileSize,
                                       const std::function<bool(uint64_t, size_t, uint8_t*)>& read,
                                       std::string& error) {
    uint8_t header[12];
    // Besides covering the header read, this keeps the unsigned subtraction in the chunk loop from
    // wrapping around.
    if (fileSize < 12) {
        error = "not a WAV file (" + std::to_string(fileSize) + " bytes, shorter than a RIFF header)";
        return std::nullopt;
    }
    if (!read(0, 12, header)) {
        error = "read error";
        return std::nullopt;
    }
    if (!Tag(header, "RIFF") || !Tag(header + 8, "WAVE")) {
        error = "not a WAV file (no RIFF/WAVE header)";
        return std::nullopt;
    }
    // Writers disagree about the RIFF size; the chunks themselves are trusted, bounded by the file.
    uint64_t p = 12;
    std::optional<Format> format;
    std::optional<uint64_t> data;
    uint32_t dataSize = 0;
    // A chunk header takes 8 bytes, so a shorter leftover ends the walk. p never passes fileSize,
    // because the loop breaks before it could.
    while (fileSize - p >= 8) {
        uint8_t chunk[8];
        if (!read(p, 8, chunk)) {
            error = "read error";
            return std::nullopt;
        }
        const uint32_t size = U32(chunk + 4);
        const uint64_t body = p + 8;
        const uint64_t remaining = fileSize - body;
        const bool isFormat = Tag(chunk, "fmt ");
        const bool isData = Tag(chunk, "data");
        // Measured against what remains after the chunk header. A cut-off fmt or data chunk is an
        // error rather than being shortened.
        if (size > remaining) {
            if (isFormat || isData) {
                error = std::string("truncated file: the ") + (isData ? "data" : "fmt") + " chunk declares " +
                        std::to_string(size) + " bytes but only " + std::to_string(remaining) + " remain";
                return std::nullopt;
            }
            break; // a damaged trailing chunk (metadata) after what we need
        }
        if (isFormat) {
            if (format) {
                error = "more than one fmt chunk";
                return std::nullopt;
            }
            // The format reads at most the 40 bytes of an extensible fmt chunk.
            uint8_t fmt[40] = {};
            if (!read(body, std::min<size_t>(size, sizeof fmt), fmt)) {
                error = "read error";
                return std::nullopt;
            }
            Format f;
            // ReadFormat gets the declared size, not the number of bytes read, so its length
            // checks judge the chunk itself.
            if (!ReadFormat(fmt, size, f, error)) return std::nullopt;
            format = f;
        } else if (isData && !data) {
            // Only the first data chunk counts; later ones are stepped over. It may come before
            // the fmt chunk, as both are checked after the loop.
            data = body;
            dataSize = size;
        }
        // Chunks are padded to an even size; a missing final pad byte is harmless.
        const uint64_t advance = uint64_t(size) + (size & 1u);
        // A 5-byte chunk advances by 6. When that reaches the end of the file nothing can follow,
        // and p must not move beyond it.
        if (advance >= remaining) break;
        p = body + advance;
    }
    if (!format) {
        error = "no fmt chunk before the end of the file";
        return std::nullopt;
    }
    if (!data) {
        error = "no data chunk (truncated file?)";
        return std::nullopt;
    }
    // Only whole frames count: 10 data bytes at 4 bytes per frame make 2 frames, and the last 2
    // bytes are ignored.
    const size_t frames = dataSize / size_t(format->blockAlign);
    if (frames == 0) {
        error = "the data chunk holds no samples";
        return std::nullopt;
    }
    WavLayout layout;
    layout.channels = format->channels;
    layout.sampleRate = int(format->sampleRate);
    layout.bitsPerSample = format->bitsPerSample;
    layout.dataOffset = *data;
    layout.frames = frames;
    return layout;
}

namespace {

/// `count` samples of a file's data as 16-bit values.
void WidenSamples(const uint8_t* data, size_t count, int bitsPerSample, int16_t* out) {
    // `count` is in samples, not frames, so stereo callers pass twice the frame count. In the
    // 8-bit case 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
    if (bitsPerSample == 16) {
        for (size_t i = 0; i < count; ++i)
            out[i] = int16_t(U16(data + 2 * i));
    } else {
        // 8-bit WAV samples are unsigned around 128.
        for (size_t i = 0; i < count; ++i)
            out[i] = int16_t((int(data[i]) - 128) * 256);
    }
}

} // namespace

std::optional<PcmSound> DecodeWav(std::span<const uint8_t> file, std::string& error) {
    const auto layout = ReadWavLayout(
        file.size(),
        [&](uint64_t offset, size_t bytes, uint8_t* into) {
            if (offset + bytes > file.size()) return false;
            std::memcpy(into, file.data() + offset, bytes);
            return true;
        },
        error);
    if (!layout) return std::nullopt;
    PcmSound sound;
    sound.channels = layout->channels;
    sound.sampleRate = layout->sampleRate;
    sound.samples.resize(layout->frames * size_t(layout->channels));
    // The layout was accepted only with the whole data chunk inside the file, so these samples lie
    // within the span.
    WidenSamples(file.data() + layout->dataOffset, sound.samples.size(), layout->bitsPerSample,
                 sound.samples.data());
    return sound;
}

std::optional<WavFile> WavFile::Open(const std::filesystem::path& file, std::string& error) {
    WavFile wav;
    wav.path_ = file;
    std::error_code ec;
    // The stream opens positioned at its end so that tellg gives the size. Anything but a regular
    // file leaves it closed and ends in the same error as a failed open.
    if (std::filesystem::is_regular_file(file, ec)) wav.in_.open(file, std::ios::binary | std::ios::ate);
    if (!wav.in_.is_open()) {
        error = file.string() + ": cannot open the file";
        return std::nullopt;
    }
    const std::streamoff size = wav.in_.tellg();
    std::string reason;
    // A failed tellg returns -1, which is passed on as size 0 and rejected as too short.
    const auto layout = ReadWavLayout(
        size > 0 ? uint64_t(size) : 0,
        [&](uint64_t offset, size_t bytes, uint8_t* into) {
            // A failed read leaves error bits that would make the next seek fail, so they are
            // cleared first.
            wav.in_.clear();
            wav.in_.seekg(std::streamoff(offset));
            return bool(wav.in_.read(reinterpret_cast<char*>(into), std::streamsize(bytes)));
        },
        reason);
    if (!layout) {
        error = file.string() + ": " + reason;
        return std::nullopt;
    }
    wav.layout_ = *layout;
    return wav;
}

bool WavFile::Read(size_t first, size_t count, std::vector<int16_t>& out, std::string& error) {
    out.clear();
    // Starting at or past the end is a success with an empty `out`, which is how a caller reading
    // in pieces sees that the sound is over.
    if (first >= layout_.frames) return true;
    // With 1000 frames, a request for 400 from frame 900 gives 100. The check above keeps the
    // subtraction from wrapping.
    count = std::min(count, layout_.frames - first);
    const size_t frameBytes = size_t(layout_.channels * layout_.bitsPerSample / 8);
    // The scratch buffer is a member, so repeated reads reuse its memory.
    bytes_.resize(count * frameBytes);
    in_.clear();
    in_.seekg(std::streamoff(layout_.dataOffset + first * frameBytes));
    if (!in_.read(reinterpret_cast<char*>(bytes_.data()), std::streamsize(bytes_.size()))) {
        error = path_.string() + ": read error";
        return false;
    }
    out.resize(count * size_t(layout_.channels));
    WidenSamples(bytes_.data(), out.size(), layout_.bitsPerSample, out.data());
    return true;
}

std::optional<PcmSound> ReadWavFile(const std::filesystem::path& file, std::string& error) {
    std::optional<WavFile> wav = WavFile::Open(file, error);
    if (!wav) return std::nullopt;
    PcmSound sound;
    sound.channels = wav->layout().channels;
    sound.sampleRate = wav->layout().sampleRate;
    if (!wav->Read(0, wav->layout().frames, sound.samples, error)) return std::nullopt;
    return sound;
}

std::vector<uint8_t> EncodeWav(const PcmSound& sound, int bitsPerSample) {
    // Any value other than 8 is written as 16 bits.
    const int bytesPerSample = bitsPerSample == 8 ? 1 : 2;
    const uint32_t dataSize = uint32_t(sound.samples.size() * size_t(bytesPerSample));
    const uint32_t blockAlign = uint32_t(sound.channels * bytesPerSample);
    std::vector<uint8_t> out;
    out.reserve(44 + dataSize + 1);
    PutTag(out, "RIFF");
    // The RIFF size leaves out its own first 8 bytes but includes the pad byte. Three 8-bit mono
    // samples give 36 + 3 + 1 = 40 in a file of 48 bytes.
    Put32(out, 36 + dataSize + (dataSize & 1u));
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, kFormatPcm);
    Put16(out, uint32_t(sound.channels));
    Put32(out, uint32_t(sound.sampleRate));
    Put32(out, uint32_t(sound.sampleRate) * blockAlign);
    Put16(out, blockAlign);
    Put16(out, uint32_t(bytesPerSample * 8));
    PutTag(out, "data");
    // The data size excludes the pad byte, so a reader does not take the padding for a sample.
    Put32(out, dataSize);
    for (const int16_t s : sound.samples) {
        if (bytesPerSample == 2) {
            Put16(out, uint16_t(s));
        } else {
            // Round to the nearest 8-bit step, kept inside 0..255.
            const int v = 128 + int(std::lround(s / 256.0));
            // 32767 rounds to 128 + 128 = 256, one above the range; without the clamp it would
            // wrap to 0 and turn the loudest peak into its opposite.
            out.push_back(uint8_t(std::clamp(v, 0, 255)));
        }
    }
    if (dataSize & 1u) out.push_back(0);
    return out;
}

bool WriteWavFile(const std::filesystem::path& file, const PcmSound& sound, std::string& error,
                  int bitsPerSample) {
    const std::vector<uint8_t> bytes = EncodeWav(sound, bitsPerSample);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (out) out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closing flushes what is still buffered, so the check below also catches an error that
    // appears only then.
    out.close();
    if (!out) {
        error = file.string() + ": cannot write the file";
        return false;
    }
    return true;
}

PcmSound PcmFromFloats(std::span<const float> samples, int sampleRate, int channels) {
    PcmSound sound;
    sound.channels = channels;
    sound.sampleRate = sampleRate;
    sound.samples.reserve(samples.size());
    for (const float s : samples) {
        // NaN and infinities become silence; clamp alone would let a NaN through to lround, whose
        // result is then unspecified.
        const float clamped = std::clamp(std::isfinite(s) ? s : 0.0f, -1.0f, 1.0f);
        // Scaling by 32767 keeps both ends symmetric: -1 gives -32767, and 0.5 gives 16383.5,
        // rounded to 16384.
        sound.samples.push_back(int16_t(std::lround(clamped * 32767.0f)));
    }
    return sound;
}

} // namespace eng
