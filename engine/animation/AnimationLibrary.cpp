/*
 * Finds, reads and caches clips and controllers by resource path. Loading a controller gathers the
 * clip paths in its JSON, reads the uncached ones side by side into readAhead_, then parses the
 * controller, whose clip callback goes through LoadClip and takes those results. Reading a clip
 * file touches no shared state and keeps its problems in the returned ClipFile; caching and
 * logging follow on the calling side. A failed load is cached as an empty pointer, so it is
 * neither read nor logged in full again. The Validate functions use the same readers but leave the
 * caches alone.
 */
#include "engine/animation/AnimationLibrary.h"

#include <algorithm>

#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/core/SideBySide.h"

namespace eng {

namespace {

using ClipFile = AnimationLibrary::ClipFile;

// ReadClipFiles runs this for several paths at once, so it must not log or touch the library; what
// went wrong travels back in the result.
ClipFile ReadClipFile(const std::string& path) {
    ClipFile read;
    const auto file = Assets::FindResource(path);
    // Leaves the default outcome, unknown, and no errors: TakeClip words the message for the
    // reference.
    if (!file) return read;
    auto json = ReadJsonFile(*file, read.errors);
    if (!json) {
        read.outcome = ClipFile::Outcome::unreadable;
    } else if (!json->is_object() || !json->contains("kind") || (*json)["kind"] != "clip") {
        // An inline clip may leave out "kind", but a clip file must carry it.
        read.outcome = ClipFile::Outcome::notAClip;
    } else if (!(read.clip = AnimationClip::FromJson(*json, file->string(), read.errors))) {
        read.outcome = ClipFile::Outcome::broken;
    } else {
        // FromJson was given the file's name for its messages; the clip itself goes by its
        // resource path.
        read.clip->name = path;
        read.outcome = ClipFile::Outcome::read;
    }
    return read;
}

/// Hands on what reading the clip at `path` came to: the clip file's problems go to `clipErrors`;
/// the reference gets one line on `ctx`.
std::shared_ptr<AnimationClip> TakeClip(ClipFile read, const std::string& path, const ReadContext& ctx,
                                        std::vector<std::string>& clipErrors) {
    // Kept apart from ctx so the caller can choose: LoadClip logs these, ValidateController drops
    // them.
    clipErrors.insert(clipErrors.end(), std::make_move_iterator(read.errors.begin()),
                      std::make_move_iterator(read.errors.end()));
    switch (read.outcome) {
    case ClipFile::Outcome::read: return std::move(read.clip);
    case ClipFile::Outcome::unknown: ctx.Error("unknown clip '" + path + "'"); break;
    case ClipFile::Outcome::unreadable: ctx.Error("clip '" + path + "' cannot be read"); break;
    case ClipFile::Outcome::notAClip: ctx.Error("'" + path + "' is not a clip (its \"kind\" must be \"clip\")"); break;
    case ClipFile::Outcome::broken: ctx.Error("clip '" + path + "' has errors"); break;
    }
    return nullptr;
}

/// Reads the clip resource at `path`, as TakeClip reports it.
std::shared_ptr<AnimationClip> ReadClipResource(const std::string& path, const ReadContext& ctx,
                                                std::vector<std::string>& clipErrors) {
    return TakeClip(ReadClipFile(path), path, ctx, clipErrors);
}

/// Every clip a controller document names by resource path ("clip": "Animations/..."), in the
/// order it names them, each once.
void CollectClipPaths(const Json& j, std::vector<std::string>& paths) {
    if (j.is_object()) {
        for (const auto& [key, value] : j.items()) {
            // A string here is a path. An object under "clip" is a clip written inline and is
            // searched like the rest of the document.
            if (key == "clip" && value.is_string()) {
                const std::string& path = value.get_ref<const std::string&>();
                if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
            } else {
                CollectClipPaths(value, paths);
            }
        }
    } else if (j.is_array()) {
        for (const Json& element : j) CollectClipPaths(element, paths);
    }
}

/// Reads the clip files at `paths` side by side: the figure's controller names some forty clips,
/// most of a level's start after its scene file. They are told in the controller's own order after.
std::map<std::string, ClipFile, std::less<>> ReadClipFiles(const std::vector<std::string>& paths) {
    // Sized up front so that each task writes only its own element and needs no lock. The map is
    // filled afterwards, by one thread.
    std::vector<ClipFile> read(paths.size());
    RunSideBySide(paths.size(), [&](size_t i) { read[i] = ReadClipFile(paths[i]); });
    std::map<std::string, ClipFile, std::less<>> out;
    for (size_t i = 0; i < paths.size(); ++i) out.emplace(paths[i], std::move(read[i]));
    return out;
}

// Exists for its initializer, which registers both kinds during static initialization.
[[maybe_unused]] const bool registered = [] {
    Assets::RegisterDataKind("clip", &AnimationLibrary::ValidateClip);
    Assets::RegisterDataKind("animator", &AnimationLibrary::ValidateController);
    return true;
}();

} // namespace

// Creates the library on the first call; the engine owns it from then on.
AnimationLibrary& AnimationLibrary::Of(Engine& engine) {
    if (auto* library = engine.GetSystem<AnimationLibrary>()) return *library;
    return *static_cast<AnimationLibrary*>(engine.AddSystem(std::make_unique<AnimationLibrary>()));
}

// Looks in the cache, then among the clips read ahead, then on disk. Two states naming the same
// broken clip give two lines on ctx, one per reference, while the clip file's own problems are
// logged once.
std::shared_ptr<const AnimationClip> AnimationLibrary::LoadClip(const std::string& path,
                                                                const ReadContext& ctx) {
    if (const auto it = clips_.find(path); it != clips_.end()) {
        if (!it->second) ctx.Error("clip '" + path + "' has errors");
        return it->second;
    }
    std::vector<std::string> clipErrors;
    std::shared_ptr<const AnimationClip> clip;
    if (const auto read = readAhead_.find(path); read != readAhead_.end()) {
        clip = TakeClip(std::move(read->second), path, ctx, clipErrors);
        // The entry has been moved from; later references find the clip in clips_.
        readAhead_.erase(read);
    } else {
        clip = ReadClipResource(path, ctx, clipErrors);
    }
    for (const std::string& e : clipErrors)
        Log::Error(e);
    // Stored even when empty, which is what keeps a failed clip from being read again.
    clips_[path] = clip;
    return clip;
}

std::shared_ptr<const AnimationClip> AnimationLibrary::Clip(std::string_view path) {
    // Returns a cached failure silently. Going straight to LoadClip would report it on every call.
    if (const auto it = clips_.find(path); it != clips_.end()) return it->second;
    std::vector<std::string> errors;
    ReadContext ctx;
    ctx.file = std::string(path);
    ctx.errors = &errors;
    auto clip = LoadClip(std::string(path), ctx);
    for (const std::string& e : errors)
        Log::Error(e);
    return clip;
}

std::shared_ptr<const AnimatorController> AnimationLibrary::Controller(std::string_view path) {
    if (const auto it = controllers_.find(path); it != controllers_.end()) return it->second;
    std::vector<std::string> errors;
    std::shared_ptr<const AnimatorController> controller;
    if (const auto file = Assets::FindResource(path); !file) {
        errors.push_back("Animator controller '" + std::string(path) + "' not found");
    } else if (auto json = ReadJsonFile(*file, errors)) {
        std::vector<std::string> paths;
        CollectClipPaths(*json, paths);
        // Paths already tried, failed ones included, need no second read.
        std::erase_if(paths, [this](const std::string& p) { return clips_.contains(p); });
        // Must be filled before FromJson, whose callback reaches it through LoadClip.
        readAhead_ = ReadClipFiles(paths);
        auto read = AnimatorController::FromJson(
            *json, file->string(), errors,
            [this](const std::string& clipPath, const ReadContext& ctx) { return LoadClip(clipPath, ctx); });
        readAhead_.clear(); // what the controller did not ask for after all
        if (read) read->name = std::string(path);
        controller = std::move(read);
    }
    for (const std::string& e : errors)
        Log::Error(e);
    // A failure is remembered too, so its problems are logged only on the first request.
    controllers_[std::string(path)] = controller;
    return controller;
}

void AnimationLibrary::ValidateClip(const Json& data, const std::string& file,
                                    std::vector<std::string>& errors) {
    // Only the errors matter here; the clip is dropped.
    AnimationClip::FromJson(data, file, errors);
}

void AnimationLibrary::ValidateController(const Json& data, const std::string& file,
                                          std::vector<std::string>& errors) {
    // The clips named are checked as resources of their own; here only whether they can be used.
    AnimatorController::FromJson(data, file, errors, [](const std::string& path, const ReadContext& ctx) {
        // Discarded with the call; the reference itself still gets its line on ctx.
        std::vector<std::string> clipErrors;
        return std::shared_ptr<const AnimationClip>(ReadClipResource(path, ctx, clipErrors));
    });
}

} // namespace eng
