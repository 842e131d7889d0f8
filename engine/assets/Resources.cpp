/*
 * Turns JSON files from a list of asset folders into live scene objects, and keeps the templates
 * and data documents it loads in a cache that belongs to the engine. Names are looked up root by
 * root, the file is read and parsed, and a builder creates the objects while recording the
 * references between them. References are resolved only after the whole batch is built, then the
 * components are checked, and only then is construction finished or the batch destroyed. Errors
 * are collected in a list of strings that travels through the whole path, and comparing its length
 * before and after a build decides whether the build succeeded. The asset roots, the registered
 * data kinds and the current scene settings are shared by the whole process.
 */
#include "engine/assets/Resources.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>

#include "engine/core/Log.h"
#include "engine/core/SideBySide.h"

namespace eng {
namespace fs = std::filesystem;

namespace {

// The order of this list is the order of precedence: each lookup takes the first root that has the
// file. The list is built on first use, so it does not depend on the order in which other static
// objects are initialised.
std::vector<fs::path>& RootList() {
    static std::vector<fs::path> roots = {fs::path(FLIPFALL_ASSETS_DIR), fs::path(FLIPFALL_GENERATED_ASSETS_DIR)};
    return roots;
}

// std::less<> lets FindDataKind search with a string_view without building a string for it.
std::map<std::string, Assets::DataValidator, std::less<>>& DataKinds() {
    static std::map<std::string, Assets::DataValidator, std::less<>> kinds;
    return kinds;
}

/// A path segment list must stay inside its folder: no "..", no absolute paths.
bool SafeRelative(std::string_view path) {
    // A backslash is refused outright, because on a POSIX system it does not separate segments and
    // the loop below would not see a ".." behind it. The loop compares whole segments, so "a/../b"
    // is refused while "a..b" passes.
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos) return false;
    for (const auto& part : fs::path(path))
        if (part == "..") return false;
    return true;
}

} // namespace

// Replaces the list in place, so a reference from Roots() sees the new folders, but a loop running
// over it would be left with invalid iterators.
void Assets::SetRoots(std::vector<fs::path> roots) { RootList() = std::move(roots); }
const std::vector<fs::path>& Assets::Roots() { return RootList(); }

// The name may hold subfolders: "Caves/One" is looked for as Scenes/Caves/One.json under each root
// in turn.
std::optional<fs::path> Assets::FindScene(std::string_view name) {
    if (!SafeRelative(name)) return std::nullopt;
    for (const fs::path& root : Roots()) {
        fs::path p = root / "Scenes" / (std::string(name) + ".json");
        std::error_code ec; // a name too long for the file system is simply not there
        if (fs::is_regular_file(p, ec)) return p;
    }
    return std::nullopt;
}

std::optional<fs::path> Assets::FindResource(std::string_view path) {
    if (!SafeRelative(path)) return std::nullopt;
    // ".json" is added only when the path has no extension of its own: "Figures/hero" becomes
    // Figures/hero.json, and "Figures/hero.json" is taken as it stands. Whatever follows a dot in
    // the last segment counts as an extension, so "level.1" is looked for under exactly that name.
    const bool hasExtension = fs::path(path).has_extension();
    for (const fs::path& root : Roots()) {
        fs::path p = root / "Resources" / (hasExtension ? std::string(path) : std::string(path) + ".json");
        std::error_code ec;
        if (fs::is_regular_file(p, ec)) return p;
    }
    return std::nullopt;
}

std::vector<std::string> Assets::ResourcesIn(std::string_view folder) {
    // The set sorts the names and merges a file that is present under several roots into one
    // entry, so the result does not depend on the order in which a directory lists its files.
    std::set<std::string> names;
    if (!SafeRelative(folder)) return {};
    for (const fs::path& root : Roots()) {
        const fs::path dir = root / "Resources" / folder;
        std::error_code ec;
        if (!fs::is_directory(dir, ec)) continue;
        // A folder that cannot be opened gives an end iterator and sets ec, so it adds nothing.
        // Subfolders are not entered.
        for (const auto& entry : fs::directory_iterator(dir, ec))
            if (entry.is_regular_file(ec) && entry.path().extension() == ".json")
                names.insert(std::string(folder) + "/" + entry.path().stem().string());
    }
    return {names.begin(), names.end()};
}

std::vector<std::string> Assets::SceneNames() {
    std::set<std::string> names;
    for (const fs::path& root : Roots()) {
        std::error_code ec;
        if (!fs::is_directory(root / "Scenes", ec)) continue;
        for (const auto& entry : fs::directory_iterator(root / "Scenes", ec))
            if (entry.is_regular_file(ec) && entry.path().extension() == ".json")
                names.insert(entry.path().stem().string());
    }
    return {names.begin(), names.end()};
}

// Registering a kind again replaces its validator. Kinds must be registered before
// ValidateAllAssets runs, which otherwise reports their files as unknown.
void Assets::RegisterDataKind(std::string kind, DataValidator validator) { DataKinds()[std::move(kind)] = std::move(validator); }

