#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"

namespace eng {

/// Clips everything below its element to the element's rectangle (its screen bounds): nothing is drawn
/// outside it and pointers outside it hit nothing below it. Scroll views put one on their viewport.
class RectMask final : public Component {
    FLIPFALL_COMPONENT(RectMask, Component)
};

} // namespace eng
