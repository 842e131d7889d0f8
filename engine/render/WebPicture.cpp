#include "engine/render/WebPicture.h"

#include <SDL_image.h>

#include <mutex>

namespace eng {

std::shared_ptr<WebPicture> WebPicture::Get(Engine& engine, std::string url, size_t maxBytes) {
    // The image library sets itself up once, here on the main thread, before any decoding elsewhere.
    static std::once_flag once;
    std::call_once(once, [] { IMG_Init(IMG_INIT_PNG); });

    auto picture = std::make_shared<WebPicture>();
    WebRequestOptions options;
    options.maxBytes = maxBytes;
    options.process = [out = picture->picture_](std::string& body) {
        std::string error;
        std::optional<Bitmap> decoded = DecodePng(body, error);
        if (!decoded) return error;
        *out = std::move(*decoded);
        body.clear();
        return std::string();
    };
    picture->request_ = WebClient::Of(engine).Get(std::move(url), std::move(options));
    return picture;
}

} // namespace eng
