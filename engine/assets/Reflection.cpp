/*
 * Reads JSON into typed values with located error messages, and answers questions about component
 * types at run time. Readers return false on failure and report through the ReadContext, which
 * callers narrow to a field or list item on the way down. Each TypeInfo links to its base type:
 * name lookups walk from the derived type upwards, while field listings and checks start at the
 * base. The registry holds pointers to these descriptions and does not own them.
 */
#include "engine/assets/Reflection.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/Transform.h"

namespace eng {

std::string ReadContext::Where() const {
    // Empty parts are skipped: file a.json, object Arm and field weight, with no component, give
    // "a.json: object 'Arm': field 'weight'".
    std::string where = file.empty() ? "<data>" : file;
    if (!object.empty()) where += ": object '" + object + "'";
    if (!component.empty()) where += ": component '" + component + "'";
    if (!field.empty()) where += ": field '" + field + "'";
    return where;
}

void ReadContext::Error(const std::string& message) const {
    const std::string line = Where() + ": " + message;
    // Without an error list the message is dropped, so callers must still test the reader's return
    // value.
    if (errors) errors->push_back(line);
}

std::string FloatText(double value) {
    // Whole numbers are printed in full, as 12345678 would otherwise become 1.234568e+07. The size
    // test comes first to keep the cast to int64_t in range; NaN and infinity fail it and go to
    // snprintf.
    if (std::abs(value) < 1e15 && value == std::trunc(value)) return std::to_string(int64_t(value));
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.7g", value);
    return buffer;
}

// Signed and unsigned targets share this reader, so the value comes back as 64 raw bits: -1
// arrives with all bits set and the caller converts it to its own type. The bits are also written
// when the value is out of range, so use them only after a true result.
bool ReadInteger(const Json& j, int64_t min, uint64_t max, uint64_t& bits, const ReadContext& ctx) {
    // A whole number written with a fraction part or an exponent ("3.0", "1e3") is still whole, up to
    // 2^53, where doubles stop holding every integer.
    constexpr double kExact = 9007199254740992.0;
    const bool wholeFloat = j.is_number_float() && std::isfinite(j.get<double>()) &&
                            j.get<double>() == std::trunc(j.get<double>()) && std::abs(j.get<double>()) <= kExact;
    if (!j.is_number_integer() && !wholeFloat) {
        ctx.Error("expected an integer, got " + std::string(j.is_number() ? "a fraction" : j.type_name()));
        return false;
    }
    bool inRange = false;
    // Handled apart from signed values because an unsigned number above the int64_t maximum would
    // not survive the conversion below.
    if (j.is_number_unsigned()) {
        bits = j.get<uint64_t>();
        inRange = bits <= max;
    } else {
        const int64_t value = j.is_number_integer() ? j.get<int64_t>() : int64_t(j.get<double>());
        bits = uint64_t(value);
        // The sign is tested before the cast, since a negative value cast to uint64_t becomes huge
        // and would fail the upper limit. With limits -128 to 127, -1 passes and -129 fails on
        // min.
        inRange = value >= min && (value < 0 || uint64_t(value) <= max);
    }
    if (!inRange) {
        ctx.Error(j.dump() + " is out of range (" + std::to_string(min) + " to " + std::to_string(max) + ")");
        return false;
    }
    return true;
}

bool ReadReal(const Json& j, double max, double& out, const ReadContext& ctx) {
    if (!j.is_number()) {
        ctx.Error("expected a number, got " + std::string(j.type_name()));
        return false;
    }
    const double value = j.get<double>();
    // The output is assigned after this test, so a rejected number leaves the caller's value
    // unchanged.
    if (!std::isfinite(value) || std::abs(value) > max) {
        ctx.Error(j.dump() + " is out of range (at most " + FloatText(max) + " either way)");
        return false;
    }
    out = value;
    return true;
}

bool CheckBound(double value, FieldBound bound, const ReadContext& ctx) {
    // NaN fails both comparisons and is therefore rejected under either bound.
    const bool ok = bound == FieldBound::positive ? value > 0 : value >= 0;
    if (!ok) ctx.Error(std::string(bound == FieldBound::positive ? "must be above 0" : "must not be below 0") + ", got " +
                       FloatText(value));
    return ok;
}

bool IsReferencePath(std::string_view reference) {
    if (!reference.starts_with('@')) return false;
    const std::string_view path = reference.substr(1);
    // A lone "@" is accepted, as is "@a/b"; "@/a", "@a/" and "@a//b" are rejected because they
    // contain an empty path segment.
    return path.empty() || (!path.starts_with('/') && !path.ends_with('/') && path.find("//") == std::string_view::npos);
}

bool Codec<bool>::Read(const Json& j, bool& v, const ReadContext& ctx) {
    if (!j.is_boolean()) {
        ctx.Error("expected true or false, got " + std::string(j.type_name()));
        return false;
    }
    v = j.get<bool>();
    return true;
}

bool Codec<std::string>::Read(const Json& j, std::string& v, const ReadContext& ctx) {
    if (!j.is_string()) {
        ctx.Error("expected a string, got " + std::string(j.type_name()));
        return false;
    }
    v = j.get<std::string>();
    return true;
}

namespace {

// Writes just as many floats as the list holds, so the caller's initial values stand in for
// omitted ones. A failure midway leaves earlier items written, which is why the callers pass a
// local array and copy it on success.
bool ReadFloats(const Json& j, float* out, size_t min, size_t max, const ReadContext& ctx) {
    if (!j.is_array() || j.size() < min || j.size() > max) {
        ctx.Error("expected a list of " + std::to_string(min) + (min == max ? "" : " to " + std::to_string(max)) +
                  " numbers");
        return false;
    }
    constexpr double kMax = double(std::numeric_limits<float>::max());
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) {
            ctx.Error("expected a list of numbers");
            return false;
        }
        double value = j[i].get<double>();
        // Tested before narrowing, because converting a double beyond the float range is undefined
        // behaviour.
        if (!std::isfinite(value) || std::abs(value) > kMax) {
            // Only a number that does not fit is named, with where it stands in the list.
            ReadContext item = ctx;
            item.field = ctx.field + "[" + std::to_string(i) + "]";
            if (!ReadReal(j[i], kMax, value, item)) return false;
        }
        out[i] = float(value);
    }
    return true;
}

} // namespace