// The pointer leads into the map, whose nodes do not move when other kinds are added, so it stays
// usable after later registrations.
const Assets::DataValidator* Assets::FindDataKind(std::string_view kind) {
    auto& kinds = DataKinds();
    const auto it = kinds.find(kind);
    return it == kinds.end() ? nullptr : &it->second;
}

std::optional<Json> ReadJsonFile(const fs::path& file, std::vector<std::string>& errors) {
    // One read of the whole file into one string: a level's start reads about a hundred of them.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    // Each failure in here adds one message that starts with the file's path and gives back
    // nullopt, so callers need not add a message of their own.
    if (fd < 0) {
        errors.push_back(file.string() + ": cannot be read");
        return std::nullopt;
    }
    std::string text;
    struct stat info {};
    // The size is only a first guess. If fstat fails or reports 0, the text stays empty and the
    // loop below reads everything in pieces.
    if (::fstat(fd, &info) == 0 && info.st_size > 0) text.resize(size_t(info.st_size));
    // Up to the size the file had, then on in pieces if it grew; what cannot be read (a folder) ends
    // the text where it is.
    size_t filled = 0;
    for (;;) {
        ssize_t n = 0;
        // For a file of 10000 bytes, the first branch fills the 10000 bytes, in one read or
        // several. The next turn takes the other branch, which gets 0 at the end of the file and
        // stops the loop. Had the file grown by 50 bytes, that branch would append them and go
        // round again.
        if (filled < text.size()) {
            n = ::read(fd, text.data() + filled, text.size() - filled);
            if (n > 0) filled += size_t(n);
        } else {
            char more[4096];
            n = ::read(fd, more, sizeof more);
            if (n > 0) {
                text.resize(filled);
                text.append(more, size_t(n));
                filled = text.size();
            }
        }
        // A read broken off by a signal is tried again. filled has not moved, so nothing is lost
        // or read twice.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
    }
    ::close(fd);
    // Cuts off what was never filled: if the file shrank from 10000 to 6000 bytes, the last 4000
    // would otherwise reach the parser as zero bytes.
    text.resize(filled);
    std::string problem;
    auto json = ParseJson(text, problem);
    if (!json) errors.push_back(file.string() + ": " + problem);
    return json;
}

// One set of settings for the process, not one per engine. LoadScene overwrites it unless it loads
// objects as templates.
SceneSettings& CurrentSceneSettings() {
    static SceneSettings settings;
    return settings;
}

// ---------------------------------------------------------------------------------------------

namespace {

/// Objects nested deeper than this are refused: building, copying and destroying walk a hierarchy
/// level by level, and a file must not be able to run them out of stack.
constexpr int kMaxObjectDepth = 64;

/// Builds hierarchies from object nodes, then resolves the references between them.
class Builder {
public:
    Builder(Engine& engine, std::vector<std::string>& errors, bool asTemplate)
        : engine_(engine), errors_(errors), asTemplate_(asTemplate) {}

    /// `scope` is the object that "@..." paths of this file start from (none: the scene's roots). The
    /// root of a template file is the scope of everything inside it.
    SceneObject* Build(const Json& node, const std::string& file, SceneObject* parent, SceneObject* scope,
                       bool fileRoot = false) {
        // A null result means that no object was created. Once there is an object it is returned
        // even if parts of it failed, so callers must look at the error list to learn whether it
        // is complete.
        ReadContext ctx;
        ctx.file = file;
        ctx.errors = &errors_;
        if (!node.is_object()) {
            ctx.Error("an object must be a JSON object");
            return nullptr;
        }
        // depth_ is the number of Build calls already running, so the 65th inside one another is
        // refused. A node that names a template runs a second Build for the template's root and so
        // takes two levels while the template is being built.
        if (depth_ >= kMaxObjectDepth) {
            if (parent) ctx.object = parent->Path();
            WithField(ctx, "children").Error("objects are nested more than " + std::to_string(kMaxObjectDepth) +
                                             " levels deep");
            return nullptr;
        }
        // Counts down again on each way out of Build, including the early returns below.
        struct Level {
            int& depth;
            explicit Level(int& d) : depth(++d) {}
            ~Level() { --depth; }
        } level(depth_);
        static const std::set<std::string, std::less<>> keys = {"name", "template", "layer", "tag", "active",
                                                                 "position", "rotation", "scale", "components",
                                                                 "children", "overrides", "survivesSceneLoads"};
        std::string name = "Object";
        if (node.contains("name")) Codec<std::string>::Read(node["name"], name, WithField(ctx, "name"));

        SceneObject* object = nullptr;
        if (node.contains("template")) {
            std::string templatePath;
            // There is no object yet whose path could be reported, so errors up to its creation
            // carry the name from the node.
            if (!Codec<std::string>::Read(node["template"], templatePath, WithField(WithObject(ctx, name), "template")))
                return nullptr;
            object = BuildTemplate(templatePath, WithObject(ctx, name), parent);
            if (!object) return nullptr;
            // Without a "name" in the node, the object keeps the name that the template file gave
            // it.
            if (node.contains("name")) object->SetName(name);
        } else {
            object = &engine_.CreateObjectUnderConstruction(name, parent, asTemplate_);
        }
        // A template's root at the top of a scene has no parent either, but while it is being
        // built templateDepth_ is above 0. It is recorded only when the outer Build comes here, so
        // each root is in the list once and is later finished or destroyed once.
        if (!parent && templateDepth_ == 0) batchRoots_.push_back(object);
        if (fileRoot && isTemplateFile_) scope = object;

        ctx.object = object->Path();
        for (const auto& [key, value] : node.items())
            if (!keys.contains(key)) WithField(ctx, key).Error("unknown key");
        // On an object made from a template this changes only the fields that the node has.
        // Likewise the components and children below are added to those the template brought
        // along.
        ApplyObjectFields(*object, node, ctx);

        if (node.contains("components")) {
            const Json& list = node["components"];
            if (!list.is_array()) {
                WithField(ctx, "components").Error("expected a list of components");
            } else {
                for (const Json& c : list) AddComponent(*object, c, ctx, scope);
            }
        }
        if (node.contains("children")) {
            const Json& list = node["children"];
            if (!list.is_array()) {
                WithField(ctx, "children").Error("expected a list of objects");
            } else {
                for (const Json& child : list) Build(child, file, object, scope);
            }
        }
        // Must come last: the override paths are looked up at once, not deferred like references,
        // and may name children that were added just above. The scope is that of the file that
        // writes the override, so its "@..." paths do not start from the template's root.
        if (node.contains("overrides")) ApplyOverrides(*object, node["overrides"], ctx, scope);
        return object;
    }

