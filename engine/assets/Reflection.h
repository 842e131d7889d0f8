#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Json.h"

namespace eng {

/// Maps an object of an original hierarchy to its copy (or to itself when it lies outside).
using Remap = std::function<SceneObject*(const SceneObject*)>;

/// Where a value is being read from, for messages that name file, object, component and field; and,
/// through `deferReference`, where a field hands its "@path" to the loader, which resolves every such
/// reference after it has built the whole file.
class ReadContext {
public:
    std::string file;
    std::string object;
    std::string component;
    std::string field;
    std::vector<std::string>* errors = nullptr;
    /// Resolves "@path" once every object exists; `assign` returns false if the target does not fit.
    std::function<void(std::string path, std::function<bool(SceneObject*)> assign)> deferReference;

    void Error(const std::string& message) const;
    std::string Where() const;
};

/// Text and JSON forms of a value, for dumps and saved data.
struct WriteContext {
    /// Path of a referenced object as data writes it ("@a/b"); by default its scene path.
    std::function<std::string(const SceneObject*)> pathOf;
};

// ---------------------------------------------------------------------------------------------
// Codecs: how one C++ type is read from JSON, written, shown as text and copied.

template <class M, class Enable = void>
struct Codec;

/// Names of an enumeration's values, for data and dumps. Specialise with
/// `static constexpr std::array<std::pair<E, const char*>, N> entries = {...};`
template <class E>
struct EnumNames;

template <class S>
class StructBuilder;

template <class S>
concept DescribedStruct = requires(StructBuilder<S>& b) { S::Describe(b); };

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires { EnumNames<E>::entries; };

template <class M>
concept SimpleCopy = !DescribedStruct<M>;

std::string FloatText(double value);

template <>
struct Codec<bool> {
    static bool Read(const Json& j, bool& v, const ReadContext& ctx);
    static Json Write(const bool& v, const WriteContext&) { return v; }
    static std::string Text(const bool& v) { return v ? "True" : "False"; }
};

/// Reads a whole number from `min` to `max`; one beyond the field's range is an error, never wrapped.
/// `bits` is the number in two's complement, so that it converts exactly to any integer type it fits.
bool ReadInteger(const Json& j, int64_t min, uint64_t max, uint64_t& bits, const ReadContext& ctx);

template <class I>
struct Codec<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> {
    static bool Read(const Json& j, I& v, const ReadContext& ctx) {
        uint64_t bits = 0;
        if (!ReadInteger(j, int64_t(std::numeric_limits<I>::min()), uint64_t(std::numeric_limits<I>::max()), bits, ctx))
            return false;
        v = static_cast<I>(bits);
        return true;
    }
    static Json Write(const I& v, const WriteContext&) { return v; }
    static std::string Text(const I& v) { return std::to_string(v); }
};

/// Reads a finite number that fits a float (or a double): an infinity would reach the physics as one.
bool ReadReal(const Json& j, double max, double& out, const ReadContext& ctx);

template <class F>
struct Codec<F, std::enable_if_t<std::is_floating_point_v<F>>> {
    static bool Read(const Json& j, F& v, const ReadContext& ctx) {
        double value = 0;
        if (!ReadReal(j, double(std::numeric_limits<F>::max()), value, ctx)) return false;
        v = F(value);
        return true;
    }
    static Json Write(const F& v, const WriteContext&) { return double(v); }
    static std::string Text(const F& v) { return FloatText(double(v)); }
};

template <>
struct Codec<std::string> {
    static bool Read(const Json& j, std::string& v, const ReadContext& ctx);
    static Json Write(const std::string& v, const WriteContext&) { return v; }
    static std::string Text(const std::string& v) { return v; }
};

template <>
struct Codec<Vec2> {
    static bool Read(const Json& j, Vec2& v, const ReadContext& ctx);
    static Json Write(const Vec2& v, const WriteContext&) { return Json::array({v.x, v.y}); }
    static std::string Text(const Vec2& v);
};

template <>
struct Codec<Vec3> {
    static bool Read(const Json& j, Vec3& v, const ReadContext& ctx);
    static Json Write(const Vec3& v, const WriteContext&) { return Json::array({v.x, v.y, v.z}); }
    static std::string Text(const Vec3& v);
};

template <>
struct Codec<Color> {
    /// [r, g, b], [r, g, b, a] (0-1) or "#rrggbb" / "#rrggbbaa".
    static bool Read(const Json& j, Color& v, const ReadContext& ctx);
    static Json Write(const Color& v, const WriteContext&) { return Json::array({v.r, v.g, v.b, v.a}); }
    static std::string Text(const Color& v);
};

template <>
struct Codec<Rotation> {
    static bool Read(const Json& j, Rotation& v, const ReadContext& ctx) { return Codec<float>::Read(j, v.degrees, ctx); }
    static Json Write(const Rotation& v, const WriteContext&) { return v.degrees; }
    static std::string Text(const Rotation& v) { return FloatText(v.degrees); }
};

template <NamedEnum E>
struct Codec<E> {
    /// By name, or by the underlying number.
    static bool Read(const Json& j, E& v, const ReadContext& ctx) {
        if (j.is_string()) {
            for (const auto& [value, name] : EnumNames<E>::entries)
                if (j.get<std::string>() == name) {
                    v = value;
                    return true;
                }
            ctx.Error("unknown value \"" + j.get<std::string>() + "\"");
            return false;
        }
        if (j.is_number_integer()) {
            // Only the numbers the enumeration has: any other would be a state the code never meets.
            const bool fits = !j.is_number_unsigned() || j.get<uint64_t>() <= uint64_t(INT64_MAX);
            for (const auto& [value, name] : EnumNames<E>::entries)
                if (fits && j.get<int64_t>() == int64_t(value)) {
                    v = value;
                    return true;
                }
            ctx.Error("unknown value " + j.dump());
            return false;
        }
        ctx.Error("expected an enumeration name, got " + std::string(j.type_name()));
        return false;
    }
    static Json Write(const E& v, const WriteContext&) {
        for (const auto& [value, name] : EnumNames<E>::entries)
            if (value == v) return name;
        return int64_t(v);
    }
    static std::string Text(const E& v) {
        for (const auto& [value, name] : EnumNames<E>::entries)
            if (value == v) return name;
        return std::to_string(int64_t(v));
    }
};

/// Name of an enumeration value, or its number when it has no name.
template <NamedEnum E>
std::string EnumName(E value) {
    return Codec<E>::Text(value);
}

/// Whether "@a/b" names a path without empty parts ("@" alone is the file's own root).
bool IsReferencePath(std::string_view reference);

/// Handles to objects, components or interfaces: "@path" in data, resolved after the file is built.
template <class T>
struct Codec<Ref<T>> {
    static bool Read(const Json& j, Ref<T>& v, const ReadContext& ctx) {
        if (j.is_null()) {
            v.Reset();
            return true;
        }
        if (!j.is_string() || !j.get<std::string>().starts_with("@")) {
            ctx.Error("expected a reference \"@path\" or null");
            return false;
        }
        if (!IsReferencePath(j.get<std::string>())) {
            ctx.Error("the reference '" + j.get<std::string>() + "' has an empty part");
            return false;
        }
        if (!ctx.deferReference) {
            ctx.Error("references cannot be used here");
            return false;
        }
        Ref<T>* target = &v;
        ctx.deferReference(j.get<std::string>(), [target](SceneObject* o) {
            *target = Resolve(o);
            return bool(*target);
        });
        return true;
    }
    static Json Write(const Ref<T>& v, const WriteContext& ctx) {
        const SceneObject* o = ObjectOf(v);
        if (!o) return nullptr;
        return ctx.pathOf ? ctx.pathOf(o) : "@" + o->Path();
    }
    static std::string Text(const Ref<T>& v) {
        const SceneObject* o = ObjectOf(v);
        return o ? o->name() : "null";
    }
    static void Copy(const Ref<T>& src, Ref<T>& dst, const Remap& remap) {
        const SceneObject* o = ObjectOf(src);
        if (!o) {
            dst.Reset();
            return;
        }
        SceneObject* mapped = remap(o);
        if (mapped == o) {
            dst = src;
            return;
        }
        if constexpr (std::is_same_v<T, SceneObject>) {
            dst = Ref<T>(mapped);
        } else {
            // The same component position on the copy.
            const auto& srcList = o->components();
            const auto& dstList = mapped->components();
            for (size_t i = 0; i < srcList.size() && i < dstList.size(); ++i)
                if (static_cast<const void*>(dynamic_cast<T*>(srcList[i].get())) ==
                    static_cast<const void*>(src.Get())) {
                    if (T* t = dynamic_cast<T*>(dstList[i].get())) dst = Ref<T>(t, dstList[i]->Token());
                    return;
                }
            dst.Reset();
        }
    }

