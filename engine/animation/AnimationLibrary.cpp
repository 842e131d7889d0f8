#include "engine/animation/AnimationLibrary.h"

#include "engine/assets/Resources.h"
#include "engine/core/Log.h"

namespace eng {

namespace {

/// Reads the clip resource at `path`. Problems of the clip file itself go to `clipErrors`; the
/// reference gets one line on `ctx`.
std::shared_ptr<AnimationClip> ReadClipResource(const std::string& path, const ReadContext& ctx,
                                                std::vector<std::string>& clipErrors) {
    const auto file = Assets::FindResource(path);
    if (!file) {
        ctx.Error("unknown clip '" + path + "'");
        return nullptr;
    }
    auto json = ReadJsonFile(*file, clipErrors);
    if (!json) {
        ctx.Error("clip '" + path + "' cannot be read");
        return nullptr;
    }
    if (!json->is_object() || !json->contains("kind") || (*json)["kind"] != "clip") {
        ctx.Error("'" + path + "' is not a clip (its \"kind\" must be \"clip\")");
        return nullptr;
    }
    auto clip = AnimationClip::FromJson(*json, file->string(), clipErrors);
    if (!clip) {
        ctx.Error("clip '" + path + "' has errors");
        return nullptr;
    }
    clip->name = path;
    return clip;
}

[[maybe_unused]] const bool registered = [] {
    Assets::RegisterDataKind("clip", &AnimationLibrary::ValidateClip);
    Assets::RegisterDataKind("animator", &AnimationLibrary::ValidateController);
    return true;
}();

} // namespace

AnimationLibrary& AnimationLibrary::Of(Engine& engine) {
    if (auto* library = engine.GetSystem<AnimationLibrary>()) return *library;
    return *static_cast<AnimationLibrary*>(engine.AddSystem(std::make_unique<AnimationLibrary>()));
}

std::shared_ptr<const AnimationClip> AnimationLibrary::LoadClip(const std::string& path,
                                                                const ReadContext& ctx) {
    if (const auto it = clips_.find(path); it != clips_.end()) {
        if (!it->second) ctx.Error("clip '" + path + "' has errors");
        return it->second;
    }
    std::vector<std::string> clipErrors;
    std::shared_ptr<const AnimationClip> clip = ReadClipResource(path, ctx, clipErrors);
    for (const std::string& e : clipErrors)
        Log::Error(e);
    clips_[path] = clip;
    return clip;
}

std::shared_ptr<const AnimationClip> AnimationLibrary::Clip(std::string_view path) {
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
        auto read = AnimatorController::FromJson(
            *json, file->string(), errors,
            [this](const std::string& clipPath, const ReadContext& ctx) { return LoadClip(clipPath, ctx); });
        if (read) read->name = std::string(path);
        controller = std::move(read);
    }
    for (const std::string& e : errors)
        Log::Error(e);
    controllers_[std::string(path)] = controller;
    return controller;
}

void AnimationLibrary::ValidateClip(const Json& data, const std::string& file,
                                    std::vector<std::string>& errors) {
    AnimationClip::FromJson(data, file, errors);
}

void AnimationLibrary::ValidateController(const Json& data, const std::string& file,
                                          std::vector<std::string>& errors) {
    // The clips named are checked as resources of their own; here only whether they can be used.
    AnimatorController::FromJson(data, file, errors, [](const std::string& path, const ReadContext& ctx) {
        std::vector<std::string> clipErrors;
        return std::shared_ptr<const AnimationClip>(ReadClipResource(path, ctx, clipErrors));
    });
}

} // namespace eng
