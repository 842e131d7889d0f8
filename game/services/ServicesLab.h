#pragma once

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "engine/ui/Text.h"

/// The services lab ("ServicesLab"): a scene for trying the adverts, the banner and the promotion
/// window by hand. It starts the promotion as the menu does and shows what the ad SDK has loaded.
class ServicesLab : public eng::Component {
    FLIPFALL_COMPONENT(ServicesLab, eng::Component)
public:
    eng::Ref<eng::Text> statusText; // what is loaded and ready

    static void Describe(eng::TypeBuilder<ServicesLab>& t);

    void OnCreate() override;
    void OnUpdate() override;
    void EnableBanner(bool enable);
    void ShowPromotion();

private:
    std::string promotionNote_;
};