bool Codec<Vec2>::Read(const Json& j, Vec2& v, const ReadContext& ctx) {
    float f[2] = {};
    if (!ReadFloats(j, f, 2, 2, ctx)) return false;
    v = {f[0], f[1]};
    return true;
}

std::string Codec<Vec2>::Text(const Vec2& v) { return "(" + FloatText(v.x) + ", " + FloatText(v.y) + ")"; }

bool Codec<Vec3>::Read(const Json& j, Vec3& v, const ReadContext& ctx) {
    float f[3] = {};
    // A list of two numbers is accepted and leaves z at 0.
    if (!ReadFloats(j, f, 2, 3, ctx)) return false;
    v = {f[0], f[1], f[2]};
    return true;
}

std::string Codec<Vec3>::Text(const Vec3& v) {
    return "(" + FloatText(v.x) + ", " + FloatText(v.y) + ", " + FloatText(v.z) + ")";
}

bool Codec<Color>::Read(const Json& j, Color& v, const ReadContext& ctx) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            unsigned value = 0;
            const auto [ptr, ec] = std::from_chars(s.data() + 1, s.data() + s.size(), value, 16);
            // from_chars stops at the first character that is not a hex digit and still reports
            // success, so the end pointer must show that the whole string was used.
            if (ec == std::errc() && ptr == s.data() + s.size()) {
                // Six digits get an opaque alpha byte: "#ff8800" becomes 0xff8800ff, which gives
                // red 1, green 136 / 255 (about 0.53), blue 0 and alpha 1.
                if (s.size() == 7) value = (value << 8) | 0xFF;
                v = {float((value >> 24) & 0xFF) / 255.0f, float((value >> 16) & 0xFF) / 255.0f,
                     float((value >> 8) & 0xFF) / 255.0f, float(value & 0xFF) / 255.0f};
                return true;
            }
        }
        ctx.Error("expected a colour \"#rrggbb\", \"#rrggbbaa\" or a list of 3 or 4 numbers");
        return false;
    }
    // Alpha stays 1 when the list has three numbers.
    float f[4] = {1, 1, 1, 1};
    if (!ReadFloats(j, f, 3, 4, ctx)) return false;
    v = {f[0], f[1], f[2], f[3]};
    return true;
}

std::string Codec<Color>::Text(const Color& v) {
    return "RGBA(" + FloatText(v.r) + ", " + FloatText(v.g) + ", " + FloatText(v.b) + ", " + FloatText(v.a) + ")";
}

