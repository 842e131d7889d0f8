/*
 * Checks how the camera maps world metres to screen pixels and back, and which camera counts as
 * the main one. The view tests run once per ViewCase on a headless screen, so no window is needed;
 * SetUp sets the screen size first and then places the camera.
 */
#include "engine/render/Camera.h"

#include "engine/core/Engine.h"
#include "engine/render/RenderSystem.h"

#include <gtest/gtest.h>

namespace eng {
namespace {

struct ViewCase {
    Vec3 cameraPosition;
    // Half the height of the view: 5 on a 1920x1080 screen shows 10 m from bottom to top, or 108
    // px per metre.
    float orthographicSize; // m
    Vec2 screen;            // px
};

class CameraViewTest : public ::testing::TestWithParam<ViewCase> {
protected:
    void SetUp() override {
        const ViewCase& c = GetParam();
        RenderSystem::Of(engine).SetHeadless(int(c.screen.x), int(c.screen.y));
        SceneObject& o = engine.CreateObject("camera");
        o.transform().SetPosition(c.cameraPosition);
        camera = o.AddComponent<Camera>();
        camera->orthographicSize = c.orthographicSize;
    }
    Engine engine;
    Camera* camera = nullptr;
};

TEST_P(CameraViewTest, EdgesOfTheViewLandOnTheScreenEdges) {
    const ViewCase& c = GetParam();
    const Vec2 center = c.cameraPosition.xy();
    // The width follows from the screen's shape: 5 * 1920 / 1080 = 8.89 m, and in the portrait
    // case 2 * 800 / 1200 = 1.33 m.
    const float halfWidth = c.orthographicSize * c.screen.x / c.screen.y;
    const auto expectNear = [](Vec2 a, Vec2 b) {
        EXPECT_NEAR(a.x, b.x, 1e-2f);
        EXPECT_NEAR(a.y, b.y, 1e-2f);
    };
    expectNear(camera->WorldToScreenPoint(center), c.screen * 0.5f);
    // World y grows upwards and screen y downwards, so the view's top left corner, at
    // +orthographicSize, is pixel (0, 0).
    expectNear(camera->WorldToScreenPoint(center + Vec2{-halfWidth, c.orthographicSize}), {0, 0});
    expectNear(camera->WorldToScreenPoint(center + Vec2{halfWidth, -c.orthographicSize}), c.screen);
    expectNear(camera->ScreenToWorldPoint(Vec2{0, c.screen.y}),
               center + Vec2{-halfWidth, -c.orthographicSize});
    EXPECT_EQ(camera->pixelWidth(), int(c.screen.x));
    EXPECT_NEAR(camera->aspect(), c.screen.x / c.screen.y, 1e-6f);
}

TEST_P(CameraViewTest, ScreenToWorldUndoesWorldToScreen) {
    // Some points lie far outside every view, such as y = 1000; the mapping must not clamp them.
    for (Vec3 p : {Vec3{0, 0, 0}, Vec3{3.5f, -2.25f, 1}, Vec3{-40, 17, -3}, Vec3{0.001f, 1000, 0}}) {
        const Vec3 screen = camera->WorldToScreenPoint(p);
        // Screen z carries the depth from the camera, which the way back needs: a point at z = 1
        // seen from z = -10 gives 11.
        EXPECT_NEAR(screen.z, p.z - GetParam().cameraPosition.z, 1e-4f);
        const Vec3 back = camera->ScreenToWorldPoint(screen);
        // The tolerance grows with the coordinate because float rounding does: 1e-3 near zero, 1.0
        // at y = 1000.
        EXPECT_NEAR(back.x, p.x, 1e-3f * std::max(1.0f, std::abs(p.x)));
        EXPECT_NEAR(back.y, p.y, 1e-3f * std::max(1.0f, std::abs(p.y)));
        EXPECT_NEAR(back.z, p.z, 1e-4f);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CameraViewTest,
                         ::testing::Values(ViewCase{{0, 0, -10}, 5.0f, {1920, 1080}},
                                           ViewCase{{12.5f, -3, -10}, 7.5f, {1280, 720}},
                                           ViewCase{{-100, 40, 0}, 2.0f, {800, 1200}}));

TEST(CameraMain, IsTheEnabledCameraWithTheLowestDepth) {
    Engine engine;
    EXPECT_EQ(Camera::Main(engine), nullptr);
    auto* high = engine.CreateObject("high").AddComponent<Camera>();
    high->depth = 5;
    auto* low = engine.CreateObject("low").AddComponent<Camera>();
    low->depth = -1;
    EXPECT_EQ(Camera::Main(engine), low);
    low->SetEnabled(false);
    EXPECT_EQ(Camera::Main(engine), high);
    // No frame runs before the check, so a destroyed camera must stop counting at once; the other
    // one is still disabled.
    engine.Destroy(high->sceneObject());
    EXPECT_EQ(Camera::Main(engine), nullptr);
}

} // namespace
} // namespace eng
