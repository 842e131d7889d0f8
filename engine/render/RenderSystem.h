#pragma once

#include "engine/core/Engine.h"
#include "engine/render/Bitmap.h"
#include "engine/render/DebugDraw.h"
#include "engine/render/Draw.h"
#include "engine/render/Font.h"
#include "engine/render/PictureCopier.h"
#include "engine/render/ScreenshotWriter.h"
#include "engine/render/Texture.h"

#include <SDL.h>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class Camera;
class Renderer;

/// Where frames go.
enum class RenderMode {
    Headless,  // nothing is drawn; sizes and camera mapping still work
    Offscreen, // SDL's software renderer on a surface in memory: no display server needed
    Window,    // an SDL window on the display
};

struct WindowSettings {
    std::string title = "Flipfall";
    int width = 1280;        // points (pixels on a display without scaling)
    int height = 720;        // points
    bool fullscreen = false; // borderless, at the desktop's resolution
    bool vsync = true;       // present at the display's frame rate
};

/// The engine's drawing: the world through its cameras (sprites, lines, particles sorted by sorting
/// order then z), then the debug view, then overlays such as the interface, all in screen pixels of
/// the target. One per engine. Drawing calls are meant for overlays and debug drawers, which the
/// system calls while it draws a frame.
class RenderSystem final : public EngineSystem {
public:
    explicit RenderSystem(Engine& engine);
    ~RenderSystem() override;
    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;

    /// The engine's render system, added (headless) when it has none.
    static RenderSystem& Of(Engine& engine);

    // --- Target -------------------------------------------------------------------------------
    /// Opens the game window. False (logged) when there is no display or no renderer.
    bool OpenWindow(const WindowSettings& settings = {});
    /// Draws into memory of `width` x `height` px. Needs no video driver.
    bool OpenOffscreen(int width = 1280, int height = 720);
    /// Draws nothing; the screen is taken to be `width` x `height` px for cameras and input.
    void SetHeadless(int width = 1920, int height = 1080);
    RenderMode mode() const { return mode_; }
    int pixelWidth() const { return width_; }
    int pixelHeight() const { return height_; }
    Vec2 screenSize() const { return {float(width_), float(height_)}; }
    /// Pixels per window point (above 1 on high-density displays).
    float pixelsPerPoint() const { return pixelsPerPoint_; }
    bool fullscreen() const { return fullscreen_; }
    void SetFullscreen(bool fullscreen);
    /// Refresh rate of the window's display, Hz; 0 when unknown or without a window.
    int displayRefreshRate() const;
    SDL_Window* window() const { return window_; }
    SDL_Renderer* renderer() const { return renderer_; }

    // --- Frames -------------------------------------------------------------------------------
    /// Applies the window keys (F11 fullscreen, F3 debug view), draws the frame and shows it.
    void Render() override;
    /// Draws the current scene into the target without showing it.
    void DrawScene();
    /// Draws the world as `camera` sees it into the screen rectangle `target` (px), over its
    /// background colour: the picture of a camera that renders to an image.
    void DrawCameraView(const Camera& camera, const Rect& target);
    /// Frames drawn so far.
    int64_t framesDrawn() const { return framesDrawn_; }
    /// Whether Render() draws the frames (the default). Off, the frames still run as they would, the
    /// target keeps its last picture and only SaveScreenshot and DrawScene draw: a screenshot after
    /// many frames draws only the one it keeps.
    bool drawsFrames() const { return drawsFrames_; }
    void SetDrawsFrames(bool draws) { drawsFrames_ = draws; }
    /// Renderer calls that drew triangles in the last frame drawn: one per run of pieces that share
    /// a texture and a clip.
    int drawCallsLastFrame() const { return drawCallsLastFrame_; }
    /// Pieces (quads, strokes, meshes) those calls drew.
    int piecesLastFrame() const { return piecesLastFrame_; }

