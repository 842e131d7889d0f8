/*
 * Adds an overlay that asks the store for a notice at each draw until there is one, then shows it
 * as a red strip for eight seconds of real time. After that the overlay stays registered but draws
 * nothing, and it asks for no second notice. Engine and prefs are held by reference and must
 * outlive the drawing.
 */
#include "app/StoreNotice.h"

#include <algorithm>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/platform/Prefs.h"
#include "engine/render/RenderSystem.h"

namespace {

constexpr int kOverlayOrder = 1000;   // over the interface
constexpr double kShownSeconds = 8.0; // real time, the last of them fading
constexpr double kFadeSeconds = 1.0;

struct Notice {
    std::string text;
    double shownAt = -1.0; // real time it appeared; below 0: nothing shown yet
};

} // namespace

void InstallStoreNotice(eng::Engine& engine, eng::RenderSystem& render, eng::Prefs& prefs) {
    // Shared, because the overlay needs this state long after the function has returned.
    auto notice = std::make_shared<Notice>();
    render.AddOverlay(kOverlayOrder, [&engine, &prefs, notice](eng::RenderSystem& r) {
        const double now = engine.time().realtime();
        if (notice->shownAt < 0.0) {
            notice->text = prefs.TakePlayerNotice();
            if (notice->text.empty()) return;
            notice->shownAt = now;
        }
        const double left = kShownSeconds - (now - notice->shownAt);
        if (left <= 0.0) return;
        // Full strength until the last second: 7.5 s after appearing, 0.5 s are left and alpha is
        // 0.5.
        const float alpha = float(std::min(1.0, left / kFadeSeconds));
        const eng::Vec2 screen = r.screenSize();
        const float unit = screen.y / 1080.0f; // px per unit of the 1920x1080 reference screen
        eng::TextStyle style;
        style.size = 34.0f * unit;
        style.color = {1.0f, 1.0f, 1.0f, alpha};
        style.align = eng::TextAlign::Center;
        style.verticalAlign = eng::TextVerticalAlign::Middle;
        style.wrap = true;
        const float margin = 40.0f * unit;
        // Measured at the width it is drawn with, so the strip's height fits the wrapped lines.
        const eng::Vec2 size = r.MeasureText(notice->text, style, screen.x - 2.0f * margin);
        const eng::Rect strip{0.0f, 0.0f, screen.x, size.y + 2.0f * margin * 0.6f};
        r.DrawRect(strip, {0.55f, 0.08f, 0.08f, 0.92f * alpha});
        r.DrawText(notice->text, {margin, 0.0f, screen.x - 2.0f * margin, strip.height}, style);
    });
}
