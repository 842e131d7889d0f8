#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"

#include <string>

/// Keeps its object hidden while the game has no scene of this name, so that a button never leads to
/// a scene that is not there ("Menu" in a build without the menu scene). Where the scene is there, the
/// object shows as its layout says.
class RequiresScene : public eng::Component {
    FLIPFALL_COMPONENT(RequiresScene, eng::Component)
public:
    std::string sceneName; // the scene the object leads to

    static void Describe(eng::TypeBuilder<RequiresScene>& t) {
        t.Field("sceneName", &RequiresScene::sceneName);
    }

    void OnEnable() override;
};