    // --- Screenshots --------------------------------------------------------------------------
    /// Draws the scene now and writes it to `file` as PNG before returning.
    bool SaveScreenshot(const std::filesystem::path& file);
    /// Draws the scene now and writes it to `file` on a background thread; `done` (if any) runs on
    /// the main thread at a later frame with whether the file was written. False at once when
    /// nothing can be drawn (headless).
    bool CaptureScreenshot(std::filesystem::path file, std::function<void(bool written)> done = {});
    /// Like the above, into ScreenshotFolder() under a name made of the local date and time.
    std::optional<std::filesystem::path> CaptureScreenshot(std::function<void(bool written)> done = {});
    /// The data folder's "screenshots".
    static std::filesystem::path ScreenshotFolder();
    /// The target's current pixels (empty in headless mode).
    Bitmap ReadPixels();
    ScreenshotWriter& screenshotWriter() { return writer_; }

    // --- Debug view and overlays --------------------------------------------------------------
    bool debugView() const { return debugView_; }
    void SetDebugView(bool on) { debugView_ = on; }
    /// Adds a drawer called every frame while the debug view is on; returns its id.
    int AddDebugDrawer(DebugDrawer drawer);
    void RemoveDebugDrawer(int id);
    /// Adds something drawn after the world in screen pixels, in increasing `order`; returns its id.
    int AddOverlay(int order, std::function<void(RenderSystem&)> draw);
    void RemoveOverlay(int id);

    // --- Textures -----------------------------------------------------------------------------
    // Textures belong to the current target: opening another one (or going headless) destroys them,
    // so hold names, not pointers, across such a change.
    /// The texture of an art name or a PNG resource path, made on first use; none (logged once) when
    /// the name is unknown. In headless mode textures only carry their size.
    const Texture* GetTexture(std::string_view name);
    /// A texture from the pixels of `surface` (copied), under `name`, replacing one of that name.
    const Texture* CreateTexture(std::string name, SDL_Surface* surface, Border border = {});
    const Texture* CreateTexture(std::string name, const Bitmap& image, Border border = {});
    void DestroyTexture(std::string_view name);

    // --- Drawing in screen pixels -------------------------------------------------------------
    void DrawQuad(const Quad& quad);
    void DrawRect(const Rect& rect, Color color);
    void DrawTexture(const Texture* texture, const Rect& rect, Color color,
                     Rect uv = {0.0f, 0.0f, 1.0f, 1.0f});
    /// Stretches the texture's middle and keeps its border insets at `borderScale` times their size.
    void DrawNineSlice(const Texture* texture, const Rect& rect, Color color, float borderScale = 1.0f);
    /// The same over a turned frame (texture, centre, size, angle and colour of `frame`; its uv and
    /// flips are not used): every piece turns with the frame about its centre.
    void DrawNineSlice(const Quad& frame, float borderScale = 1.0f);
    /// Triangles: each three indices into `vertices` make one. No texture: plain colour.
    void DrawTriangles(const Texture* texture, std::span<const Vertex> vertices,
                       std::span<const int> indices);
    /// A stroke `width` px wide from a to b, its colour blending from ca to cb.
    void DrawLine(Vec2 a, Vec2 b, float width, Color ca, Color cb);
    void DrawLine(Vec2 a, Vec2 b, float width, Color color) { DrawLine(a, b, width, color, color); }
    /// Sets `text` (UTF-8, '\n' breaks lines) inside `box` as the style aligns it.
    void DrawText(std::string_view text, const Rect& box, const TextStyle& style);
    /// Size of the text as DrawText would set it, px; `wrapWidth` applies when the style wraps.
    Vec2 MeasureText(std::string_view text, const TextStyle& style, float wrapWidth = 0.0f);
    /// Limits drawing to `rect` (within any clip already set) until the matching PopClip.
    void PushClip(const Rect& rect);
    void PopClip();
    std::optional<Rect> clip() const;

