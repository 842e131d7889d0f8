/*
 * Draws frames through SDL into a window or an offscreen surface, and keeps a screen size and text
 * measurements when there is neither. Quads, nine-slices, lines and text become vertices in one
 * shared batch, which goes to SDL when the texture changes, the batch fills up or the clip
 * changes; upright pictures on the offscreen target go to the picture copier instead. Both ways
 * write the same surface, so order rests on flushing: the batch and SDL's queue before a copy, the
 * copier's owed rows before SDL draws or pixels are read. A frame runs from sorted cameras and
 * renderers to debug shapes and then overlays. Textures depend on the renderer and are dropped
 * before it.
 */
#include "engine/render/RenderSystem.h"

#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/platform/DataFolder.h"
#include "engine/render/Art.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"

#include <SDL_image.h>
#include <SDL_ttf.h>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>

namespace eng {
namespace {

// Clamping comes first, so a channel outside 0 to 1 saturates instead of wrapping round in eight
// bits; 0.5 gives 127.5, which rounds to 128.
uint8_t Byte(float v) {
    return uint8_t(std::lround(Clamp01(v) * 255.0f));
}

SDL_Color ToSdl(Color c) {
    return {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)};
}

/// Most vertices one batch collects before it is handed over.
constexpr size_t kMaxBatchVertices = 16384;
/// Atlas pages are this many px square; pictures of at most kAtlasLargest px a side go on them, each
/// ringed by kAtlasGutter px of its own edge pixels so that filtering at its edge reads what it would
/// read on a texture of its own.
constexpr int kAtlasPageSize = 1024;
// With its gutters the largest picture takes a slot of 258 px, so three fit side by side on a page
// (774 px) and a fourth (1032 px) does not.
constexpr int kAtlasLargest = 256;
constexpr int kAtlasGutter = 1;
/// Text textures unused for this many frames are dropped.
constexpr int64_t kTextKeepFrames = 120;
/// Two triangles over the corners of a quad in the order top-left, top-right, bottom-right,
/// bottom-left: the order in which the software renderer recognises a rectangle and copies it,
/// filtered, instead of sampling triangles at the nearest texel.
constexpr std::array<int, 6> kQuadIndices{0, 1, 2, 0, 2, 3};

/// The axes on the screen (y down) of a frame turned `angle` degrees counter-clockwise: `across` to
/// its right, `down` to its bottom. A whole quarter turn is exact, so that the frame stays square to
/// the pixels.
void ScreenAxes(float angle, Vec2& across, Vec2& down) {
    // Angles within 0.0001 of a quarter turn (about 0.009 degrees) take the exact table. For 90
    // degrees the index is 1: `across` is (0, -1), up the screen, and `down` is (1, 0).
    const float quarterTurns = angle / 90.0f;
    if (std::abs(quarterTurns - std::round(quarterTurns)) < 1e-4f) {
        static constexpr std::array<Vec2, 4> kAcross{Vec2{1, 0}, Vec2{0, -1}, Vec2{-1, 0}, Vec2{0, 1}};
        // Masking with 3 folds negative and repeated turns into the table: -90 degrees is turn -1,
        // which becomes 3, and 450 degrees is turn 5, which becomes 1.
        const int turn = int(std::lround(quarterTurns)) & 3;
        across = kAcross[size_t(turn)];
        down = {-across.y, across.x};
        return;
    }
    // The sine is negated in `across` because y grows downwards on the screen. Whole turns must
    // not come through here: the cosine and sine of 360 degrees in floats miss 1 and 0 slightly,
    // and the drawing methods compare the axes with exact values.
    const float radians = angle * kDeg2Rad;
    across = {std::cos(radians), -std::sin(radians)};
    down = {std::sin(radians), std::cos(radians)};
}

/// A colour multiplied by a picture's colour, as drawing a picture with a colour does.
Color Tint(Color color, Color picture) {
    // Used where a picture is replaced by an untextured fill: its colour, alpha included, then has
    // to be carried by the vertices.
    return {color.r * picture.r, color.g * picture.g, color.b * picture.b, color.a * picture.a};
}

/// The colour every pixel of `image` (ARGB8888) within `border` has, when they all have one.
std::optional<Color> PlainMiddle(const SDL_Surface& image, Border border) {
    // Borders round up, so a pixel partly under a border counts as border: 2.5 leaves out three
    // columns. With no border the whole picture is examined, and borders that meet or overlap
    // leave no middle and no colour.
    const int x0 = int(std::ceil(border.left)), x1 = image.w - int(std::ceil(border.right));
    const int y0 = int(std::ceil(border.top)), y1 = image.h - int(std::ceil(border.bottom));
    if (x0 >= x1 || y0 >= y1) return std::nullopt;
    auto row = [&](int y) {
        // Rows are stepped by the pitch in bytes, since a surface may pad its rows beyond width
        // times four.
        return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(image.pixels) + y * image.pitch);
    };
    // Every pixel must equal the first in all four channels, alpha too; one that differs ends the
    // search with no colour.
    const uint32_t first = row(y0)[x0];
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (row(y)[x] != first) return std::nullopt;
    const float k = 1.0f / 255.0f;
    return Color{float((first >> 16) & 0xff) * k, float((first >> 8) & 0xff) * k, float(first & 0xff) * k,
                 float(first >> 24) * k};
}

} // namespace

/// Debug shapes in world metres, drawn as thin strokes through the main camera.
class RenderSystem::ScreenDebugDraw final : public DebugDraw {
public:
    // The view is copied but the render system is only referenced, so this object must not outlive
    // it; DrawScene makes one on the stack for a single pass.
    ScreenDebugDraw(RenderSystem& render, const CameraView& view) : render_(render), view_(view) {}

    void Line(Vec2 a, Vec2 b, Color color) override {
        // Both ends are turned into pixels before the stroke is made, so its width stays the same
        // however far the camera is zoomed.
        render_.DrawLine(view_.WorldToScreen(a), view_.WorldToScreen(b), kWidth, color);
    }
    void Circle(Vec2 center, float radius, Color color) override {
        // The outline is 32 chords starting at angle 0; the last step reaches a full turn and so
        // closes the ring.
        constexpr int kSegments = 32;
        Vec2 previous = center + Vec2{radius, 0.0f};
        for (int i = 1; i <= kSegments; ++i) {
            const float a = 2.0f * kPi * float(i) / float(kSegments);
            const Vec2 next = center + Vec2{std::cos(a), std::sin(a)} * radius;
            Line(previous, next, color);
            previous = next;
        }
        Line(center, center + Vec2{radius, 0.0f}, color); // shows how a round body has turned
    }
    void Polygon(std::span<const Vec2> corners, Color color) override {
        // The modulo joins the last corner back to the first. No corners draw nothing, and a
        // single one gives a line of no length, which DrawLine drops.
        for (size_t i = 0; i < corners.size(); ++i)
            Line(corners[i], corners[(i + 1) % corners.size()], color);
    }
    void Point(Vec2 p, Color color) override {
        // The arms are added after the conversion to pixels, so the cross spans 10 px at any zoom.
        const Vec2 s = view_.WorldToScreen(p);
        render_.DrawLine(s - Vec2{5, 5}, s + Vec2{5, 5}, kWidth, color);
        render_.DrawLine(s - Vec2{5, -5}, s + Vec2{5, -5}, kWidth, color);
    }

private:
    static constexpr float kWidth = 2.0f; // px
    RenderSystem& render_;
    CameraView view_;
};