    void SetTemplateFile(bool isTemplateFile) { isTemplateFile_ = isTemplateFile; }

    /// Reads every template file that the objects of `nodes` name, and the ones those name, side by
    /// side before building: a level names some twenty, and reading them is a third of its start. Each
    /// is kept until the building has used it as often as the files name it (a figure's twin is in a
    /// level twice); one that cannot be read is left to be read, and reported, where it is used.
    void ReadTemplatesAhead(const Json& nodes) {
        // A wave holds paths not met before, so a template is read ahead once however often it is
        // named. Two files that name each other also end the loop, because the second mention only
        // raises a count.
        std::vector<std::string> wave;
        if (nodes.is_array())
            for (const Json& node : nodes) CountTemplates(node, wave);
        while (!wave.empty()) {
            std::vector<std::optional<fs::path>> files;
            // The paths are resolved here, before the work is spread over threads, so the shared
            // list of roots is read by the calling thread alone.
            for (const std::string& path : wave) files.push_back(Assets::FindResource(path));
            // One slot for each path: every task writes only its own element, so no lock is
            // needed.
            std::vector<std::optional<Json>> read(wave.size());
            // A few large files (the screens of a level) make most of the work: two a thread at least.
            RunSideBySide(
                wave.size(),
                [&](size_t i) {
                    std::vector<std::string> problems; // told where the file is used, by reading it again
                    if (files[i]) read[i] = ReadJsonFile(*files[i], problems);
                },
                2);
            std::vector<std::string> next;
            for (size_t i = 0; i < wave.size(); ++i) {
                if (!read[i]) continue;
                // The names must be counted before the next line moves the document away.
                CountTemplates(*read[i], next);
                readAhead_[wave[i]].document = std::make_unique<const Json>(std::move(*read[i]));
            }
            wave = std::move(next);
        }
        // What is left without a document is dropped, so BuildTemplate can rely on a found entry
        // having one.
        std::erase_if(readAhead_, [](const auto& entry) { return !entry.second.document; });
    }

    /// Resolves every recorded reference; returns false if any failed.
    bool ResolveReferences() {
        // Goes through all references even after a failure, so one load reports every dangling
        // one. As every object exists by now, a reference may point to an object further down in
        // its file.
        bool ok = true;
        for (auto& ref : references_) {
            SceneObject* target = Find(ref.path, ref.scope);
            if (!target) {
                ref.ctx.Error("dangling reference '" + ref.path + "'");
                ok = false;
            } else if (!ref.assign(target)) {
                ref.ctx.Error("'" + ref.path + "' does not have what the field needs");
                ok = false;
            }
        }
        references_.clear();
        return ok;
    }

    /// Checks every component built, now that its references are resolved (TypeInfo::AddCheck).
    void RunChecks() {
        // The components are raw pointers owned by their objects, so this must run before anything
        // from the batch is destroyed.
        for (const auto& [component, ctx] : built_) component->Type().RunChecks(*component, ctx);
        built_.clear();
    }

