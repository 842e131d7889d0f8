/*
 * Keeps a renderer registered with the engine's render system while it is enabled.
 */
#include "engine/render/Renderer.h"

#include "engine/core/Engine.h"
#include "engine/render/RenderSystem.h"

namespace eng {

float Renderer::SortDepth() const {
    return transform().position().z;
}

void Renderer::OnEnable() {
    RenderSystem::Of(engine()).Register(*this);
}

void Renderer::OnDisable() {
    // Unlike Of, this lookup adds no system when there is none.
    if (auto* render = engine().GetSystem<RenderSystem>()) render->Unregister(*this);
}

} // namespace eng
