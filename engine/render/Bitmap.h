#pragma once

#include "engine/core/Math.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

/// Pixels in memory: RGBA, 8 bits per channel, straight alpha, rows top to bottom.
struct Bitmap {
    int width = 0;             // px
    int height = 0;            // px
    std::vector<uint8_t> rgba; // width * height * 4 bytes

    bool empty() const { return width <= 0 || height <= 0; }
    /// The pixel at (x, y) as a colour in 0-1.
    Color At(int x, int y) const;
};

/// Writes a PNG, creating the folders above it. False (with the reason in `error`) on failure.
bool WritePng(const Bitmap& image, const std::filesystem::path& file, std::string& error);
/// Reads a PNG (or any picture the image library knows) into RGBA.
std::optional<Bitmap> ReadPng(const std::filesystem::path& file, std::string& error);
/// Decodes PNG bytes (a picture from the web) into RGBA; pictures wider or taller than `largestSide`
/// px are refused from their header, before any pixel is made. Safe on any thread.
std::optional<Bitmap> DecodePng(std::string_view bytes, std::string& error, int largestSide = 4096);

} // namespace eng
