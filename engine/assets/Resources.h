#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Reflection.h"
#include "engine/core/Engine.h"

namespace eng {

/// Where the game's data lives: folders searched in order, each holding Scenes/ and Resources/.
/// The source tree's assets/ comes first, then what the build generated.
class Assets {
public:
    static void SetRoots(std::vector<std::filesystem::path> roots);
    static const std::vector<std::filesystem::path>& Roots();
    /// Scenes/<name>.json in the first root that has it.
    static std::optional<std::filesystem::path> FindScene(std::string_view name);
    /// Resources/<path>.json (or the exact file, when `path` has an extension).
    static std::optional<std::filesystem::path> FindResource(std::string_view path);
    /// Resource paths ("Sounds/scream-0") of every .json directly in Resources/<folder>, sorted.
    static std::vector<std::string> ResourcesIn(std::string_view folder);
    /// Every scene name, sorted.
    static std::vector<std::string> SceneNames();

    /// Data resources carry a top-level "kind" ("clip", "pose", ...); the module that reads a kind
    /// registers how to check it, so that validation covers it.
    using DataValidator = std::function<void(const Json& data, const std::string& file, std::vector<std::string>& errors)>;
    static void RegisterDataKind(std::string kind, DataValidator validator);
    static const DataValidator* FindDataKind(std::string_view kind);
};

/// Reads a JSON file; on failure records "<file>: <reason>" in `errors` and returns nothing.
std::optional<Json> ReadJsonFile(const std::filesystem::path& file, std::vector<std::string>& errors);

/// Scene-wide settings a scene file may give; reset to these defaults by every scene load.
struct SceneSettings {
    Vec2 gravity{0.0f, -9.81f};    // m/s²
    float fixedDeltaTime = 0.02f;  // s of scaled time per physics step
    std::string description;       // what the scene is, in a line ("description" of the file)
};
SceneSettings& CurrentSceneSettings();

/// Builds the objects of a scene file into the engine. Strict: every unknown component type, unknown
/// field, wrong value and dangling reference is recorded in `errors` with file, object and field.
/// With `asTemplates` the objects are built inert (no handlers run), for validation.
bool LoadSceneFile(Engine& engine, const std::filesystem::path& file, std::vector<std::string>& errors,
                   bool asTemplates = false);
/// The same for a scene already read; `file` names it in messages.
bool LoadScene(Engine& engine, const Json& scene, const std::string& file, std::vector<std::string>& errors,
               bool asTemplates = false);

/// Builds one object hierarchy from a template or object node. Returns the root or none on error.
SceneObject* BuildObject(Engine& engine, const Json& node, const std::string& file, std::vector<std::string>& errors,
                         SceneObject* parent = nullptr, bool asTemplate = false);

/// Makes the engine load scenes by name (from Scenes/) or by path to a scene file; the scene's name
/// is the file's stem.
void InstallSceneLoader(Engine& engine);

/// Templates loaded by resource path, cached per engine. A loaded template is not part of the scene:
/// read it, or copy it with Engine::Instantiate.
class Resources {
public:
    /// The template at Resources/<path>.json, or none (with a logged error).
    static SceneObject* Load(std::string_view path);
    template <class T>
    static T* Load(std::string_view path) {
        SceneObject* o = Load(path);
        return o ? o->GetComponent<T>() : nullptr;
    }
    /// Every template directly in Resources/<folder>, in name order.
    static std::vector<SceneObject*> LoadAll(std::string_view folder);
    template <class T>
    static std::vector<T*> LoadAll(std::string_view folder) {
        std::vector<T*> out;
        for (SceneObject* o : LoadAll(folder))
            if (T* t = o->GetComponent<T>()) out.push_back(t);
        return out;
    }
    /// A data resource (clip, pose, configuration) as JSON, cached; none (with a logged error) if missing.
    static const Json* LoadJson(std::string_view path);
};

/// Loads every scene and every resource inertly and returns every problem found.
std::vector<std::string> ValidateAllAssets();

} // namespace eng
