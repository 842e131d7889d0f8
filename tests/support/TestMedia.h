#pragma once

#include <string>

namespace testsupport {

/// A small MP4 (MPEG-4 video) made by code: `frames` pictures of `width` x `height` px at `fps`, a
/// light square moving across a dark background. Empty when the encoder is missing.
std::string MakeTestVideo(int frames = 12, int width = 160, int height = 90, int fps = 12);

/// A PNG of `width` x `height` px in one colour (0xRRGGBB).
std::string MakeTestPng(int width, int height, unsigned colour);

} // namespace testsupport