    const std::vector<SceneObject*>& roots() const { return batchRoots_; }

private:
    struct Reference {
        std::string path;
        // Puts the target into the field that asked for it; false means that the target was found
        // but does not fit the field.
        std::function<bool(SceneObject*)> assign;
        SceneObject* scope;
        ReadContext ctx;
    };

    // Works on a copy, so the caller's context keeps its own field after an error has been
    // reported.
    static ReadContext WithField(ReadContext ctx, const std::string& field) {
        ctx.field = field;
        return ctx;
    }
    static ReadContext WithObject(ReadContext ctx, const std::string& object) {
        ctx.object = object;
        return ctx;
    }

    /// Where the references of one component's fields are recorded: the builder, the file's scope and
    /// the context of the field being read. It outlives every call, which all come while a field reads.
    struct ReferenceSink {
        Builder* builder;
        SceneObject* scope;
        const ReadContext* field;
    };

    /// Makes `ctx` hand its references to `sink`, recorded with the context of the field they are in
    /// (not of a list element inside it). The handler holds one pointer, so copying a context for each
    /// element it reads costs no allocation.
    static void DeferReferencesTo(ReadContext& ctx, const ReferenceSink& sink) {
        ctx.deferReference = [at = &sink](std::string path, std::function<bool(SceneObject*)> assign) {
            // The copy is taken now because the context moves on to the next field. Its handler is
            // cleared because it points to a sink on the stack of ReadComponentFields, which is
            // gone by the time the references are resolved.
            ReadContext where = *at->field;
            where.deferReference = nullptr;
            at->builder->references_.push_back({std::move(path), std::move(assign), at->scope, std::move(where)});
        };
    }

    SceneObject* BuildTemplate(const std::string& path, const ReadContext& ctx, SceneObject* parent) {
        const auto file = Assets::FindResource(path);
        if (!file) {
            WithField(ctx, "template").Error("no template '" + path + "'");
            return nullptr;
        }
        // expanding_ holds the templates that are open at this moment, not all that were used, so
        // the same template may stand twice side by side but not inside itself. Up to 17 may be
        // open inside one another; an 18th gets the same message.
        if (expanding_.contains(path) || expanding_.size() > 16) {
            WithField(ctx, "template").Error("template '" + path + "' contains itself");
            return nullptr;
        }
        std::optional<Json> read;
        const Json* json = nullptr;
        if (const auto ahead = readAhead_.find(path); ahead != readAhead_.end()) {
            json = ahead->second.document.get();
        } else {
            // Comes here when nothing was read ahead, as in BuildObject, when reading ahead
            // failed, or when the counted uses are spent. The counts are of mentions in files: if
            // a scene names A twice and A names B once, B has one use and is read again for the
            // second A.
            read = ReadJsonFile(*file, errors_);
            if (!read) return nullptr;
            json = &*read;
        }
        expanding_.insert(path);
        // The outer file's state is saved because a template can be built in the middle of a scene
        // or of another template. The root gets a null scope here, and Build makes it its own
        // scope.
        const bool wasTemplateFile = isTemplateFile_;
        isTemplateFile_ = true;
        ++templateDepth_;
        SceneObject* object = Build(*json, file->string(), parent, nullptr, true);
        --templateDepth_;
        isTemplateFile_ = wasTemplateFile;
        expanding_.erase(path);
        // Only now may the document go, since Build was reading from it through json. No inner
        // call can have erased it, because a template inside itself is refused before it gets
        // here.
        if (const auto ahead = readAhead_.find(path); ahead != readAhead_.end() && --ahead->second.uses <= 0)
            readAhead_.erase(ahead); // its last use
        return object;
    }

    /// Counts the template files named by an object node and the objects below it (its children and
    /// those its overrides add), as the building reads them; `fresh` gets each path not seen before.
    void CountTemplates(const Json& node, std::vector<std::string>& fresh) {
        // Wrong types are passed over in silence here; the building meets the same node later and
        // reports it.
        if (!node.is_object()) return;
        if (const auto t = node.find("template"); t != node.end() && t->is_string()) {
            ReadAhead& ahead = readAhead_[t->get<std::string>()];
            if (ahead.uses++ == 0) fresh.push_back(t->get<std::string>());
        }
        const auto below = [&](const Json& owner) {
            if (const auto children = owner.find("children"); children != owner.end() && children->is_array())
                for (const Json& child : *children) CountTemplates(child, fresh);
        };
        below(node);
        if (const auto overrides = node.find("overrides"); overrides != node.end() && overrides->is_array())
            for (const Json& o : *overrides)
                if (o.is_object()) below(o);
    }

