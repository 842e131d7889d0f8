#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

// This file depends on the standard library only: the sound tool builds it into its own program to
// write the files the game later reads.

namespace eng {

/// Sound as linear PCM: interleaved frames of signed 16-bit samples. WAV files with 8-bit samples
/// are widened to 16 bits on reading.
struct PcmSound {
    int channels = 1;             // 1 mono, 2 stereo (left first)
    int sampleRate = 44100;       // frames per second (Hz)
    std::vector<int16_t> samples; // channels × frames values, interleaved

    size_t frameCount() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
    /// Duration in seconds at normal speed.
    double length() const { return sampleRate > 0 ? double(frameCount()) / sampleRate : 0.0; }
};

/// Where the samples of a WAV file lie and how they are stored, as its chunks say.
struct WavLayout {
    int channels = 1;        // 1 mono, 2 stereo
    int sampleRate = 44100;  // Hz
    int bitsPerSample = 16;  // 8 or 16
    uint64_t dataOffset = 0; // bytes from the start of the file to the first sample
    size_t frames = 0;       // each of `channels` samples

    double length() const { return sampleRate > 0 ? double(frames) / sampleRate : 0.0; }
};

/// Reads the chunks of a RIFF/WAVE file of `fileSize` bytes holding integer PCM (8 or 16 bits, mono or
/// stereo, any rate) through `read(offset, bytes, into)`, without its samples. Damaged, truncated or
/// unsupported files give nothing, and `error` says what is wrong.
std::optional<WavLayout> ReadWavLayout(uint64_t fileSize,
                                       const std::function<bool(uint64_t, size_t, uint8_t*)>& read,
                                       std::string& error);

/// Reads the bytes of a WAV file (see ReadWavLayout), samples included.
std::optional<PcmSound> DecodeWav(std::span<const uint8_t> file, std::string& error);
/// The same from a file on disk; the error names the file.
std::optional<PcmSound> ReadWavFile(const std::filesystem::path& file, std::string& error);

/// A WAV file on disk read piece by piece: its layout at once, its samples as they are asked for.
class WavFile {
public:
    /// None, with the reason in `error` (naming the file), when it cannot be read as a WAV file.
    static std::optional<WavFile> Open(const std::filesystem::path& file, std::string& error);

    const WavLayout& layout() const { return layout_; }
    /// Frames [first, first + count) as 16-bit samples into `out` (replacing what it held); fewer at
    /// the end of the sound. False, with the reason in `error`, when the file cannot be read.
    bool Read(size_t first, size_t count, std::vector<int16_t>& out, std::string& error);

private:
    std::filesystem::path path_;
    std::ifstream in_;
    WavLayout layout_;
    std::vector<uint8_t> bytes_; // scratch
};

/// A canonical WAV file (a fmt and a data chunk) of the sound, with 16- or 8-bit samples.
std::vector<uint8_t> EncodeWav(const PcmSound& sound, int bitsPerSample = 16);
bool WriteWavFile(const std::filesystem::path& file, const PcmSound& sound, std::string& error,
                  int bitsPerSample = 16);

/// Converts float samples (full scale ±1, clamped beyond) to 16-bit PCM, rounding to nearest.
PcmSound PcmFromFloats(std::span<const float> samples, int sampleRate, int channels = 1);

} // namespace eng