// Reads straight into owner, which must be the object the fields describe. Members absent from the
// JSON are not touched, and fields read before or after a failing one keep their new values, so
// false can mean a partly updated object.
bool ReadObjectFields(const std::vector<FieldInfo>& fields, void* owner, const Json& j, const ReadContext& ctx) {
    if (!j.is_object()) {
        ctx.Error("expected an object, got " + std::string(j.type_name()));
        return false;
    }
    bool ok = true;
    ReadContext item = ctx;
    for (const auto& member : j.items()) {
        const std::string& key = member.key();
        const Json& value = member.value();
        // Nested names are joined with dots, so key x inside field offset is reported as offset.x.
        item.field = ctx.field.empty() ? key : ctx.field + "." + key;
        const auto it = std::find_if(fields.begin(), fields.end(), [&](const FieldInfo& f) { return f.name == key; });
        if (it == fields.end()) {
            item.Error("unknown field");
            ok = false;
            continue;
        }
        // The read comes before ok so that later fields are still read, and their errors reported,
        // after a failure.
        ok = it->read(owner, value, item) && ok;
    }
    return ok;
}

bool TypeInfo::IsA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->base_)
        if (t == &other) return true;
    return false;
}

std::vector<const FieldInfo*> TypeInfo::AllFields() const {
    std::vector<const TypeInfo*> chain;
    for (const TypeInfo* t = this; t; t = t->base_) chain.push_back(t);
    std::vector<const FieldInfo*> out;
    // The chain was collected from derived to base, so walking it backwards lists base fields
    // first. The returned pointers refer into each type's own field list.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const FieldInfo& f : (*it)->fields_) out.push_back(&f);
    return out;
}

const FieldInfo* TypeInfo::FindField(std::string_view name) const {
    // The nearest type wins: a field declared in a derived type hides a base field of the same
    // name here, although AllFields lists both.
    for (const TypeInfo* t = this; t; t = t->base_)
        for (const FieldInfo& f : t->fields_)
            if (f.name == name) return &f;
    return nullptr;
}

const OperationInfo* TypeInfo::FindOperation(std::string_view name) const {
    for (const TypeInfo* t = this; t; t = t->base_)
        for (const OperationInfo& op : t->operations_)
            if (op.name == name) return &op;
    return nullptr;
}

void TypeInfo::CopyFields(const Component& src, Component& dst, const Remap& remap) const {
    // Both components must be of this type or derived from it, since each field's copier gets no
    // more than their addresses.
    for (const FieldInfo* f : AllFields()) f->copy(&src, &dst, remap);
}

void TypeInfo::RunChecks(const Component& component, const ReadContext& ctx) const {
    // Base checks run first, so a derived type's checks report after those of its bases.
    if (base_) base_->RunChecks(component, ctx);
    for (const Check& check : checks_) check(component, ctx);
}

TypeRegistry& TypeRegistry::Get() {
    // Built on first use, so a registration that runs during static initialisation finds it ready
    // whatever the order of source files.
    static TypeRegistry registry;
    return registry;
}

void TypeRegistry::Add(const TypeInfo& type) {
    // Adding the same description twice has no effect. Two descriptions with equal names are both
    // kept, and Find returns the one added first.
    if (std::find(types_.begin(), types_.end(), &type) == types_.end()) types_.push_back(&type);
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
    for (const TypeInfo* t : types_)
        if (t->name() == name) return t;
    return nullptr;
}

// Returns a copy, so later additions do not disturb a caller that is iterating.
std::vector<const TypeInfo*> TypeRegistry::All() const { return types_; }

void LogCallErrors(const std::vector<std::string>& errors) {
    for (const std::string& e : errors) Log::Warning(e);
}

std::string DumpFields(const TypeInfo& type, const Component* component) {
    std::string out = "Type: " + type.name();
    if (!component) return out + " = NULL";
    for (const FieldInfo* f : type.AllFields()) out += "\n" + f->name + ": " + f->text(component);
    return out;
}

const TypeInfo& Component::StaticType() {
    // The null base pointer ends the walks up the type chain.
    static const TypeInfo info("Component", nullptr, &typeid(Component), 0);
    return info;
}

const TypeInfo& Component::Type() const { return StaticType(); }

const TypeInfo& Transform::Type() const {
    // Asking for the base description here also makes sure it is constructed before this one.
    static const TypeInfo info("Transform", &Component::StaticType(), &typeid(Transform), 0);
    return info;
}

} // namespace eng