    static Ref<T> Resolve(SceneObject* o) {
        if (!o) return {};
        if constexpr (std::is_same_v<T, SceneObject>) {
            return Ref<T>(o);
        } else {
            for (const auto& c : o->components())
                if (T* t = dynamic_cast<T*>(c.get())) return Ref<T>(t, c->Token());
            return {};
        }
    }
    static const SceneObject* ObjectOf(const Ref<T>& v) {
        T* p = v.Get();
        if (!p) return nullptr;
        if constexpr (std::is_same_v<T, SceneObject>) {
            return p;
        } else {
            const auto* c = dynamic_cast<const Component*>(p);
            return c ? &c->sceneObject() : nullptr;
        }
    }
};

template <class M>
struct Codec<std::vector<M>> {
    static bool Read(const Json& j, std::vector<M>& v, const ReadContext& ctx) {
        if (!j.is_array()) {
            ctx.Error("expected a list, got " + std::string(j.type_name()));
            return false;
        }
        // References point into the elements, so the list must not move once they are recorded.
        v.clear();
        v.resize(j.size());
        bool ok = true;
        ReadContext item = ctx;
        for (size_t i = 0; i < j.size(); ++i) {
            item.field = ctx.field + "[" + std::to_string(i) + "]";
            ok = Codec<M>::Read(j[i], v[i], item) && ok;
        }
        return ok;
    }
    static Json Write(const std::vector<M>& v, const WriteContext& ctx) {
        Json out = Json::array();
        for (const M& m : v) out.push_back(Codec<M>::Write(m, ctx));
        return out;
    }
    static std::string Text(const std::vector<M>& v) {
        std::string out = "[";
        for (size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + Codec<M>::Text(v[i]);
        return out + "]";
    }
    static void Copy(const std::vector<M>& src, std::vector<M>& dst, const Remap& remap);
};

template <class M, size_t N>
struct Codec<std::array<M, N>> {
    static bool Read(const Json& j, std::array<M, N>& v, const ReadContext& ctx) {
        if (!j.is_array() || j.size() != N) {
            ctx.Error("expected a list of " + std::to_string(N));
            return false;
        }
        bool ok = true;
        ReadContext item = ctx;
        for (size_t i = 0; i < N; ++i) {
            item.field = ctx.field + "[" + std::to_string(i) + "]";
            ok = Codec<M>::Read(j[i], v[i], item) && ok;
        }
        return ok;
    }
    static Json Write(const std::array<M, N>& v, const WriteContext& ctx) {
        Json out = Json::array();
        for (const M& m : v) out.push_back(Codec<M>::Write(m, ctx));
        return out;
    }
    static std::string Text(const std::array<M, N>& v) {
        std::string out = "[";
        for (size_t i = 0; i < N; ++i) out += (i ? ", " : "") + Codec<M>::Text(v[i]);
        return out + "]";
    }
    static void Copy(const std::array<M, N>& src, std::array<M, N>& dst, const Remap& remap);
};

/// Copies a value; handles inside a copied hierarchy are pointed at the copies.
template <class M>
void CopyValue(const M& src, M& dst, const Remap& remap) {
    if constexpr (requires { Codec<M>::Copy(src, dst, remap); }) {
        Codec<M>::Copy(src, dst, remap);
    } else {
        dst = src;
    }
}

template <class M>
void Codec<std::vector<M>>::Copy(const std::vector<M>& src, std::vector<M>& dst, const Remap& remap) {
    dst.resize(src.size());
    for (size_t i = 0; i < src.size(); ++i) CopyValue(src[i], dst[i], remap);
}

template <class M, size_t N>
void Codec<std::array<M, N>>::Copy(const std::array<M, N>& src, std::array<M, N>& dst, const Remap& remap) {
    for (size_t i = 0; i < N; ++i) CopyValue(src[i], dst[i], remap);
}

// ---------------------------------------------------------------------------------------------
// Field and operation descriptions.

/// One described field of a component or a record: how to read, write, show and copy it.
struct FieldInfo {
    std::string name;
    std::function<bool(void* owner, const Json&, const ReadContext&)> read;
    std::function<Json(const void* owner, const WriteContext&)> write;
    std::function<std::string(const void* owner)> text;
    std::function<void(const void* src, void* dst, const Remap&)> copy;
    /// For float fields: the address of the value, so that clips can animate it.
    std::function<float*(void* owner)> floatAddress;
};

/// How the untyped owner pointer of a field reaches its owner: records are passed as themselves,
/// components as `Component*` (a component type need not have Component as its first base).
template <class Owner>
struct OwnerCast {
    static Owner* From(void* o) {
        if constexpr (std::is_base_of_v<Component, Owner>) return static_cast<Owner*>(static_cast<Component*>(o));
        else return static_cast<Owner*>(o);
    }
    static const Owner* From(const void* o) {
        if constexpr (std::is_base_of_v<Component, Owner>)
            return static_cast<const Owner*>(static_cast<const Component*>(o));
        else return static_cast<const Owner*>(o);
    }
};

/// What data may give for a count or a size: above 0, or at least 0 (every coordinate, for vectors).
/// Anything else is refused at load, since the game would start from a state it cannot be in (a
/// player born dead, a pool of no objects).
enum class FieldBound { positive, nonNegative };

/// The value a bound checks in a field of type M: M itself, or what a wrapper of one value holds
/// (specialised next to such a wrapper).
template <class M>
struct BoundedValue {
    using type = M;
    static const M& Of(const M& m) { return m; }
};

template <class M>
concept Boundable = std::is_arithmetic_v<typename BoundedValue<M>::type> ||
                    std::is_same_v<typename BoundedValue<M>::type, Vec2> ||
                    std::is_same_v<typename BoundedValue<M>::type, Vec3>;

bool CheckBound(double value, FieldBound bound, const ReadContext& ctx);

template <class M>
    requires std::is_arithmetic_v<M> || std::is_same_v<M, Vec2> || std::is_same_v<M, Vec3>
bool CheckBound(const M& v, FieldBound bound, const ReadContext& ctx) {
    if constexpr (std::is_same_v<M, Vec2>) return CheckBound(v.x, bound, ctx) && CheckBound(v.y, bound, ctx);
    else if constexpr (std::is_same_v<M, Vec3>)
        return CheckBound(v.x, bound, ctx) && CheckBound(v.y, bound, ctx) && CheckBound(v.z, bound, ctx);
    else return CheckBound(double(v), bound, ctx);
}

template <class Owner, class M>
FieldInfo MakeField(std::string name, M Owner::*member) {
    using Cast = OwnerCast<Owner>;
    FieldInfo f;
    f.name = std::move(name);
    f.read = [member](void* o, const Json& j, const ReadContext& ctx) {
        return Codec<M>::Read(j, Cast::From(o)->*member, ctx);
    };
    f.write = [member](const void* o, const WriteContext& ctx) {
        return Codec<M>::Write(Cast::From(o)->*member, ctx);
    };
    f.text = [member](const void* o) { return Codec<M>::Text(Cast::From(o)->*member); };
    f.copy = [member](const void* s, void* d, const Remap& remap) {
        CopyValue(Cast::From(s)->*member, Cast::From(d)->*member, remap);
    };
    if constexpr (std::is_same_v<M, float>)
        f.floatAddress = [member](void* o) { return &(Cast::From(o)->*member); };
    return f;
}

template <class Owner, Boundable M>
FieldInfo MakeField(std::string name, M Owner::*member, FieldBound bound) {
    using Cast = OwnerCast<Owner>;
    FieldInfo f = MakeField<Owner, M>(std::move(name), member);
    f.read = [member, bound](void* o, const Json& j, const ReadContext& ctx) {
        using V = typename BoundedValue<M>::type;
        V value = BoundedValue<M>::Of(Cast::From(o)->*member);
        if (!Codec<V>::Read(j, value, ctx) || !CheckBound(value, bound, ctx)) return false;
        Cast::From(o)->*member = value;
        return true;
    };
    return f;
}

/// A plain record described field by field (settings records, level records, ...).
template <class S>
class StructBuilder {
public:
    template <class M>
    StructBuilder& Field(std::string name, M S::*member) {
        fields_.push_back(MakeField<S, M>(std::move(name), member));
        return *this;
    }
    template <Boundable M>
    StructBuilder& Field(std::string name, M S::*member, FieldBound bound) {
        fields_.push_back(MakeField<S, M>(std::move(name), member, bound));
        return *this;
    }
    std::vector<FieldInfo>& fields() { return fields_; }

private:
    std::vector<FieldInfo> fields_;
};

template <DescribedStruct S>
const std::vector<FieldInfo>& StructFields() {
    static const std::vector<FieldInfo> fields = [] {
        StructBuilder<S> b;
        S::Describe(b);
        return std::move(b.fields());
    }();
    return fields;
}

bool ReadObjectFields(const std::vector<FieldInfo>& fields, void* owner, const Json& j, const ReadContext& ctx);

template <DescribedStruct S>
struct Codec<S> {
    static bool Read(const Json& j, S& v, const ReadContext& ctx) { return ReadObjectFields(StructFields<S>(), &v, j, ctx); }
    static Json Write(const S& v, const WriteContext& ctx) {
        Json out = Json::object();
        for (const FieldInfo& f : StructFields<S>()) out[f.name] = f.write(&v, ctx);
        return out;
    }
    static std::string Text(const S& v) {
        std::string out = "{";
        bool first = true;
        for (const FieldInfo& f : StructFields<S>()) {
            out += (first ? "" : ", ") + f.name + ": " + f.text(&v);
            first = false;
        }
        return out + "}";
    }
    static void Copy(const S& src, S& dst, const Remap& remap) {
        for (const FieldInfo& f : StructFields<S>()) f.copy(&src, &dst, remap);
    }
};

/// Logs why an operation's argument could not be read.
void LogCallErrors(const std::vector<std::string>& errors);

/// An operation that data may call by name (call lists, animation events, buttons).
struct OperationInfo {
    std::string name;
    /// The argument as data gives it (null when the operation takes none).
    std::function<void(Component& owner, const Json& argument)> invoke;
    bool takesArgument = false;
};

/// The description of one component type: its name, its base, how to make one, its fields and
/// operations. There is one per type, made by its Describe function.
class TypeInfo {
public:
    TypeInfo(std::string name, const TypeInfo* base, const std::type_info* cppType = nullptr,
             uint32_t handlers = handler::kAll)
        : name_(std::move(name)), base_(base), cppType_(cppType), handlers_(handlers) {}