    void ApplyObjectFields(SceneObject& object, const Json& node, const ReadContext& ctx) {
        if (node.contains("layer")) {
            int layer = 0;
            if (Codec<int>::Read(node["layer"], layer, WithField(ctx, "layer"))) {
                // A layer out of range is an error and leaves the object's layer as it was.
                if (layer < 0 || layer > 31) WithField(ctx, "layer").Error("a layer is 0 to 31");
                else object.SetLayer(layer);
            }
        }
        if (node.contains("tag")) {
            std::string tag;
            if (Codec<std::string>::Read(node["tag"], tag, WithField(ctx, "tag"))) object.SetTag(tag);
        }
        if (node.contains("active")) {
            bool active = true;
            if (Codec<bool>::Read(node["active"], active, WithField(ctx, "active"))) object.SetActive(active);
        }
        if (node.contains("survivesSceneLoads")) {
            bool survives = false;
            if (Codec<bool>::Read(node["survivesSceneLoads"], survives, WithField(ctx, "survivesSceneLoads")))
                object.SetSurvivesSceneLoads(survives);
        }
        Transform& t = object.transform();
        if (node.contains("position")) {
            Vec3 p;
            if (Codec<Vec3>::Read(node["position"], p, WithField(ctx, "position"))) t.SetLocalPosition(p);
        }
        if (node.contains("rotation")) {
            float r = 0;
            if (Codec<float>::Read(node["rotation"], r, WithField(ctx, "rotation"))) t.SetLocalAngle(r);
        }
        if (node.contains("scale")) {
            Vec3 s{1, 1, 1};
            const Json& j = node["scale"];
            // A single number scales all three axes: 2 gives (2, 2, 2). A list of two leaves the
            // depth alone: [2, 3] gives (2, 3, 1).
            if (j.is_number()) {
                float f = 1;
                if (Codec<float>::Read(j, f, WithField(ctx, "scale"))) t.SetLocalScale({f, f, f});
            } else if (Codec<Vec3>::Read(j, s, WithField(ctx, "scale"))) {
                if (j.size() == 2) s.z = 1;
                t.SetLocalScale(s);
            }
        }
    }

    void ReadComponentFields(Component& component, const Json& fields, ReadContext ctx, SceneObject* scope,
                             bool allowType) {
        const TypeInfo& type = component.Type();
        // One context for all the fields, its field name changed as it goes.
        const ReferenceSink sink{this, scope, &ctx};
        // The sink points to ctx and the handler in ctx points to the sink, so both must stay
        // where they are until the loop ends. This is why ctx is a parameter of its own: setting
        // ctx.field below also tells the sink which field a reference belongs to.
        DeferReferencesTo(ctx, sink);
        for (const auto& [key, value] : fields.items()) {
            // A component node carries its type among its fields. In an override the type is the
            // key outside, so there "type" is looked up like any other field.
            if (allowType && key == "type") continue;
            ctx.field = key;
            // Handled before the lookup because it belongs to every component, not to the fields
            // of one type.
            if (key == "enabled") {
                bool enabled = true;
                if (Codec<bool>::Read(value, enabled, ctx)) component.SetEnabled(enabled);
                continue;
            }
            const FieldInfo* field = type.FindField(key);
            if (!field) {
                ctx.Error("unknown field");
                continue;
            }
            field->read(&component, value, ctx);
        }
    }

    void AddComponent(SceneObject& object, const Json& node, ReadContext ctx, SceneObject* scope) {
        ctx.object = object.Path();
        if (!node.is_object() || !node.contains("type") || !node["type"].is_string()) {
            ctx.Error("a component needs a \"type\"");
            return;
        }
        const std::string typeName = node["type"].get<std::string>();
        ctx.component = typeName;
        const TypeInfo* type = TypeRegistry::Get().Find(typeName);
        if (!type) {
            ctx.Error("unknown component type '" + typeName + "'");
            return;
        }
        std::unique_ptr<Component> component = type->Create();
        if (!component) {
            ctx.Error("component type '" + typeName + "' cannot be created from data");
            return;
        }
        Component* added = object.AddComponent(std::move(component));
        // Must come before the next line, which moves ctx away. The copy names the object and the
        // component but no field, since a check concerns the component as a whole.
        built_.push_back({added, ctx}); // checked where it was read, once every reference is resolved
        ReadComponentFields(*added, node, std::move(ctx), scope, true);
    }