// Opens nothing by itself: a target comes from OpenWindow or OpenOffscreen.
RenderSystem::RenderSystem(Engine& engine) : engine_(engine) {}

RenderSystem::~RenderSystem() {
    // The callbacks of screenshot writes hold a pointer to the engine's main-thread queue, so the
    // writer is waited for before the system goes away.
    writer_.WaitIdle();
    Close();
}

RenderSystem& RenderSystem::Of(Engine& engine) {
    // The first call adds the system to the engine and later ones find it there. The cast relies
    // on AddSystem handing back the very system it was given.
    if (auto* render = engine.GetSystem<RenderSystem>()) return *render;
    return *static_cast<RenderSystem*>(engine.AddSystem(std::make_unique<RenderSystem>(engine)));
}

// --- Target -----------------------------------------------------------------------------------

void RenderSystem::DestroyTextures() {
    // The batch is thrown away undrawn, because it holds a bare pointer to a texture that is about
    // to go.
    batchVertices_.clear();
    batchIndices_.clear();
    batchTexture_ = nullptr;
    textures_.clear();
    texts_.clear();
    // Pictures on an atlas page share the page's one SDL texture, so it is destroyed here once per
    // page, after the textures that point at it.
    for (AtlasPage& page : atlas_)
        SDL_DestroyTexture(page.texture);
    atlas_.clear();
    // Clearing the copier first writes the rows it still owes into the offscreen surface, so this
    // has to run while that surface exists; Close frees it later.
    copier_.Clear();
}

// Undoes whatever was opened and leaves the system headless. Each handle is tested and then
// nulled, so it also works after a half-finished opening and when called twice; the opening
// methods rely on both.
void RenderSystem::Close() {
    DestroyTextures();
    // The renderer goes after its textures and before the window or surface it draws into.
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (surface_) SDL_FreeSurface(surface_);
    renderer_ = nullptr;
    window_ = nullptr;
    surface_ = nullptr;
    // SDL counts how often a subsystem was started, so it is stopped only when this object started
    // it; otherwise someone else's start would be undone.
    if (videoInitialised_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoInitialised_ = false;
    mode_ = RenderMode::Headless;
    software_ = false;
    clips_.clear();
}

// Any earlier target is closed first, so a failure leaves the system headless rather than on its
// old target.
bool RenderSystem::OpenWindow(const WindowSettings& settings) {
    Close();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::Error(std::string("Cannot open the window: ") + SDL_GetError());
        return false;
    }
    videoInitialised_ = true;
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               std::max(settings.width, 1), std::max(settings.height, 1), flags);
    if (!window_) {
        Log::Error(std::string("Cannot open the window: ") + SDL_GetError());
        Close();
        return false;
    }
    Uint32 rendererFlags = SDL_RENDERER_ACCELERATED;
    if (settings.vsync) rendererFlags |= SDL_RENDERER_PRESENTVSYNC;
    renderer_ = SDL_CreateRenderer(window_, -1, rendererFlags);
    // Where no accelerated renderer can be had, a software one is tried, without the request for
    // vsync.
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        Log::Error(std::string("Cannot draw into the window: ") + SDL_GetError());
        Close();
        return false;
    }
    // Geometry without a texture blends by the renderer's own mode, so the translucent plain fills
    // from DrawQuad depend on this; textures carry their own mode.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) == 0 && info.name)
        Log::Info(std::string("Drawing with the ") + info.name + " renderer");
    // The info starts zeroed, so a failed query counts as not software. The flag decides whether
    // pictures of one colour are drawn as plain fills.
    software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    SDL_SetWindowMinimumSize(window_, 320, 180);
    mode_ = RenderMode::Window;
    fullscreen_ = settings.fullscreen;
    // The mode must already be Window here, or the size would not be read from the renderer.
    UpdateScreenSize();
    return true;
}