    const std::string& name() const { return name_; }
    const TypeInfo* base() const { return base_; }
    /// The handlers of Component the type overrides, itself or through its bases (bits of `handler`).
    uint32_t handlers() const { return handlers_; }
    /// The handlers `component` overrides: its type's, when this is the description of its very type;
    /// all of them when its class has no description of its own (it inherited one of a base's).
    uint32_t HandlersOf(const Component& component) const {
        return cppType_ && typeid(component) == *cppType_ ? handlers_ : handler::kAll;
    }
    bool IsA(const TypeInfo& other) const;
    /// A new component of this type, or none for abstract types.
    std::unique_ptr<Component> Create() const { return create_ ? create_() : nullptr; }
    bool creatable() const { return bool(create_); }

    /// Fields of this type and its bases, base fields first.
    std::vector<const FieldInfo*> AllFields() const;
    const FieldInfo* FindField(std::string_view name) const;
    const OperationInfo* FindOperation(std::string_view name) const;
    void CopyFields(const Component& src, Component& dst, const Remap& remap) const;

    /// What a loaded component must hold beyond each field's own value (an order between references,
    /// a consistency across fields). The loader runs the checks after it has built the file and resolved
    /// its references, base types first; each problem goes to `ctx`, which names the file, object and
    /// component.
    using Check = std::function<void(const Component&, const ReadContext& ctx)>;
    void AddCheck(Check check) { checks_.push_back(std::move(check)); }
    void RunChecks(const Component& component, const ReadContext& ctx) const;

