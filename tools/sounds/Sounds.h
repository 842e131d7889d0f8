#pragma once

#include "tools/sounds/Synth.h"

#include <span>
#include <string_view>

namespace sounds {

/// One sound of the game: the name it is played under and how it is made.
struct SoundRecipe {
    std::string_view name;
    Buffer (*make)();
};

/// Every sound the game plays, in the order they are written.
std::span<const SoundRecipe> AllSounds();

/// The menu's music: a seamless loop of 64 s (chords on a soft pad, bass and a light arpeggio).
Buffer BackgroundMusic();

} // namespace sounds