// Renders into a surface in memory instead of a window. Sizes below 1 are raised to 1, and a
// failure ends headless, as with OpenWindow.
bool RenderSystem::OpenOffscreen(int width, int height) {
    Close();
    width = std::max(width, 1);
    height = std::max(height, 1);
    // The copier writes 32-bit ARGB pixels straight into this surface, so the format has to be
    // this one.
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    // A failed surface leaves the renderer null from Close, so one test below catches both
    // failures.
    if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (!renderer_) {
        Log::Error(std::string("Cannot draw offscreen: ") + SDL_GetError());
        Close();
        return false;
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    mode_ = RenderMode::Offscreen;
    software_ = true;
    // UpdateScreenSize measures only windows, so the size is set by hand before it passes it on to
    // the input.
    width_ = width;
    height_ = height;
    pixelsPerPoint_ = 1.0f;
    UpdateScreenSize();
    return true;
}

// Nothing can be drawn afterwards, but layout and input still get a screen of this size, and text
// can be measured.
void RenderSystem::SetHeadless(int width, int height) {
    Close();
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    pixelsPerPoint_ = 1.0f;
    UpdateScreenSize();
}

// Called after every change of target and before each drawn frame, so that the input maps
// positions with the size the frame is drawn at.
void RenderSystem::UpdateScreenSize() {
    if (mode_ == RenderMode::Window && renderer_) {
        int w = 0, h = 0, pw = 0, ph = 0;
        SDL_GetRendererOutputSize(renderer_, &w, &h);
        SDL_GetWindowSize(window_, &pw, &ph);
        // An empty output size is ignored and the last good one kept, so the views are not worked
        // out for a screen of no size.
        if (w > 0 && h > 0) {
            width_ = w;
            height_ = h;
        }
        // Output pixels per window point: an output 2560 px wide in a window of 1280 points gives
        // 2.
        pixelsPerPoint_ = pw > 0 ? float(w) / float(pw) : 1.0f;
    }
    Input::Of(engine_).SetScreen(screenSize(), pixelsPerPoint_);
}

// When SDL refuses, the flag keeps its old value, so it still tells the state the window is in.
// Without a window only the flag changes, and OpenWindow sets it again from its settings.
void RenderSystem::SetFullscreen(bool fullscreen) {
    if (window_ && SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::Warning(std::string("Cannot change to ") + (fullscreen ? "fullscreen" : "a window") + ": " +
                     SDL_GetError());
        return;
    }
    fullscreen_ = fullscreen;
    UpdateScreenSize();
}

// Zero means the rate is not known: there is no window, the display could not be asked, or SDL
// itself reports no rate.
int RenderSystem::displayRefreshRate() const {
    if (!window_) return 0;
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
    return mode.refresh_rate;
}

// --- Frames -----------------------------------------------------------------------------------

void RenderSystem::Render() {
    if (mode_ == RenderMode::Headless || !drawsFrames_) {
        EvictUnusedText(); // texts measured for layout are cached here too
        return;
    }
    Input& input = Input::Of(engine_);
    // The keys are read and the size measured before the scene is drawn, so a change of mode or a
    // resize shows in this same frame. F11 needs a window, while F3 works offscreen too.
    if (mode_ == RenderMode::Window && input.GetKeyDown(SDL_SCANCODE_F11)) SetFullscreen(!fullscreen_);
    if (input.GetKeyDown(SDL_SCANCODE_F3)) debugView_ = !debugView_;
    UpdateScreenSize();
    DrawScene();
    if (mode_ == RenderMode::Window) SDL_RenderPresent(renderer_);
    // Evicting comes after drawing, when the texts of this frame have already been marked as used.
    EvictUnusedText();
}

// Gives the drawing order from back to front: lower sortingOrder first, then greater depth, then
// earlier registration. Serials are unique, so no two renderers tie and the order does not
// flicker, although Unregister shuffles the list it starts from.
std::vector<Renderer*> RenderSystem::SortedRenderers() const {
    std::vector<Renderer*> sorted = renderers_;
    std::sort(sorted.begin(), sorted.end(), [](const Renderer* a, const Renderer* b) {
        if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
        const float za = a->SortDepth(), zb = b->SortDepth();
        if (za != zb) return za > zb;
        return a->serial_ < b->serial_;
    });
    return sorted;
}

// Draws one whole frame but does not present it, so the screenshot methods can call it outside
// Render.
void RenderSystem::DrawScene() {
    if (!renderer_) return;
    ++framesDrawn_;
    drawCalls_ = pieces_ = 0;
    // A clip left over from earlier drawing would otherwise cut the new frame.
    clips_.clear();
    SDL_RenderSetClipRect(renderer_, nullptr);

    std::vector<Camera*> cameras;
    for (Camera* camera : cameras_)
        if (!camera->rendersToImage) cameras.push_back(camera);
    // Cameras of lower depth are drawn first and so lie underneath; equal depths go by order of
    // registration.
    std::sort(cameras.begin(), cameras.end(), [](const Camera* a, const Camera* b) {
        return a->depth != b->depth ? a->depth < b->depth : a->serial_ < b->serial_;
    });
    // The lowest camera's colour clears the whole target; the background colours of the cameras
    // above it are not painted here, or they would hide what lies below.
    const SDL_Color clear = ToSdl(cameras.empty() ? Palette::kBackground : cameras.front()->backgroundColor);
    if (surface_) {
        // Offscreen the copier clears the target: each row is written once something covers part of
        // it, so a sky over the clear colour is worked out once a row. What SDL still holds of the
        // last frame is drawn first.
        SDL_RenderFlush(renderer_);
        // The camera's alpha is replaced by 255, so the frame starts opaque, as in the branch
        // below. Pure red becomes 0xffff0000.
        copier_.ClearTarget(*surface_, 0xff000000u | (uint32_t(clear.r) << 16) | (uint32_t(clear.g) << 8) | clear.b);
    } else {
        SDL_SetRenderDrawColor(renderer_, clear.r, clear.g, clear.b, 255);
        SDL_RenderClear(renderer_);
    }

    // The order does not depend on the camera, so it is sorted once and used for each of them.
    const std::vector<Renderer*> order = SortedRenderers();
    for (Camera* camera : cameras) {
        const CameraView view = camera->ViewFor(screenSize());
        for (Renderer* r : order)
            r->Draw(*this, view);
    }
    Flush();

    // Debug shapes use the view of the lowest camera and lie over every camera's picture but under
    // the overlays.
    if (debugView_ && !cameras.empty() && !debugDrawers_.empty()) {
        ScreenDebugDraw draw(*this, cameras.front()->ViewFor(screenSize()));
        const std::vector<Drawer> drawers = debugDrawers_; // a drawer may remove itself
        for (const Drawer& d : drawers)
            d.draw(draw);
        Flush();
    }

    // A copy again, so an overlay can add or remove overlays while the loop runs. The stable sort
    // keeps overlays of equal order as they were added.
    std::vector<Overlay> overlays = overlays_;
    std::stable_sort(overlays.begin(), overlays.end(),
                     [](const Overlay& a, const Overlay& b) { return a.order < b.order; });
    for (const Overlay& o : overlays) {
        o.draw(*this);
        Flush();
        // A clip an overlay left pushed does not reach the next one. The flush above has to come
        // first, or its last pieces would be drawn without their clip.
        if (!clips_.empty()) {
            clips_.clear();
            SDL_RenderSetClipRect(renderer_, nullptr);
        }
    }
    // Rows that nothing has drawn into are still only owed and hold the last frame's pixels until
    // this writes them.
    copier_.Settle();
    drawCallsLastFrame_ = drawCalls_;
    piecesLastFrame_ = pieces_;
    copier_.EndFrame();
}

// Draws one camera into a rectangle of the current target in the midst of a frame. The background
// is a filled rectangle, not a clear, and the clip keeps the renderers inside it; a clip already
// in force narrows it further.
void RenderSystem::DrawCameraView(const Camera& camera, const Rect& target) {
    if (!renderer_ || target.width <= 0.0f || target.height <= 0.0f) return;
    PushClip(target);
    DrawRect(target, camera.backgroundColor);
    const CameraView view = camera.ViewInto(target);
    for (Renderer* r : SortedRenderers())
        r->Draw(*this, view);
    PopClip();
}

// --- Screenshots ------------------------------------------------------------------------------

Bitmap RenderSystem::ReadPixels() {
    Bitmap image;
    if (!renderer_) return image;
    // Flush settles the copier only when the batch holds something, so the rows are settled once
    // more here before they are read.
    Flush();
    copier_.Settle();
    image.width = width_;
    image.height = height_;
    image.rgba.resize(size_t(width_) * size_t(height_) * 4);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, image.rgba.data(), width_ * 4) !=
        0) {
        Log::Error(std::string("Cannot read the frame back: ") + SDL_GetError());
        return {};
    }
    return image;
}

// Blocks until the file is written. The scene is drawn anew because SDL does not promise what the
// back buffer holds after a present.
bool RenderSystem::SaveScreenshot(const std::filesystem::path& file) {
    if (!renderer_) {
        Log::Error("Cannot save a screenshot: nothing is drawn without a window or an offscreen target");
        return false;
    }
    DrawScene();
    const Bitmap image = ReadPixels();
    std::string error;
    if (!WritePng(image, file, error)) {
        Log::Error("Screenshot not saved: " + error);
        return false;
    }
    return true;
}

// Draws and reads the frame here and leaves the file to the writer. A true result means only that
// the picture was handed over; whether it was written reaches `done` through the main-thread
// queue, and so does the failure without a renderer.
bool RenderSystem::CaptureScreenshot(std::filesystem::path file, std::function<void(bool)> done) {
    MainThreadQueue* mainThread = &engine_.mainThread();
    if (!renderer_) {
        if (done) mainThread->Post([done] { done(false); });
        return false;
    }
    DrawScene();
    Bitmap image = ReadPixels();
    // The callback captures the queue and not this object, and turns the error into a bool at
    // once, because the string is a reference that may not last until the posted call runs.
    writer_.Write(std::move(image), std::move(file),
                  [mainThread, done](const std::filesystem::path&, const std::string& error) {
                      if (!error.empty()) Log::Error("Screenshot not saved: " + error);
                      if (done) mainThread->Post([done, written = error.empty()] { done(written); });
                  });
    return true;
}