    void ApplyOverrides(SceneObject& root, const Json& list, ReadContext ctx, SceneObject* scope) {
        ctx.field = "overrides";
        if (!list.is_array()) {
            ctx.Error("expected a list of overrides");
            return;
        }
        for (const Json& o : list) {
            if (!o.is_object()) {
                ctx.Error("an override is an object with a \"path\"");
                continue;
            }
            std::string path;
            if (o.contains("path")) Codec<std::string>::Read(o["path"], path, ctx);
            // Without a path, the override applies to the root object itself.
            Transform* t = path.empty() ? &root.transform() : root.transform().Find(path);
            if (!t) {
                ctx.Error("no object '" + path + "' below '" + root.Path() + "'");
                continue;
            }
            SceneObject& target = t->sceneObject();
            ReadContext at = ctx;
            at.object = target.Path();
            // Clears "overrides", so that errors about the target do not name the list as their
            // field.
            at.field.clear();
            for (const auto& [key, value] : o.items()) {
                if (key == "path") continue;
                if (key == "components") {
                    if (!value.is_object()) {
                        WithField(at, "components").Error("expected an object of component type to fields");
                        continue;
                    }
                    for (const auto& [typeName, fields] : value.items()) {
                        ReadContext c = at;
                        c.component = typeName;
                        Component* component = nullptr;
                        // Takes the first component whose type name matches exactly; a second one
                        // of the same type on the object cannot be reached by an override.
                        for (const auto& existing : target.components())
                            if (existing->Type().name() == typeName) {
                                component = existing.get();
                                break;
                            }
                        if (!component) {
                            c.Error(TypeRegistry::Get().Find(typeName) ? "the object has no such component"
                                                                       : "unknown component type '" + typeName + "'");
                            continue;
                        }
                        if (!fields.is_object()) {
                            c.Error("expected an object of fields");
                            continue;
                        }
                        ReadComponentFields(*component, fields, c, scope, false);
                    }
                } else if (key == "add") {
                    if (!value.is_array()) WithField(at, "add").Error("expected a list of components");
                    else
                        for (const Json& c : value) AddComponent(target, c, at, scope);
                } else if (key == "children") {
                    // New objects below the target, after its own children (a zipline's further anchors).
                    if (!value.is_array()) WithField(at, "children").Error("expected a list of objects");
                    else
                        for (const Json& child : value) Build(child, at.file, &target, scope);
                } else if (key == "name" || key == "layer" || key == "tag" || key == "active" || key == "position" ||
                           key == "rotation" || key == "scale") {
                    // Wraps the one key in an object of its own, so that overrides follow the same
                    // rules as object nodes. ApplyObjectFields does not deal with "name", which is
                    // why it is set on the next line.
                    ApplyObjectFields(target, Json::object({{key, value}}), at);
                    if (key == "name" && value.is_string()) target.SetName(value.get<std::string>());
                } else {
                    WithField(at, key).Error("unknown key");
                }
            }
        }
    }

    // The reference must hold at least its leading "@". With a scope, "@" alone is the scope
    // itself and "@Door/Hinge" is looked for below it. Without one, "Door" must be the name of a
    // root object and "Hinge" is looked for below that root, while "@" alone finds nothing.
    SceneObject* Find(const std::string& ref, SceneObject* scope) const {
        std::string_view path(ref);
        path.remove_prefix(1); // "@"
        if (scope) {
            if (path.empty()) return scope;
            Transform* t = scope->transform().Find(path);
            return t ? &t->sceneObject() : nullptr;
        }
        if (path.empty()) return nullptr;
        const size_t slash = path.find('/');
        const std::string_view rootName = path.substr(0, slash);
        const std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        auto below = [&](SceneObject* root) -> SceneObject* {
            if (root->name() != rootName) return nullptr;
            Transform* t = rest.empty() ? &root->transform() : root->transform().Find(rest);
            return t ? &t->sceneObject() : nullptr;
        };
        // Objects of this batch come before those already in the engine, so a new object wins over
        // an older one of the same name. A root with the right name but without the rest of the
        // path does not end the search.
        for (SceneObject* root : batchRoots_)
            if (SceneObject* found = below(root)) return found;
        for (SceneObject* root : engine_.RootObjects())
            if (SceneObject* found = below(root)) return found;
        return nullptr;
    }

    Engine& engine_;
    std::vector<std::string>& errors_;
    // Handed to the engine with each object that is created.
    bool asTemplate_;
    bool isTemplateFile_ = false;
    int templateDepth_ = 0;
    int depth_ = 0; // objects being built, one inside the other
    std::vector<Reference> references_;
    std::vector<std::pair<Component*, ReadContext>> built_; // every component, where it was read
    // The objects without a parent, in the order of the file: what LoadScene finishes or destroys
    // at the end.
    std::vector<SceneObject*> batchRoots_;
    std::set<std::string> expanding_;
    struct ReadAhead {
        int uses = 0;                         // times the files read so far name it
        std::unique_ptr<const Json> document; // none: not read (yet, or it cannot be)
    };
    std::map<std::string, ReadAhead, std::less<>> readAhead_; // template files by resource path
};

} // namespace

// Builds one object with everything below it, or nothing at all. The node is treated like a
// template file, so "@..." paths in it start from its own root even when a parent is given. Only
// errors added during this call count, so a list that already holds messages may be passed in.
SceneObject* BuildObject(Engine& engine, const Json& node, const std::string& file, std::vector<std::string>& errors,
                         SceneObject* parent, bool asTemplate) {
    const size_t before = errors.size();
    Builder builder(engine, errors, asTemplate);
    builder.SetTemplateFile(true);
    SceneObject* root = builder.Build(node, file, parent, nullptr, true);
    if (builder.ResolveReferences()) builder.RunChecks();
    if (!root) return nullptr;
    if (errors.size() != before) {
        // Destroys the whole hierarchy without finishing it, since any error, even one in a child,
        // makes the object incomplete.
        engine.Destroy(*root);
        return nullptr;
    }
    engine.FinishConstruction(*root);
    return root;
}

