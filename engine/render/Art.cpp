/*
 * Finds pictures by name, draws each one on first use and keeps the surface for later calls.
 * Surface asks Find, which searches the built-in list, then the added entries, then the families,
 * whose make function is expected to call Add. The built-in list never changes once built and is
 * read without a lock; added entries and drawn surfaces each have their own mutex.
 */
#include "engine/render/Art.h"

#include "engine/render/ArtCanvas.h"

#include <SDL.h>
#include <deque>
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
    // std::less<> lets find take a string_view without building a string.
    std::map<std::string, std::unique_ptr<SDL_Surface, SurfaceFree>, std::less<>> surfaces;
};

ArtCache& Cache() {
    static ArtCache cache;
    return cache;
}

/// Pictures added at run time; a deque, so that entries handed out stay where they are.
struct AddedArt {
    struct Family {
        std::string prefix;
        std::function<bool(std::string_view name)> make;
    };
    std::mutex mutex;
    std::deque<ArtEntry> entries;
    std::vector<Family> families;
};

AddedArt& Added() {
    static AddedArt added;
    return added;
}

} // namespace

const std::vector<ArtEntry>& Art::Entries() {
    // Built once, on first use. Pointers into it stay valid because nothing is added afterwards.
    static const std::vector<ArtEntry> entries = [] {
        std::vector<ArtEntry> all = CoreArtEntries();
        for (const std::vector<ArtEntry>* more : {&LevelArtEntries(), &OutfitArtEntries()})
            all.insert(all.end(), more->begin(), more->end());
        return all;
    }();
    return entries;
}

const ArtEntry* Art::Find(std::string_view name) {
    for (const ArtEntry& e : Entries())
        if (name == e.name) return &e;
    AddedArt& added = Added();
    // A copy, so that it can be called after the lock is released.
    std::function<bool(std::string_view)> make;
    {
        std::lock_guard lock(added.mutex);
        for (const ArtEntry& e : added.entries)
            if (name == e.name) return &e;
        // The loop does not stop at a match: if several prefixes fit, the family added last is
        // used.
        for (const AddedArt::Family& family : added.families)
            if (name.starts_with(family.prefix)) make = family.make;
    }
    // Made outside the lock: making a picture adds it.
    if (!make || !make(name)) return nullptr;
    std::lock_guard lock(added.mutex);
    for (const ArtEntry& e : added.entries)
        if (name == e.name) return &e;
    return nullptr;
}

bool Art::Add(ArtEntry entry) {
    if (entry.name.empty() || !entry.draw || entry.width <= 0 || entry.height <= 0) return false;
    for (const ArtEntry& e : Entries())
        if (e.name == entry.name) return false;
    AddedArt& added = Added();
    // Held across both the search and the push, so two threads cannot add the same name.
    std::lock_guard lock(added.mutex);
    for (const ArtEntry& e : added.entries)
        if (e.name == entry.name) return false;
    added.entries.push_back(std::move(entry));
    return true;
}

void Art::AddFamily(std::string prefix, std::function<bool(std::string_view name)> make) {
    if (prefix.empty() || !make) return;
    AddedArt& added = Added();
    std::lock_guard lock(added.mutex);
    added.families.push_back({std::move(prefix), std::move(make)});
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
    // Held while drawing, so a picture is drawn only once. An entry's draw function must therefore
    // not call Surface, as the mutex is not recursive.
    std::lock_guard lock(cache.mutex);
    auto it = cache.surfaces.find(name);
    if (it == cache.surfaces.end())
        it =
            cache.surfaces.emplace(std::string(name), std::unique_ptr<SDL_Surface, SurfaceFree>(Draw(*entry)))
                .first;
    // Stays valid after unlocking: map nodes do not move and nothing is erased.
    return it->second.get();
}

} // namespace eng