// The path is returned before the file is complete; `done` tells when it is there and whether it
// worked.
std::optional<std::filesystem::path> RenderSystem::CaptureScreenshot(std::function<void(bool)> done) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The formatted time stops at whole seconds, so the milliseconds keep two shots within one
    // second apart. They are not padded: 7 ms gives a name ending in -7.png.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char name[64];
    std::strftime(name, sizeof name, "flipfall-%Y-%m-%d_%H-%M-%S", &local);
    std::filesystem::path file =
        ScreenshotFolder() / (std::string(name) + "-" + std::to_string(millis) + ".png");
    if (!CaptureScreenshot(file, std::move(done))) return std::nullopt;
    return file;
}

std::filesystem::path RenderSystem::ScreenshotFolder() {
    return DataFolder::Path() / "screenshots";
}

// --- Debug view and overlays ------------------------------------------------------------------

int RenderSystem::AddDebugDrawer(DebugDrawer drawer) {
    // Debug drawers and overlays take their ids from the same counter, so an id names one hook of
    // one kind, and handing it to the other kind's remove method does nothing.
    debugDrawers_.push_back({nextHookId_, std::move(drawer)});
    return nextHookId_++;
}

void RenderSystem::RemoveDebugDrawer(int id) {
    std::erase_if(debugDrawers_, [id](const Drawer& d) { return d.id == id; });
}

// Overlays of lower order are drawn first and so lie beneath the others.
int RenderSystem::AddOverlay(int order, std::function<void(RenderSystem&)> draw) {
    overlays_.push_back({nextHookId_, order, std::move(draw)});
    return nextHookId_++;
}

void RenderSystem::RemoveOverlay(int id) {
    std::erase_if(overlays_, [id](const Overlay& o) { return o.id == id; });
}

// --- Textures ---------------------------------------------------------------------------------

std::unique_ptr<Texture> RenderSystem::MakeTexture(std::string name, SDL_Surface* surface, Border border) {
    // Without a renderer the SDL texture stays null and the name, size and border are still kept,
    // so layout can use them. The surface is only read; freeing it stays with the caller.
    SDL_Texture* texture = nullptr;
    if (renderer_) {
        texture = SDL_CreateTextureFromSurface(renderer_, surface);
        if (!texture) {
            Log::Error("Cannot make the texture '" + name + "': " + SDL_GetError());
            return nullptr;
        }
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    }
    auto made = std::make_unique<Texture>(std::move(name), surface->w, surface->h, texture, border);
    if (surface_) {
        // The offscreen target copies the picture itself (PictureCopier) and keeps its pixels.
        if (SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0)) {
            auto pixels = std::make_shared<PixelImage>();
            pixels->width = argb->w;
            pixels->height = argb->h;
            pixels->argb.resize(size_t(argb->w) * size_t(argb->h));
            // The copy goes row by row because the surface may pad its rows, while PixelImage
            // keeps them tight.
            for (int y = 0; y < argb->h; ++y)
                std::memcpy(pixels->argb.data() + size_t(y) * size_t(argb->w),
                            static_cast<const uint8_t*>(argb->pixels) + size_t(y) * size_t(argb->pitch),
                            size_t(argb->w) * 4);
            SDL_FreeSurface(argb);
            made->SetPixels(std::move(pixels));
        }
    }
    return made;
}

// Packs small pictures onto shared pages in shelves: left to right along a shelf as tall as its
// tallest slot, then a new shelf below, then a new page. Only the last page is filled. Null means
// the picture is too large, there is no renderer or a step failed; GetTexture then gives it a
// texture of its own.
std::unique_ptr<Texture> RenderSystem::PlaceOnAtlas(std::string name, const SDL_Surface* surface,
                                                    Border border) {
    const int w = surface->w, h = surface->h;
    if (!renderer_ || w > kAtlasLargest || h > kAtlasLargest || w <= 0 || h <= 0) return nullptr;
    const int slotW = w + 2 * kAtlasGutter, slotH = h + 2 * kAtlasGutter;
    AtlasPage* page = atlas_.empty() ? nullptr : &atlas_.back();
    // With three slots of 258 px on the shelf, shelfX is 774 and a fourth would end at 1032, past
    // 1024, so it starts a new shelf. This must precede the height test, which needs the new
    // shelfY.
    if (page && page->shelfX + slotW > kAtlasPageSize) {
        page->shelfX = 0;
        page->shelfY += page->shelfHeight;
        page->shelfHeight = 0;
    }
    if (!page || page->shelfY + slotH > kAtlasPageSize) {
        SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                                 kAtlasPageSize, kAtlasPageSize);
        if (!texture) {
            Log::Error(std::string("Cannot make an atlas page: ") + SDL_GetError());
            return nullptr;
        }
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
        // SDL does not define what a new static texture holds, so the page is filled with clear
        // pixels before use.
        std::vector<uint32_t> clear(size_t(kAtlasPageSize) * kAtlasPageSize, 0u);
        SDL_UpdateTexture(texture, nullptr, clear.data(), kAtlasPageSize * 4);
        atlas_.push_back({texture, nullptr});
        // Adding a page may move the others in memory, so the pointer is taken again from the
        // vector.
        page = &atlas_.back();
        // The cleared buffer is moved into the page's own pixels here, so the upload from it has
        // to come first. Only the offscreen target needs them.
        if (surface_) page->pixels = std::make_shared<PixelImage>(PixelImage{kAtlasPageSize, kAtlasPageSize, std::move(clear), {}, {}});
    }
    SDL_Surface* converted =
        SDL_ConvertSurfaceFormat(const_cast<SDL_Surface*>(surface), SDL_PIXELFORMAT_ARGB8888, 0);
    if (!converted) return nullptr;
    const std::optional<Color> plain = PlainMiddle(*converted, border);
    std::vector<uint32_t> slot(size_t(slotW) * size_t(slotH));
    for (int y = 0; y < slotH; ++y) {
        // Clamping repeats the edge pixels into the gutter: for a picture 4 px wide the slot is 6,
        // and its columns read 0, 0, 1, 2, 3, 3.
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(converted->pixels) +
                                                            std::clamp(y - kAtlasGutter, 0, h - 1) * converted->pitch);
        for (int x = 0; x < slotW; ++x)
            slot[size_t(y) * size_t(slotW) + size_t(x)] = row[std::clamp(x - kAtlasGutter, 0, w - 1)];
    }
    SDL_FreeSurface(converted);
    const SDL_Rect at{page->shelfX, page->shelfY, slotW, slotH};
    if (SDL_UpdateTexture(page->texture, &at, slot.data(), slotW * 4) != 0) return nullptr;
    // The copier reads this memory and not the SDL texture, so the slot is written to both;
    // otherwise the picture would be missing offscreen.
    if (page->pixels) {
        for (int y = 0; y < slotH; ++y)
            std::copy_n(slot.data() + size_t(y) * size_t(slotW), slotW,
                        page->pixels->argb.data() + size_t(at.y + y) * kAtlasPageSize + size_t(at.x));
        page->pixels->FindRuns(at.y, at.y + slotH); // the runs along the rows it changed
    }
    // The slot is taken only now: a conversion or upload that failed above has returned with the
    // shelf unmoved, and the next picture gets the same place.
    page->shelfX += slotW;
    page->shelfHeight = std::max(page->shelfHeight, slotH);
    // The texture begins inside the gutter: a slot at (0, 0) holds its picture from texel (1, 1).
    auto placed = std::make_unique<Texture>(std::move(name), w, h, page->texture, at.x + kAtlasGutter,
                                            at.y + kAtlasGutter, kAtlasPageSize, kAtlasPageSize, border, plain);
    // All pictures of a page share one pixel buffer, which is null when drawing to a window.
    placed->SetPixels(page->pixels);
    return placed;
}

