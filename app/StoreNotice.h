#pragma once

namespace eng {
class Engine;
class Prefs;
class RenderSystem;
} // namespace eng

/// Tells the player, once and over whatever is on screen, what the store has to say about their
/// progress: that it was damaged and set aside, or that it cannot be saved. A strip across the top of
/// the screen for a few seconds of real time, then it fades.
void InstallStoreNotice(eng::Engine& engine, eng::RenderSystem& render, eng::Prefs& prefs);
