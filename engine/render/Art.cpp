#include "engine/render/Art.h"

#include "engine/render/ArtCanvas.h"

#include <SDL.h>
#include <map>
#include <memory>
#include <mutex>

namespace eng {
namespace {

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

/// Pictures already drawn. They depend only on their name, so one cache serves every engine.
struct ArtCache {
    std::mutex mutex;
    std::map<std::string, std::unique_ptr<SDL_Surface, SurfaceFree>, std::less<>> surfaces;
};

ArtCache& Cache() {
    static ArtCache cache;
    return cache;
}

} // namespace

const std::vector<ArtEntry>& Art::Entries() {
    static const std::vector<ArtEntry> entries = [] {
        std::vector<ArtEntry> all = CoreArtEntries();
        const std::vector<ArtEntry>& level = LevelArtEntries();
        all.insert(all.end(), level.begin(), level.end());
        return all;
    }();
    return entries;
}

const ArtEntry* Art::Find(std::string_view name) {
    for (const ArtEntry& e : Entries())
        if (name == e.name) return &e;
    return nullptr;
}

SDL_Surface* Art::Draw(const ArtEntry& entry) {
    ArtCanvas canvas(entry.width, entry.height);
    entry.draw(canvas);
    return canvas.ToSurface();
}

const SDL_Surface* Art::Surface(std::string_view name) {
    const ArtEntry* entry = Find(name);
    if (!entry) return nullptr;
    ArtCache& cache = Cache();
    std::lock_guard lock(cache.mutex);
    auto it = cache.surfaces.find(name);
    if (it == cache.surfaces.end())
        it =
            cache.surfaces.emplace(std::string(name), std::unique_ptr<SDL_Surface, SurfaceFree>(Draw(*entry)))
                .first;
    return it->second.get();
}

} // namespace eng