// Looks in the cache, then the built-in art, then for a .png resource, and keeps the result under
// the name. The texture stays owned here: the pointer ends when the name is replaced or destroyed
// or the target is closed.
const Texture* RenderSystem::GetTexture(std::string_view name) {
    if (auto it = textures_.find(name); it != textures_.end()) return it->second.get();
    std::unique_ptr<Texture> texture;
    if (const ArtEntry* entry = Art::Find(name)) {
        // The cache's surface is only read while the texture copies it.
        if (const SDL_Surface* surface = Art::Surface(name)) {
            // The atlas is tried first, so that small pictures can share a batch.
            texture = PlaceOnAtlas(std::string(name), surface, entry->border);
            if (!texture) texture = MakeTexture(std::string(name), const_cast<SDL_Surface*>(surface), entry->border);
        }
    } else if (const auto file = Assets::FindResource(name); file && file->extension() == ".png") {
        if (SDL_Surface* loaded = IMG_Load(file->string().c_str())) {
            texture = MakeTexture(std::string(name), loaded, {});
            SDL_FreeSurface(loaded);
        } else {
            Log::Error("Cannot read the sprite " + file->string() + ": " + IMG_GetError());
        }
    } else {
        Log::Error("Unknown sprite '" + std::string(name) + "'");
    }
    // An unknown name is remembered too, so it is reported once.
    return textures_.emplace(std::string(name), std::move(texture)).first->second.get();
}

// Puts the new texture under the name in place of any old one, whose pointers are no longer valid
// afterwards. The surface remains the caller's.
const Texture* RenderSystem::CreateTexture(std::string name, SDL_Surface* surface, Border border) {
    if (!surface) return nullptr;
    Flush(); // the batch may use the texture being replaced
    std::unique_ptr<Texture> texture = MakeTexture(name, surface, border);
    auto& slot = textures_[name];
    slot = std::move(texture);
    return slot.get();
}

const Texture* RenderSystem::CreateTexture(std::string name, const Bitmap& image, Border border) {
    if (image.empty()) return nullptr;
    // The surface borrows the bitmap's pixels without copying them, so the bitmap has to last
    // until the texture is made; freeing the surface leaves the pixels alone.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.rgba.data()), image.width, image.height,
                                           32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return nullptr;
    const Texture* texture = CreateTexture(std::move(name), surface, border);
    SDL_FreeSurface(surface);
    return texture;
}

// The batch is drawn first, since it may still point at this texture. A name remembered as unknown
// is forgotten too, so the next GetTexture looks for it again. Atlas shelves do not move back, so
// a slot is not reused.
void RenderSystem::DestroyTexture(std::string_view name) {
    if (auto it = textures_.find(name); it != textures_.end()) {
        Flush();
        textures_.erase(it);
    }
}

// --- Drawing ----------------------------------------------------------------------------------

void RenderSystem::Flush() {
    // Hands the batch to SDL as one draw call. The batch's texture stays set, so pieces that
    // follow with the same one simply start filling it again.
    if (!renderer_ || batchIndices_.empty()) {
        batchVertices_.clear();
        batchIndices_.clear();
        return;
    }
    copier_.Settle(); // SDL draws over the rows the copier still owes the target
    SDL_RenderGeometry(renderer_, batchTexture_, batchVertices_.data(), int(batchVertices_.size()),
                       batchIndices_.data(), int(batchIndices_.size()));
    ++drawCalls_;
    batchVertices_.clear();
    batchIndices_.clear();
}

// Adds triangles to the batch in the order they are to be drawn, first drawing what is there if
// the two cannot go together.
void RenderSystem::Batch(const Texture* texture, std::span<const Vertex> vertices,
                         std::span<const int> indices) {
    if (!renderer_ || vertices.empty() || indices.empty()) return;
    SDL_Texture* sdl = texture ? texture->sdl() : nullptr;
    // SDL textures are compared, not Texture objects, so different pictures of one atlas page stay
    // in one batch. The old batch must go before the texture changes, as Flush draws with the
    // current one. A single call larger than the limit still goes through whole, in a batch of its
    // own.
    if (sdl != batchTexture_ || batchVertices_.size() + vertices.size() > kMaxBatchVertices) {
        Flush();
        batchTexture_ = sdl;
    }
    ++pieces_;
    // Indices count from the call's own first vertex and are moved up by what the batch holds:
    // after one quad, 0, 1, 2, 0, 2, 3 becomes 4, 5, 6, 4, 6, 7.
    const int base = int(batchVertices_.size());
    for (const Vertex& v : vertices) {
        // The vertex gives its place within the picture; OnTexture turns that into a place on the
        // texture, which may be an atlas page.
        const Vec2 uv = texture ? texture->OnTexture(v.uv) : Vec2{};
        batchVertices_.push_back({{v.position.x, v.position.y}, ToSdl(v.color), {uv.x, uv.y}});
    }
    // An index outside the call's vertices is left out, so it cannot reach those of another piece.
    for (int i : indices)
        if (i >= 0 && size_t(i) < vertices.size()) batchIndices_.push_back(base + i);
}