namespace {

/// The physics step: shorter steps than the clock can take would be silently lengthened.
void ReadFixedDeltaTime(const Json& j, float& v, const ReadContext& ctx) {
    // Read into a copy, so a value that is refused leaves the setting at what it was.
    float step = v;
    if (!Codec<float>::Read(j, step, ctx)) return;
    if (step < Time::kMinFixedDeltaTime) {
        ctx.Error("a physics step is at least " + FloatText(Time::kMinFixedDeltaTime) + " s, got " + FloatText(step));
        return;
    }
    v = step;
}

} // namespace

bool LoadSceneFile(Engine& engine, const fs::path& file, std::vector<std::string>& errors, bool asTemplates) {
    const auto json = ReadJsonFile(file, errors);
    return json && LoadScene(engine, *json, file.string(), errors, asTemplates);
}

// Loads all the objects of a scene or none. Errors in one object do not stop the others from being
// built, so one attempt reports as many problems as it can find.
bool LoadScene(Engine& engine, const Json& scene, const std::string& file, std::vector<std::string>& errors,
               bool asTemplates) {
    const size_t before = errors.size();
    const Json* json = &scene; // the scene's document, read from `file`
    ReadContext ctx;
    ctx.file = file;
    ctx.errors = &errors;
    if (!json->is_object() || !json->contains("objects") || !(*json)["objects"].is_array()) {
        ctx.Error("a scene is an object with a list \"objects\"");
        return false;
    }
    // Starts from the defaults, so a setting that this file leaves out does not carry over from
    // the scene before.
    SceneSettings settings;
    for (const auto& [key, value] : json->items()) {
        ReadContext at = ctx;
        at.field = key;
        if (key == "description") Codec<std::string>::Read(value, settings.description, at);
        else if (key != "objects" && key != "settings") at.Error("unknown key");
    }
    if (json->contains("settings")) {
        const Json& s = (*json)["settings"];
        ReadContext at = ctx;
        at.object = "settings";
        if (!s.is_object()) {
            at.Error("expected an object");
        } else {
            for (const auto& [key, value] : s.items()) {
                at.field = key;
                if (key == "gravity") Codec<Vec2>::Read(value, settings.gravity, at);
                else if (key == "fixedDeltaTime") ReadFixedDeltaTime(value, settings.fixedDeltaTime, at);
                else at.Error("unknown setting");
            }
        }
    }
    // Set before building, so that what is built already finds the new scene's values; they stay
    // in force even if the load fails further down. Loading as templates touches neither the
    // shared settings nor the clock.
    if (!asTemplates) {
        CurrentSceneSettings() = settings;
        engine.time().SetFixedDeltaTime(settings.fixedDeltaTime);
    }
    Builder builder(engine, errors, asTemplates);
    builder.ReadTemplatesAhead((*json)["objects"]);
    // No scope is given, so references written in the scene file itself start from the root
    // objects.
    for (const Json& node : (*json)["objects"]) builder.Build(node, file, nullptr, nullptr);
    if (builder.ResolveReferences()) builder.RunChecks();
    const std::vector<SceneObject*> roots = builder.roots();
    if (errors.size() != before) {
        for (SceneObject* root : roots) engine.Destroy(*root);
        return false;
    }
    // Comes after all references and checks, so no object is finished while another one may still
    // make the load fail.
    for (SceneObject* root : roots) engine.FinishConstruction(*root);
    return true;
}

namespace {

/// The file of a scene given by name (from Scenes/) or by path.
std::optional<fs::path> SceneFile(const std::string& nameOrPath) {
    // "Cave" is looked for as Scenes/Cave.json under the roots. "maps/Cave.json" and "Cave.json"
    // are used as paths, relative to the working directory, without a look at the roots.
    if (nameOrPath.find('/') != std::string::npos || nameOrPath.ends_with(".json")) {
        std::error_code ec; // a path that cannot be looked at is no scene
        return fs::is_regular_file(nameOrPath, ec) ? std::optional<fs::path>(nameOrPath) : std::nullopt;
    }
    return Assets::FindScene(nameOrPath);
}

} // namespace

void InstallSceneLoader(Engine& engine) {
    const auto loader = [](Engine& e, const std::string& nameOrPath) {
        const std::optional<fs::path> file = SceneFile(nameOrPath);
        if (!file) {
            Log::Error("Scene '" + nameOrPath + "' not found");
            return false;
        }
        // The name is set before the load, so it already holds while the objects are built, and it
        // keeps the new value if the load fails. Only the stem is kept: "maps/Cave.json" becomes
        // "Cave".
        e.SetActiveSceneName(file->stem().string());
        std::vector<std::string> errors;
        const bool ok = LoadSceneFile(e, *file, errors);
        for (const std::string& error : errors) Log::Error(error);
        return ok;
    };
    // The second function answers whether a scene exists by the same lookup, without reading the
    // file.
    engine.SetSceneLoader(loader,
                          [](const std::string& nameOrPath) { return SceneFile(nameOrPath).has_value(); });
}

