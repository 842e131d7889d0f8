#pragma once

#include "engine/animation/AnimatorController.h"
#include "engine/core/Engine.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

/// The clips and controllers of one engine, read once from their data resources
/// (assets/Resources/<path>.json with "kind": "clip" or "animator") and shared by every Animator.
/// Reading also registers both kinds with the asset checker, so `--validate` covers them.
class AnimationLibrary final : public EngineSystem {
public:
    /// What reading one clip resource came to, before anyone is told: reading touches nothing
    /// shared, so the clips of a controller are read side by side.
    struct ClipFile {
        enum class Outcome { read, unknown, unreadable, notAClip, broken };
        Outcome outcome = Outcome::unknown;
        std::shared_ptr<AnimationClip> clip;
        std::vector<std::string> errors; // the problems of the clip file itself
    };

    static AnimationLibrary& Of(Engine& engine);

    /// The clip at `path`, or none (its problems logged once, naming file and field).
    std::shared_ptr<const AnimationClip> Clip(std::string_view path);
    /// The controller at `path` with every clip it names, or none (problems logged once).
    std::shared_ptr<const AnimatorController> Controller(std::string_view path);

    /// The checks `--validate` runs on a data resource of kind "clip" / "animator".
    static void ValidateClip(const Json& data, const std::string& file, std::vector<std::string>& errors);
    static void ValidateController(const Json& data, const std::string& file,
                                   std::vector<std::string>& errors);

private:
    std::shared_ptr<const AnimationClip> LoadClip(const std::string& path, const ReadContext& ctx);

    std::map<std::string, std::shared_ptr<const AnimationClip>, std::less<>> clips_; // none: failed
    std::map<std::string, std::shared_ptr<const AnimatorController>, std::less<>>
        controllers_; // none: failed
    /// The clips of the controller being read, read ahead of it and taken as it names them.
    std::map<std::string, ClipFile, std::less<>> readAhead_;
};

} // namespace eng