// Takes one of three ways: a plain fill for a picture of one colour on a software renderer, a
// direct copy for an upright picture on the offscreen target, and textured triangles for the rest.
// No texture means the "white" picture; a quad without size or alpha draws nothing.
void RenderSystem::DrawQuad(const Quad& quad) {
    if (!renderer_ || quad.color.a <= 0.0f || quad.size.x <= 0.0f || quad.size.y <= 0.0f) return;
    const Texture* texture = quad.texture ? quad.texture : GetTexture("white");
    if (!texture || !texture->sdl()) return;
    const float hx = quad.size.x * 0.5f, hy = quad.size.y * 0.5f;
    // Skip what lies wholly off the screen.
    const float reach = std::sqrt(hx * hx + hy * hy);
    // Half the diagonal bounds the quad at any angle, so the test needs no turning. With half
    // sizes 30 and 40 the reach is 50: a centre at x = -51 is dropped and one at -49 is kept.
    if (quad.center.x + reach < 0.0f || quad.center.y + reach < 0.0f ||
        quad.center.x - reach > float(width_) || quad.center.y - reach > float(height_))
        return;
    // Two triangles in the batch, their colour in the corners. The software renderer copies one
    // square to the screen as a filtered rectangle; turned, it samples the nearest texel.
    Vec2 across, down;
    ScreenAxes(quad.angle, across, down);
    const Vec2 x = across * hx, y = down * hy;
    // At least one texel across: the middle of a picture whose borders meet (a bar's frame as tall as
    // its two borders) is the one row where they meet, stretched.
    const float texelU = 1.0f / float(std::max(1, texture->width()));
    const float texelV = 1.0f / float(std::max(1, texture->height()));
    // The widening comes before the swap below: a flipped picture then has u1 below u0, which the
    // copier reads as mirrored.
    float u0 = quad.uv.x, u1 = quad.uv.x + std::max(quad.uv.width, texelU);
    float v0 = quad.uv.y, v1 = quad.uv.y + std::max(quad.uv.height, texelV);
    if (quad.flipX) std::swap(u0, u1);
    if (quad.flipY) std::swap(v0, v1);
    // A picture of one colour is a plain fill of it, which the software renderer does in one pass.
    const bool plain = software_ && texture->border().empty() && texture->plainMiddle();
    // A plain fill needs a picture without borders, because the colour found covers only the
    // middle inside them. The axes can be compared exactly since ScreenAxes gives exact ones for
    // whole turns.
    if (!plain && across == Vec2{1.0f, 0.0f} && down == Vec2{0.0f, 1.0f} && CopiesItself(*texture)) {
        // Upright on the offscreen target: copied by the game, in the whole pixels SDL would cover.
        const PixelImage& page = *texture->pixels();
        // Places on the page run from 0 to 1; times the page's size they are the texels the copier
        // counts in.
        const Vec2 a = texture->OnTexture({u0, v0}), b = texture->OnTexture({u1, v1});
        const int w = int(quad.size.x), h = int(quad.size.y);
        pieceScratch_.assign(1, {a.x * float(page.width), a.y * float(page.height), b.x * float(page.width),
                                 b.y * float(page.height), 0, 0, w, h});
        // Position and size are cut to whole pixels separately: centre 10.5 with width 10.5 starts
        // at 5.25, so the copy starts at 5 and is 10 wide.
        CopyPieces(*texture, pieceScratch_, int(quad.center.x - hx), int(quad.center.y - hy), w, h, quad.color);
        return;
    }
    const Color color = plain ? Tint(quad.color, *texture->plainMiddle()) : quad.color;
    const std::array<Vertex, 4> corners{Vertex{quad.center - x - y, color, {u0, v0}},
                                        Vertex{quad.center + x - y, color, {u1, v0}},
                                        Vertex{quad.center + x + y, color, {u1, v1}},
                                        Vertex{quad.center - x + y, color, {u0, v1}}};
    Batch(plain ? nullptr : texture, corners, kQuadIndices);
}

void RenderSystem::DrawRect(const Rect& rect, Color color) {
    DrawQuad({nullptr, rect.center(), {rect.width, rect.height}, 0.0f, color});
}

// The test matters because DrawQuad would take a missing texture for a white fill and cover the
// rectangle.
void RenderSystem::DrawTexture(const Texture* texture, const Rect& rect, Color color, Rect uv) {
    if (!texture) return;
    Quad quad{texture, rect.center(), {rect.width, rect.height}, 0.0f, color};
    quad.uv = uv;
    DrawQuad(quad);
}

void RenderSystem::DrawNineSlice(const Texture* texture, const Rect& rect, Color color, float borderScale) {
    Quad frame{texture, rect.center(), {rect.width, rect.height}, 0.0f, color};
    DrawNineSlice(frame, borderScale);
}

// Corners keep their size, edges stretch one way and the middle both ways. The result is one mesh
// when the frame is turned, one kept copy when it is upright offscreen, and up to nine quads
// otherwise; a picture without borders is an ordinary quad.
void RenderSystem::DrawNineSlice(const Quad& frame, float borderScale) {
    const Texture* texture = frame.texture;
    if (!texture || !texture->sdl() || !renderer_ || frame.color.a <= 0.0f) return;
    const Border b = texture->border();
    if (b.empty()) {
        DrawQuad(frame);
        return;
    }
    // A frame turned by a whole quarter turn is still a rectangle on the screen.
    const float quarterTurns = frame.angle / 90.0f;
    // The tolerance is the same as in ScreenAxes, so a frame treated as square here also gets
    // exact axes.
    const bool squareToScreen = std::abs(quarterTurns - std::round(quarterTurns)) < 1e-4f;
    Vec2 across, down;
    ScreenAxes(frame.angle, across, down);

    float left = b.left * borderScale, right = b.right * borderScale;
    float top = b.top * borderScale, bottom = b.bottom * borderScale;
    // A rectangle smaller than its corners shrinks them evenly.
    if (left + right > frame.size.x && left + right > 0.0f) {
        // Borders of 10 and 30 in a frame 20 px wide give k = 0.5 and become 5 and 15; the middle
        // then has no width and is skipped further down.
        const float k = frame.size.x / (left + right);
        left *= k;
        right *= k;
    }
    if (top + bottom > frame.size.y && top + bottom > 0.0f) {
        const float k = frame.size.y / (top + bottom);
        top *= k;
        bottom *= k;
    }
    // Edges across the frame, measured from its top-left corner before it is turned.
    float xs[4] = {0.0f, left, frame.size.x - right, frame.size.x};
    float ys[4] = {0.0f, top, frame.size.y - bottom, frame.size.y};
    const float tw = float(texture->width()), th = float(texture->height());
    // These come from the unscaled borders: 8 px borders on a picture 32 px wide give 0, 0.25,
    // 0.75 and 1. The border scale changes only the size on the screen.
    const float us[4] = {0.0f, b.left / tw, 1.0f - b.right / tw, 1.0f};
    const float vs[4] = {0.0f, b.top / th, 1.0f - b.bottom / th, 1.0f};
    if (!squareToScreen) {
        // Turned, the nine pieces are one mesh of triangles that share their edges exactly: copies
        // turned one by one land on whole pixels and leave seams between them.
        std::array<Vertex, 16> vertices;
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 4; ++col)
                vertices[size_t(row * 4 + col)] = {frame.center + across * (xs[col] - frame.size.x * 0.5f) +
                                                       down * (ys[row] - frame.size.y * 0.5f),
                                                   frame.color,
                                                   {us[col], vs[row]}};
        std::array<int, 54> indices;
        size_t n = 0;
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                // The corners lie four to a row, so the cell below a vertex starts at i + 4. The
                // middle cell has i = 5 and the triangles 5, 6, 10 and 5, 10, 9; nine cells of six
                // indices fill the 54.
                const int i = row * 4 + col;
                for (int corner : {i, i + 1, i + 5, i, i + 5, i + 4})
                    indices[n++] = corner;
            }
        DrawTriangles(texture, vertices, indices);
        return;
    }
    // Square to the screen the pieces are copies that meet on whole pixels, so that they tile without
    // seams. An edge at `e` along an axis lies at centre + sign (e - half) on the screen axis it runs on.
    auto snap = [](float* edges, float length, Vec2 axis, Vec2 center) {
        // After a quarter turn an axis has one component of 1 or -1 and the other 0, so this picks
        // the screen axis it runs along and its direction.
        const bool alongX = std::abs(axis.x) > 0.5f;
        const float sign = alongX ? axis.x : axis.y, c = alongX ? center.x : center.y;
        // Each edge goes to the screen, is rounded there and comes back to the frame's measure.
        // With centre 100.3, length 21 and sign 1, edge 5 lies at 94.8, rounds to 95 and returns
        // as 5.2. Neighbouring pieces share the edge and so meet exactly.
        for (int i = 0; i < 4; ++i)
            edges[i] = sign * (std::round(c + sign * (edges[i] - length * 0.5f)) - c) + length * 0.5f;
    };
    snap(xs, frame.size.x, across, frame.center);
    snap(ys, frame.size.y, down, frame.center);
    if (across == Vec2{1.0f, 0.0f} && down == Vec2{0.0f, 1.0f} && CopiesItself(*texture)) {
        // Upright on the offscreen target: the nine pieces are kept as one picture of the panel.
        const PixelImage& page = *texture->pixels();
        // From here `left` and `top` are screen pixels and hide the scaled borders of the same
        // names. The snapped edges are whole but for float error, which the rounding removes.
        const int left = int(std::lround(frame.center.x + xs[0] - frame.size.x * 0.5f));
        const int top = int(std::lround(frame.center.y + ys[0] - frame.size.y * 0.5f));
        int px[4], py[4]; // the edges on the screen, from the panel's top-left corner
        for (int i = 0; i < 4; ++i) {
            px[i] = int(std::lround(frame.center.x + xs[i] - frame.size.x * 0.5f)) - left;
            py[i] = int(std::lround(frame.center.y + ys[i] - frame.size.y * 0.5f)) - top;
        }
        pieceScratch_.clear();
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                // Pieces without width or height, such as the middle of a frame shrunk to its
                // borders, are left out.
                if (px[col + 1] <= px[col] || py[row + 1] <= py[row]) continue;
                const Vec2 a = texture->OnTexture({us[col], vs[row]});
                const Vec2 z = texture->OnTexture({us[col + 1], vs[row + 1]});
                PictureCopier::Piece piece{a.x * float(page.width), a.y * float(page.height), z.x * float(page.width),
                                           z.y * float(page.height), px[col], py[row], px[col + 1], py[row + 1]};
                if (row == 1 && col == 1 && texture->plainMiddle()) {
                    // The picture's own colour, still untinted: the frame's colour goes to
                    // CopyPieces and tints all pieces alike. Tinting here as well would apply it
                    // twice.
                    const SDL_Color c = ToSdl(*texture->plainMiddle());
                    piece.plain = true;
                    piece.color = (uint32_t(c.a) << 24) | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
                }
                pieceScratch_.push_back(piece);
            }
        // The first edges are 0 by construction, so the last ones are the panel's width and
        // height.
        CopyPieces(*texture, pieceScratch_, left, top, px[3], py[3], frame.color);
        return;
    }
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            if (xs[col + 1] <= xs[col] || ys[row + 1] <= ys[row]) continue;
            const Vec2 local{(xs[col] + xs[col + 1]) * 0.5f - frame.size.x * 0.5f,
                             (ys[row] + ys[row + 1]) * 0.5f - frame.size.y * 0.5f};
            Quad piece = frame;
            // The piece keeps the frame's angle and its size in the frame's own axes; only its
            // centre is carried along the turned axes.
            piece.center = frame.center + across * local.x + down * local.y;
            piece.size = {xs[col + 1] - xs[col], ys[row + 1] - ys[row]};
            piece.uv = {us[col], vs[row], us[col + 1] - us[col], vs[row + 1] - vs[row]};
            // Each piece would be mirrored within its own place and not across the frame, so the
            // frame's flips are not passed on.
            piece.flipX = piece.flipY = false;
            if (row == 1 && col == 1 && software_ && texture->plainMiddle()) {
                // The middle of one colour, the most of a panel's pixels, is a plain fill.
                piece.texture = nullptr;
                piece.color = Tint(frame.color, *texture->plainMiddle());
            }
            DrawQuad(piece);
        }
}

