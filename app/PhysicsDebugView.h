#pragma once

namespace eng {
class Engine;
class RenderSystem;
} // namespace eng

/// The physics view of F3: every collider's outline, coloured by what it is.
void InstallPhysicsDebugView(eng::Engine& engine, eng::RenderSystem& render);