    std::vector<FieldInfo>& fields() { return fields_; }
    std::vector<OperationInfo>& operations() { return operations_; }
    void SetFactory(std::function<std::unique_ptr<Component>()> create) { create_ = std::move(create); }

private:
    std::string name_;
    const TypeInfo* base_;
    const std::type_info* cppType_;
    uint32_t handlers_;
    std::function<std::unique_ptr<Component>()> create_;
    std::vector<FieldInfo> fields_;
    std::vector<OperationInfo> operations_;
    std::vector<Check> checks_;
};

/// Every registered component type by name.
class TypeRegistry {
public:
    static TypeRegistry& Get();
    void Add(const TypeInfo& type);
    const TypeInfo* Find(std::string_view name) const;
    std::vector<const TypeInfo*> All() const;

private:
    std::vector<const TypeInfo*> types_;
};

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class M>
    TypeBuilder& Field(std::string name, M T::*member) {
        info_.fields().push_back(MakeField<T, M>(std::move(name), member));
        return *this;
    }
    /// A count or a size: `bound` says what data may give.
    template <Boundable M>
    TypeBuilder& Field(std::string name, M T::*member, FieldBound bound) {
        info_.fields().push_back(MakeField<T, M>(std::move(name), member, bound));
        return *this;
    }

    /// An operation without argument; a result, if any, is dropped.
    template <class R>
    TypeBuilder& Operation(std::string name, R (T::*fn)()) {
        info_.operations().push_back(
            {std::move(name), [fn](Component& c, const Json&) { (void)(static_cast<T&>(c).*fn)(); }, false});
        return *this;
    }
    /// An operation with one argument read from data like a field of its type.
    template <class R, class A>
    TypeBuilder& Operation(std::string name, R (T::*fn)(A)) {
        using Arg = std::remove_cvref_t<A>;
        const std::string opName = name;
        info_.operations().push_back({std::move(name),
                                      [fn, opName](Component& c, const Json& j) {
                                          Arg value{};
                                          std::vector<std::string> errors;
                                          ReadContext ctx;
                                          ctx.object = c.sceneObject().Path();
                                          ctx.component = c.Type().name();
                                          ctx.field = opName;
                                          ctx.errors = &errors;
                                          if (Codec<Arg>::Read(j, value, ctx)) (void)(static_cast<T&>(c).*fn)(value);
                                          else LogCallErrors(errors);
                                      },
                                      true});
        return *this;
    }