void RenderSystem::CopyPieces(const Texture& texture, const std::vector<PictureCopier::Piece>& pieces, int x, int y,
                              int width, int height, Color color) {
    // Flush only queues the batch with SDL, while the copy writes to the surface at once. Without
    // both calls, things drawn earlier would land on top of it.
    Flush();
    SDL_RenderFlush(renderer_); // what SDL was given lies under the copy
    SDL_Rect clip{0, 0, width_, height_};
    if (!clips_.empty()) {
        const Rect& c = clips_.back();
        // Rounded as in PushClip, so that copies and SDL's drawing are cut at the same pixels.
        clip = {int(std::floor(c.x)), int(std::floor(c.y)), int(std::ceil(c.width)), int(std::ceil(c.height))};
    }
    // A copy counts as one draw call however many pieces it has, and as none when it lies outside
    // the clip.
    if (copier_.Copy(*surface_, texture.pixels(), pieces, x, y, width, height, ToSdl(color), clip)) {
        ++drawCalls_;
        pieces_ += int(pieces.size());
    }
}

// Takes triangles of any shape straight to the batch, without DrawQuad's screen test or the
// copier. No texture means the "white" picture, so that the vertex colours show by themselves.
void RenderSystem::DrawTriangles(const Texture* texture, std::span<const Vertex> vertices,
                                 std::span<const int> indices) {
    if (!renderer_) return;
    if (!texture) texture = GetTexture("white");
    if (!texture || !texture->sdl()) return;
    Batch(texture, vertices, indices);
}

// Draws a stroke as a quad around the segment, its colour running from `ca` at `a` to `cb` at `b`.
void RenderSystem::DrawLine(Vec2 a, Vec2 b, float width, Color ca, Color cb) {
    if (!renderer_) return;
    const Vec2 d = b - a;
    const float length = d.Length();
    // The length is divided by below, so a line with almost none is dropped here.
    if (length < 1e-4f || width <= 0.0f) return;
    // The stroke texture fades at its long edges; widen it by a pixel so the visible width is `width`.
    const Vec2 n = Vec2{-d.y, d.x} * ((width + 1.0f) * 0.5f / length);
    // `n` reaches from the segment to one long edge: from (0, 0) to (10, 0) with width 2 it is (0,
    // 1.5), a quad 3 px wide. The v coordinate runs across the stroke, where the texture fades.
    const std::array<Vertex, 4> vertices{Vertex{a + n, ca, {0.0f, 0.0f}}, Vertex{b + n, cb, {1.0f, 0.0f}},
                                         Vertex{b - n, cb, {1.0f, 1.0f}}, Vertex{a - n, ca, {0.0f, 1.0f}}};
    static constexpr std::array<int, 6> kIndices{0, 1, 2, 0, 2, 3};
    DrawTriangles(GetTexture("line"), vertices, kIndices);
}

