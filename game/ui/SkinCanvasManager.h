#pragma once

#include <vector>

#include "game/ui/UIFader.h"

/// The small skin panel: fades in and out as a whole, less its exceptions.
class SkinCanvasManager : public eng::Component {
    FLIPFALL_COMPONENT(SkinCanvasManager, eng::Component)
public:
    std::vector<eng::Ref<eng::Graphic>> fadeExceptions; // left out of its fades

    static void Describe(eng::TypeBuilder<SkinCanvasManager>& t) {
        t.Field("fadeExceptions", &SkinCanvasManager::fadeExceptions).Operation("FadeAlpha", &SkinCanvasManager::FadeAlpha);
    }

    /// Fades the panel in (0 to 1, left active) or out (1 to 0, then inactive) over 0.3 s.
    void FadeAlpha(bool activate);
};

/// Kept for the scenes that carry it; it does nothing.
class UIUtils : public eng::Component {
    FLIPFALL_COMPONENT(UIUtils, eng::Component)
};
