#pragma once

#include <memory>
#include <string>

#include "engine/platform/WebClient.h"
#include "engine/render/Bitmap.h"

namespace eng {

/// A picture fetched from the web for code that checks once per frame until it is done. The answer
/// must be a PNG no larger than `maxBytes` and no wider or taller than Bitmap's limit; it is decoded
/// on the network thread.
class WebPicture {
public:
    static constexpr size_t kDefaultMaxBytes = 2u << 20;

    static std::shared_ptr<WebPicture> Get(Engine& engine, std::string url, size_t maxBytes = kDefaultMaxBytes);

    bool isDone() const { return request_->isDone(); }
    bool ok() const { return request_->isDone() && request_->response().ok; }
    const std::string& error() const { return request_->response().error; }
    /// The decoded picture once ok().
    const Bitmap& picture() const { return *picture_; }

private:
    std::shared_ptr<WebRequest> request_;
    std::shared_ptr<Bitmap> picture_ = std::make_shared<Bitmap>();
};

} // namespace eng