    // --- Bookkeeping for cameras and renderers ------------------------------------------------
    void Register(Renderer& renderer);
    void Unregister(Renderer& renderer);
    void Register(Camera& camera);
    void Unregister(Camera& camera);
    const std::vector<Camera*>& cameras() const { return cameras_; }
    size_t rendererCount() const { return renderers_.size(); }
    /// The renderers in drawing order.
    std::vector<Renderer*> SortedRenderers() const;

    void OnObjectDestroyed(SceneObject& object) override { (void)object; }

private:
    struct TextEntry {
        std::unique_ptr<Texture> texture; // none in headless mode
        Vec2 size;                        // px
        int64_t lastUsed = 0;             // engine frame
    };
    struct Overlay {
        int id;
        int order;
        std::function<void(RenderSystem&)> draw;
    };
    struct Drawer {
        int id;
        DebugDrawer draw;
    };
    class ScreenDebugDraw;
    /// A texture that generated pictures share, filled shelf by shelf from its top-left corner.
    struct AtlasPage {
        SDL_Texture* texture = nullptr;
        std::shared_ptr<PixelImage> pixels; // the offscreen target's copy of the page
        int shelfX = 0, shelfY = 0, shelfHeight = 0; // px: where the next picture goes
    };

    void Close();
    void DestroyTextures();
    void UpdateScreenSize();
    void Flush();
    /// Whether pictures square to the pixels are copied by the game (the offscreen target).
    bool CopiesItself(const Texture& texture) const { return surface_ && texture.pixels(); }
    /// Hands what SDL has been given to it and copies `pieces` of the texture's pixels itself.
    void CopyPieces(const Texture& texture, const std::vector<PictureCopier::Piece>& pieces, int x, int y,
                    int width, int height, Color color);
    /// Adds triangles to the batch; no texture: plain colour.
    void Batch(const Texture* texture, std::span<const Vertex> vertices, std::span<const int> indices);
    TextEntry* Text(std::string_view text, const TextStyle& style, float wrapWidth);
    void EvictUnusedText();
    std::unique_ptr<Texture> MakeTexture(std::string name, SDL_Surface* surface, Border border);
    /// The picture on an atlas page (a new page when the last is full); none when it is too large
    /// to share one or cannot be copied there.
    std::unique_ptr<Texture> PlaceOnAtlas(std::string name, const SDL_Surface* surface, Border border);

    Engine& engine_;
    RenderMode mode_ = RenderMode::Headless;
    int width_ = 1920;
    int height_ = 1080;
    float pixelsPerPoint_ = 1.0f;
    bool fullscreen_ = false;
    bool videoInitialised_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Surface* surface_ = nullptr; // the offscreen target
    // SDL's software renderer (offscreen, or a window without a graphics driver): it fills a plain
    // rectangle in one pass, while a stretched picture costs it scratch copies and three passes.
    bool software_ = false;

    std::map<std::string, std::unique_ptr<Texture>, std::less<>> textures_; // none: unknown name
    std::vector<AtlasPage> atlas_;
    std::map<std::string, TextEntry, std::less<>> texts_;
    FontLibrary fonts_;

    std::vector<Renderer*> renderers_;
    std::vector<Camera*> cameras_;
    uint64_t nextSerial_ = 1;

    std::vector<Overlay> overlays_;
    std::vector<Drawer> debugDrawers_;
    int nextHookId_ = 1;
    bool debugView_ = false;

    // The batch of triangles waiting to be handed to SDL (one texture at a time).
    SDL_Texture* batchTexture_ = nullptr;
    std::vector<SDL_Vertex> batchVertices_;
    std::vector<int> batchIndices_;
    std::vector<Rect> clips_;
    PictureCopier copier_;
    std::vector<PictureCopier::Piece> pieceScratch_;

    int64_t framesDrawn_ = 0;
    bool drawsFrames_ = true;
    int drawCalls_ = 0; // in the frame being drawn
    int pieces_ = 0;
    int drawCallsLastFrame_ = 0;
    int piecesLastFrame_ = 0;
    ScreenshotWriter writer_;
};

} // namespace eng