// ---------------------------------------------------------------------------------------------

namespace {

/// The engine's cache of loaded templates and data resources.
class ResourceCache final : public EngineSystem {
public:
    std::map<std::string, SceneObject*, std::less<>> templates;
    // Each document has its own allocation, so a pointer handed out by LoadJson stays good while
    // further entries are added.
    std::map<std::string, std::unique_ptr<Json>, std::less<>> data;

    // Creates the cache the first time an engine is asked for it, so each engine has its own and
    // templates are not shared between engines.
    static ResourceCache& Of(Engine& engine) {
        if (auto* cache = engine.GetSystem<ResourceCache>()) return *cache;
        return *static_cast<ResourceCache*>(engine.AddSystem(std::make_unique<ResourceCache>()));
    }
};

} // namespace

// The cache key is the path as written, so "hero" and "hero.json" are loaded separately. An entry
// whose object is no longer alive is passed over and replaced by a fresh load. Failures are not
// remembered, so the next call tries the file again and logs again.
SceneObject* Resources::Load(std::string_view path) {
    Engine& engine = Engine::Current();
    ResourceCache& cache = ResourceCache::Of(engine);
    if (const auto it = cache.templates.find(path); it != cache.templates.end() && it->second->IsAlive())
        return it->second;
    const auto file = Assets::FindResource(path);
    if (!file) {
        Log::Error("Resource '" + std::string(path) + "' not found");
        return nullptr;
    }
    std::vector<std::string> errors;
    auto json = ReadJsonFile(*file, errors);
    SceneObject* root = json ? BuildObject(engine, *json, file->string(), errors, nullptr, true) : nullptr;
    for (const std::string& e : errors) Log::Error(e);
    if (!root) return nullptr;
    cache.templates[std::string(path)] = root;
    return root;
}

// The order is that of the sorted paths. A resource that fails to load is logged by Load and left
// out, so the result can be shorter than the folder's list.
std::vector<SceneObject*> Resources::LoadAll(std::string_view folder) {
    std::vector<SceneObject*> out;
    for (const std::string& path : Assets::ResourcesIn(folder))
        if (SceneObject* o = Load(path)) out.push_back(o);
    return out;
}

// The document stays owned by the cache; callers must not delete it. Later calls with the same
// path return the same document, and a change to the file is not noticed.
const Json* Resources::LoadJson(std::string_view path) {
    ResourceCache& cache = ResourceCache::Of(Engine::Current());
    if (const auto it = cache.data.find(path); it != cache.data.end()) return it->second.get();
    const auto file = Assets::FindResource(path);
    if (!file) {
        Log::Error("Resource '" + std::string(path) + "' not found");
        return nullptr;
    }
    std::vector<std::string> errors;
    auto json = ReadJsonFile(*file, errors);
    for (const std::string& e : errors) Log::Error(e);
    if (!json) return nullptr;
    auto& slot = cache.data[std::string(path)];
    slot = std::make_unique<Json>(std::move(*json));
    return slot.get();
}

std::vector<std::string> ValidateAllAssets() {
    std::vector<std::string> errors;
    for (const std::string& scene : Assets::SceneNames()) {
        // A fresh engine for each scene: references also search the engine's root objects, so
        // leftovers from one scene could hide a dangling reference in the next.
        Engine engine;
        LoadSceneFile(engine, *Assets::FindScene(scene), errors, true);
    }
    std::set<std::string> seen;
    for (const fs::path& root : Assets::Roots()) {
        std::error_code ec;
        const fs::path resources = root / "Resources";
        if (!fs::is_directory(resources, ec)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(resources, ec)) {
            if (!entry.is_regular_file(ec) || entry.path().extension() != ".json") continue;
            // For Resources/Figures/hero.json this is "Figures/hero". If a later root has the same
            // path, its file is skipped, just as FindResource would take the first.
            const std::string rel = entry.path().lexically_relative(resources).replace_extension().generic_string();
            if (!seen.insert(rel).second) continue;
            auto json = ReadJsonFile(entry.path(), errors);
            if (!json) continue;
            // A "kind" marks a data document, which goes to its registered validator; anything
            // else is built as a template. A kind that is not a string has no validator and is
            // reported like an unknown one.
            if (json->is_object() && json->contains("kind")) {
                const Json& kind = (*json)["kind"];
                const auto* validator = kind.is_string() ? Assets::FindDataKind(kind.get<std::string>()) : nullptr;
                if (!validator)
                    errors.push_back(entry.path().string() + ": unknown data kind " + kind.dump());
                else
                    (*validator)(*json, entry.path().string(), errors);
                continue;
            }
            Engine engine;
            BuildObject(engine, *json, entry.path().string(), errors, nullptr, true);
        }
    }
    return errors;
}

} // namespace eng
