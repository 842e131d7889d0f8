#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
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

/// Reads the bytes of a RIFF/WAVE file holding integer PCM (8 or 16 bits, mono or stereo, any rate).
/// Damaged, truncated or unsupported files give nothing, and `error` says what is wrong.
std::optional<PcmSound> DecodeWav(std::span<const uint8_t> file, std::string& error);
/// The same from a file on disk; the error names the file.
std::optional<PcmSound> ReadWavFile(const std::filesystem::path& file, std::string& error);

/// A canonical WAV file (a fmt and a data chunk) of the sound, with 16- or 8-bit samples.
std::vector<uint8_t> EncodeWav(const PcmSound& sound, int bitsPerSample = 16);
bool WriteWavFile(const std::filesystem::path& file, const PcmSound& sound, std::string& error,
                  int bitsPerSample = 16);

/// Converts float samples (full scale ±1, clamped beyond) to 16-bit PCM, rounding to nearest.
PcmSound PcmFromFloats(std::span<const float> samples, int sampleRate, int channels = 1);

} // namespace eng
