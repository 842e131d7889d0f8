#include "engine/audio/Wav.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

namespace eng {

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;

uint16_t U16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
bool Tag(const uint8_t* p, const char* tag) {
    return std::memcmp(p, tag, 4) == 0;
}

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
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
    if (size < 16) {
        error = "the fmt chunk is too short (" + std::to_string(size) + " bytes, needs 16)";
        return false;
    }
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
    if (f.blockAlign != f.channels * f.bitsPerSample / 8) {
        error = "inconsistent frame size " + std::to_string(f.blockAlign) + " bytes for " +
                std::to_string(f.channels) + " channel(s) of " + std::to_string(f.bitsPerSample) + " bits";
        return false;
    }
    return true;
}

} // namespace

std::optional<PcmSound> DecodeWav(std::span<const uint8_t> file, std::string& error) {
    if (file.size() < 12) {
        error = "not a WAV file (" + std::to_string(file.size()) + " bytes, shorter than a RIFF header)";
        return std::nullopt;
    }
    if (!Tag(file.data(), "RIFF") || !Tag(file.data() + 8, "WAVE")) {
        error = "not a WAV file (no RIFF/WAVE header)";
        return std::nullopt;
    }
    // Writers disagree about the RIFF size; the chunks themselves are trusted, bounded by the file.
    const uint8_t* const end = file.data() + file.size();
    const uint8_t* p = file.data() + 12;
    std::optional<Format> format;
    const uint8_t* data = nullptr;
    uint32_t dataSize = 0;
    while (end - p >= 8) {
        const uint32_t size = U32(p + 4);
        const uint8_t* body = p + 8;
        const size_t remaining = size_t(end - body);
        const bool isFormat = Tag(p, "fmt ");
        const bool isData = Tag(p, "data");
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
            Format f;
            if (!ReadFormat(body, size, f, error)) return std::nullopt;
            format = f;
        } else if (isData && !data) {
            data = body;
            dataSize = size;
        }
        // Chunks are padded to an even size; a missing final pad byte is harmless.
        const size_t advance = size_t(size) + (size & 1u);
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
    const size_t frames = dataSize / size_t(format->blockAlign);
    if (frames == 0) {
        error = "the data chunk holds no samples";
        return std::nullopt;
    }

    PcmSound sound;
    sound.channels = format->channels;
    sound.sampleRate = int(format->sampleRate);
    const size_t count = frames * size_t(format->channels);
    sound.samples.resize(count);
    if (format->bitsPerSample == 16) {
        for (size_t i = 0; i < count; ++i)
            sound.samples[i] = int16_t(U16(data + 2 * i));
    } else {
        // 8-bit WAV samples are unsigned around 128.
        for (size_t i = 0; i < count; ++i)
            sound.samples[i] = int16_t((int(data[i]) - 128) * 256);
    }
    return sound;
}

std::optional<PcmSound> ReadWavFile(const std::filesystem::path& file, std::string& error) {
    std::error_code ec;
    std::ifstream in;
    if (std::filesystem::is_regular_file(file, ec)) in.open(file, std::ios::binary | std::ios::ate);
    if (!in.is_open()) {
        error = file.string() + ": cannot open the file";
        return std::nullopt;
    }
    const std::streamoff size = in.tellg();
    std::vector<uint8_t> bytes(size > 0 ? size_t(size) : 0);
    in.seekg(0);
    if (size < 0 || !in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()))) {
        error = file.string() + ": read error";
        return std::nullopt;
    }
    std::string reason;
    auto sound = DecodeWav(bytes, reason);
    if (!sound) error = file.string() + ": " + reason;
    return sound;
}

std::vector<uint8_t> EncodeWav(const PcmSound& sound, int bitsPerSample) {
    const int bytesPerSample = bitsPerSample == 8 ? 1 : 2;
    const uint32_t dataSize = uint32_t(sound.samples.size() * size_t(bytesPerSample));
    const uint32_t blockAlign = uint32_t(sound.channels * bytesPerSample);
    std::vector<uint8_t> out;
    out.reserve(44 + dataSize + 1);
    PutTag(out, "RIFF");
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
    Put32(out, dataSize);
    for (const int16_t s : sound.samples) {
        if (bytesPerSample == 2) {
            Put16(out, uint16_t(s));
        } else {
            // Round to the nearest 8-bit step, kept inside 0..255.
            const int v = 128 + int(std::lround(s / 256.0));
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
        const float clamped = std::clamp(std::isfinite(s) ? s : 0.0f, -1.0f, 1.0f);
        sound.samples.push_back(int16_t(std::lround(clamped * 32767.0f)));
    }
    return sound;
}

} // namespace eng