    /// A load-time check of a whole component (see TypeInfo::AddCheck).
    TypeBuilder& Check(void (*check)(const T&, const ReadContext&)) {
        info_.AddCheck([check](const Component& c, const ReadContext& ctx) { check(static_cast<const T&>(c), ctx); });
        return *this;
    }

private:
    TypeInfo& info_;
};

template <class T>
concept SelfDescribed = requires(TypeBuilder<T>& b) { T::Describe(b); };

template <class T>
const TypeInfo& MakeTypeInfo(const char* name, const TypeInfo* base, uint32_t handlers) {
    static TypeInfo info = [&] {
        TypeInfo i(name, base, &typeid(T), handlers);
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
            i.SetFactory([] { return std::unique_ptr<Component>(std::make_unique<T>()); });
        if constexpr (SelfDescribed<T>) {
            TypeBuilder<T> b(i);
            T::Describe(b);
        }
        return i;
    }();
    return info;
}

/// "Type: " + the type's name, then one line per described field: "name: value".
std::string DumpFields(const TypeInfo& type, const Component* component);

} // namespace eng

/// `bit` when T's `handler` is an override (its own or a base's) rather than Component's empty one. Used
/// inside T, where even a private override can be named.
#define FLIPFALL_OVERRIDES(T, handler, bit)                                                          \
    (std::is_same_v<decltype(&T::handler), decltype(&::eng::Component::handler)> ? 0u : uint32_t(bit))

