#pragma once

#include <string>

/// The stunts' icons, drawn by code from each stunt's own pose: the figure as its stunt clip holds it
/// half-way through, every limb drawn with the twin's own sprite shapes, in white for a button to tint.
/// The in-game stunt buttons and the stunt shop show the same pictures. Each is drawn the first time it
/// is shown and kept for the life of the program.
namespace StuntIcons {

inline constexpr int kSize = 128;                     // px, square
inline constexpr const char* kPrefix = "stunt-icon/"; // + the stunt's technical name

/// The picture name of the stunt's icon (kPrefix + the name), which sprites and images show like any
/// generated art; "" when the figure has no clip for that stunt. Data may name the pictures directly.
std::string IconOf(const std::string& stuntName);

} // namespace StuntIcons
