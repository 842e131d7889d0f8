#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"

#include <string>
#include <vector>

/// The display of one ability's row on the abilities screen.
class AbilityPropertyDrawer : public eng::Component {
    FLIPFALL_COMPONENT(AbilityPropertyDrawer, eng::Component)
public:
    /// The state of every level: 0 locked, 1 bought but not in use, 2 in use.
    virtual void ShowProgress(const std::vector<int>& values) = 0;
    /// The price of the next level, or "MAX".
    virtual void SetPrice(const std::string& text) = 0;
};