/// Declares a component type inside its class: its base, its description and the handlers it
/// overrides. Pair it with FLIPFALL_REGISTER_COMPONENT(T) in the source file so that data can name
/// the type.
#define FLIPFALL_COMPONENT(T, Base)                                                                  \
public:                                                                                              \
    using BaseType = Base;                                                                           \
    static const ::eng::TypeInfo& StaticType() {                                                     \
        return ::eng::MakeTypeInfo<T>(#T, &Base::StaticType(), T::OverriddenHandlers());             \
    }                                                                                                \
    const ::eng::TypeInfo& Type() const override { return StaticType(); }                            \
    static uint32_t OverriddenHandlers() {                                                           \
        namespace h = ::eng::handler;                                                                \
        return FLIPFALL_OVERRIDES(T, OnFixedUpdate, h::kFixedUpdate) |                               \
               FLIPFALL_OVERRIDES(T, OnUpdate, h::kUpdate) |                                         \
               FLIPFALL_OVERRIDES(T, OnLateUpdate, h::kLateUpdate) |                                 \
               FLIPFALL_OVERRIDES(T, OnContactBegin, h::kContactBegin) |                             \
               FLIPFALL_OVERRIDES(T, OnContactStay, h::kContactStay) |                               \
               FLIPFALL_OVERRIDES(T, OnContactEnd, h::kContactEnd) |                                 \
               FLIPFALL_OVERRIDES(T, OnTriggerEnter, h::kTriggerEnter) |                             \
               FLIPFALL_OVERRIDES(T, OnTriggerStay, h::kTriggerStay) |                               \
               FLIPFALL_OVERRIDES(T, OnTriggerExit, h::kTriggerExit) |                               \
               FLIPFALL_OVERRIDES(T, OnJointBreak, h::kJointBreak);                                  \
    }                                                                                                \
                                                                                                     \
private:

#define FLIPFALL_REGISTER_COMPONENT(T)                                                               \
    [[maybe_unused]] static const bool flipfall_registered_##T = [] {                               \
        ::eng::TypeRegistry::Get().Add(T::StaticType());                                             \
        return true;                                                                                 \
    }()