// Finds a rasterised text or makes it. The key holds what changes the glyphs' pixels; the colour
// is not in it, because text is rasterised white and tinted when drawn, so one entry serves all
// colours.
RenderSystem::TextEntry* RenderSystem::Text(std::string_view text, const TextStyle& style, float wrapWidth) {
    const int size = std::max(1, int(std::lround(style.size)));
    // SDL_ttf takes 0 as breaking at line breaks only. The box's width then stays out of the key,
    // and an unwrapped label shares one entry across boxes of different widths.
    const int wrap = style.wrap ? std::max(1, int(wrapWidth)) : 0;
    std::string key;
    key.reserve(text.size() + 24);
    key.append(text);
    // The separator keeps digits at the end of a text apart from the size. Size 20, bold, align
    // value 1 and wrap 300 add 20b1:300 after it.
    key += '\x1f';
    key += std::to_string(size) + (style.bold ? "b" : "r") + std::to_string(int(style.align)) + ":" +
           std::to_string(wrap);
    const int64_t frame = engine_.time().frameCount();
    if (auto it = texts_.find(key); it != texts_.end()) {
        it->second.lastUsed = frame;
        return &it->second;
    }
    TextEntry entry;
    entry.lastUsed = frame;
    if (TTF_Font* font = fonts_.Get(size, style.bold); font && !text.empty()) {
        // The alignment is a setting of the font, which other texts share, so it is set again
        // before each rasterising.
        TTF_SetFontWrappedAlign(font, style.align == TextAlign::Center  ? TTF_WRAPPED_ALIGN_CENTER
                                      : style.align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                        : TTF_WRAPPED_ALIGN_LEFT);
        // SDL_ttf needs a terminated string, which a string_view does not promise.
        const std::string utf8(text);
        if (SDL_Surface* surface =
                TTF_RenderUTF8_Blended_Wrapped(font, utf8.c_str(), {255, 255, 255, 255}, Uint32(wrap))) {
            entry.size = {float(surface->w), float(surface->h)};
            // Without a renderer the surface serves only to give the size.
            if (renderer_) entry.texture = MakeTexture("text", surface, {});
            SDL_FreeSurface(surface);
        }
    } else if (font && text.empty()) {
        // An empty text is as tall as a line and has no width, so an empty label or field keeps
        // its height in a layout.
        entry.size = {0.0f, float(TTF_FontHeight(font))};
    }
    return &texts_.emplace(std::move(key), std::move(entry)).first->second;
}

void RenderSystem::EvictUnusedText() {
    const int64_t frame = engine_.time().frameCount();
    // A text last used in frame 100 is still kept in frame 220 and goes in frame 221. In a drawn
    // frame this runs after the last flush, so the batch no longer points at its texture.
    std::erase_if(texts_,
                  [frame](const auto& item) { return frame - item.second.lastUsed > kTextKeepFrames; });
}

// Measuring rasterises the text and caches it, so drawing it later with the same style and width
// costs no second pass.
Vec2 RenderSystem::MeasureText(std::string_view text, const TextStyle& style, float wrapWidth) {
    const TextEntry* entry = Text(text, style, wrapWidth);
    return entry ? entry->size : Vec2{};
}

// The box's width sets the wrapping and the box places the result, but nothing is cut: a text
// larger than its box runs over it unless a clip is pushed.
void RenderSystem::DrawText(std::string_view text, const Rect& box, const TextStyle& style) {
    if (!renderer_ || text.empty() || style.color.a <= 0.0f) return;
    const TextEntry* entry = Text(text, style, box.width);
    if (!entry || !entry->texture) return;
    const Vec2 size = entry->size;
    float x = box.x, y = box.y;
    // SDL_ttf has aligned the lines against each other; this places the block as a whole. A block
    // 41 px wide in a box of 100 at x = 10 comes to 39.5, and is drawn at 40.
    if (style.align == TextAlign::Center)
        x += (box.width - size.x) * 0.5f;
    else if (style.align == TextAlign::Right)
        x += box.width - size.x;
    if (style.verticalAlign == TextVerticalAlign::Middle)
        y += (box.height - size.y) * 0.5f;
    else if (style.verticalAlign == TextVerticalAlign::Bottom)
        y += box.height - size.y;
    // Whole pixels keep the glyphs as sharp as they were rasterised.
    DrawTexture(entry->texture.get(), {std::round(x), std::round(y), size.x, size.y}, style.color);
}

// Narrows drawing to the part of `rect` inside the clip in force, so a nested clip cannot reach
// beyond the outer one. What is batched belongs to the old clip and is drawn first. The stack is
// kept without a renderer too, so pushes and pops still pair up.
void RenderSystem::PushClip(const Rect& rect) {
    Flush();
    const Rect clipped = clips_.empty() ? rect : Rect::Intersect(clips_.back(), rect);
    clips_.push_back(clipped);
    if (!renderer_) return;
    // The corner is rounded down and the size up, each by itself: x = 10.4 with width 20.2 gives
    // 10 and 21.
    const SDL_Rect r{int(std::floor(clipped.x)), int(std::floor(clipped.y)), int(std::ceil(clipped.width)),
                     int(std::ceil(clipped.height))};
    SDL_RenderSetClipRect(renderer_, &r);
}

// A pop without a push does nothing. The batch is drawn before the clip goes, as its pieces were
// meant to be cut by it.
void RenderSystem::PopClip() {
    if (clips_.empty()) return;
    Flush();
    clips_.pop_back();
    if (!renderer_) return;
    if (clips_.empty()) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    // The entry below is already intersected with those under it, so it can be set as it stands.
    const Rect& c = clips_.back();
    const SDL_Rect r{int(std::floor(c.x)), int(std::floor(c.y)), int(std::ceil(c.width)),
                     int(std::ceil(c.height))};
    SDL_RenderSetClipRect(renderer_, &r);
}

// No value means that drawing is limited by the target alone; otherwise the rectangle already
// includes the clips around it.
std::optional<Rect> RenderSystem::clip() const {
    if (clips_.empty()) return std::nullopt;
    return clips_.back();
}

// --- Bookkeeping ------------------------------------------------------------------------------

void RenderSystem::Register(Renderer& renderer) {
    // An index of SIZE_MAX marks a renderer that is not in the list, so registering twice changes
    // nothing. A renderer that comes back gets a new serial and is drawn after its equals.
    if (renderer.registryIndex_ != SIZE_MAX) return;
    renderer.serial_ = nextSerial_++;
    renderer.registryIndex_ = renderers_.size();
    renderers_.push_back(&renderer);
}

void RenderSystem::Unregister(Renderer& renderer) {
    const size_t i = renderer.registryIndex_;
    // The slot must hold this very renderer, so one that was not registered, or was already
    // removed, is ignored.
    if (i >= renderers_.size() || renderers_[i] != &renderer) return;
    // The last renderer fills the gap, so nothing else moves: removing B from A, B, C, D leaves A,
    // D, C with D at index 1. The list's order does not matter, since SortedRenderers sorts a
    // copy.
    renderers_[i] = renderers_.back();
    renderers_[i]->registryIndex_ = i;
    renderers_.pop_back();
    // Set last, because when the renderer is itself the last in the list, the step above has just
    // written its old index back.
    renderer.registryIndex_ = SIZE_MAX;
}

void RenderSystem::Register(Camera& camera) {
    // Cameras keep no index, so the list is searched; registering one again keeps its serial and
    // its place among equal depths.
    if (std::find(cameras_.begin(), cameras_.end(), &camera) != cameras_.end()) return;
    camera.serial_ = nextSerial_++;
    cameras_.push_back(&camera);
}

void RenderSystem::Unregister(Camera& camera) {
    std::erase(cameras_, &camera);
}

} // namespace eng
