/*
 * Runs calls that are configured in data, looking up the component type and operation by name at
 * the moment of the call, and keeps the code listeners that run after them. The codec checks
 * component and operation names against the type registry while reading, so most mistakes show at
 * load. What can still fail in PersistentCall::Invoke, such as a target that is gone, is logged
 * there and the event goes on with its next call.
 */
#include "engine/ui/UiEvent.h"

#include "engine/core/Log.h"

namespace eng {

bool PersistentCall::Invoke() const {
    SceneObject* object = target.Get();
    if (!object) {
        Log::Error("Interface call " + component + "." + operation + ": its target no longer exists");
        return false;
    }
    const TypeInfo* type = TypeRegistry::Get().Find(component);
    for (const auto& c : object->components()) {
        // An unregistered type name matches nothing, so it ends in the error below the loop. A
        // matching component without the operation is passed over and the search goes on.
        if (!c->IsAlive() || !type || !c->Type().IsA(*type)) continue;
        if (const OperationInfo* op = c->Type().FindOperation(operation)) {
            op->invoke(*c, argument);
            return true;
        }
    }
    Log::Error("Interface call: '" + object->name() + "' has no " + component + " with the operation '" +
               operation + "'");
    return false;
}

int UiEvent::AddListener(std::function<void()> listener) {
    listeners_.emplace_back(nextId_, std::move(listener));
    // Ids only count up and removal does not reset them, so an old id cannot hit a later listener.
    return nextId_++;
}

void UiEvent::RemoveListener(int id) {
    std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void UiEvent::Invoke() const {
    for (const PersistentCall& call : calls)
        call.Invoke();
    // The copy is taken after the data's calls have run, so a listener they add still runs this
    // time. One removed by another listener during the loop still gets its call.
    const auto listeners = listeners_; // a listener may replace the list
    for (const auto& [id, fn] : listeners)
        if (fn) fn();
}

bool Codec<PersistentCall>::Read(const Json& j, PersistentCall& v, const ReadContext& ctx) {
    if (!j.is_object()) {
        ctx.Error("expected a call {\"target\", \"component\", \"operation\", \"argument\"}");
        return false;
    }
    bool ok = true;
    for (const auto& [key, value] : j.items()) {
        ReadContext item = ctx;
        item.field = ctx.field + "." + key;
        if (key == "target")
            ok = Codec<Ref<SceneObject>>::Read(value, v.target, item) && ok;
        else if (key == "component")
            ok = Codec<std::string>::Read(value, v.component, item) && ok;
        else if (key == "operation")
            ok = Codec<std::string>::Read(value, v.operation, item) && ok;
        else if (key == "argument")
            v.argument = value;
        else {
            item.Error("unknown field");
            ok = false;
        }
    }
    // The checks below need the component and operation names, so they run only once the fields
    // have been read.
    if (!ok) return false;
    ReadContext item = ctx;
    const TypeInfo* type = TypeRegistry::Get().Find(v.component);
    if (!type) {
        item.field = ctx.field + ".component";
        item.Error("unknown component type '" + v.component + "'");
        return false;
    }
    const OperationInfo* op = type->FindOperation(v.operation);
    item.field = ctx.field + ".operation";
    if (!op) {
        item.Error(v.component + " has no operation '" + v.operation + "'");
        return false;
    }
    // Equality catches both mistakes: an argument is needed and none is there, or none is taken
    // and one is given. An explicit null counts as none.
    if (op->takesArgument == v.argument.is_null()) {
        item.Error(op->takesArgument ? "'" + v.operation + "' needs an argument"
                                     : "'" + v.operation + "' takes no argument");
        return false;
    }
    return true;
}

Json Codec<PersistentCall>::Write(const PersistentCall& v, const WriteContext& ctx) {
    Json out = {{"target", Codec<Ref<SceneObject>>::Write(v.target, ctx)},
                {"component", v.component},
                {"operation", v.operation}};
    // Left out when null, which Read accepts for operations without an argument.
    if (!v.argument.is_null()) out["argument"] = v.argument;
    return out;
}

std::string Codec<PersistentCall>::Text(const PersistentCall& v) {
    return Codec<Ref<SceneObject>>::Text(v.target) + "." + v.component + "." + v.operation +
           (v.argument.is_null() ? "" : "(" + v.argument.dump() + ")");
}

void Codec<PersistentCall>::Copy(const PersistentCall& src, PersistentCall& dst, const Remap& remap) {
    // Only the target goes through the remap, since the names and the argument hold no object
    // reference to translate.
    Codec<Ref<SceneObject>>::Copy(src.target, dst.target, remap);
    dst.component = src.component;
    dst.operation = src.operation;
    dst.argument = src.argument;
}

} // namespace eng
