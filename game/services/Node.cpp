/*
 * Reads values out of a JSON tree and puts a substitute in place of whatever is absent or of the
 * wrong kind. The lookups of maps and lists by key share Child, which checks presence, null and
 * kind in that order and takes its substitute from Fallback. Containers are returned by value, so
 * changing a result leaves the tree as it was. GetString and GetFloat handle single values and
 * fall back without logging.
 */
#include "game/services/Node.h"

#include <charconv>
#include <cmath>

#include "engine/core/Log.h"

namespace Lumo::Core {
namespace {

using Json = Node::NodeType;

Json Fallback(const Json* defaultValue, bool list) {
    if (defaultValue) return *defaultValue; // a copy: the caller's default stays untouched
    return list ? Node::NewList() : Node::New();
}

/// The container under `key` when it has the wanted kind; else the default, logged unless missing.
Json Child(const Json& node, const std::string& key, const Json* defaultValue, bool list) {
    // A parent that is not a map counts as a missing key. The contains test must come before
    // `node[key]`, since reading an absent key of a const JSON object is undefined.
    if (!node.is_object() || !node.contains(key)) return Fallback(defaultValue, list);
    const Json& value = node[key];
    if (value.is_null()) {
        NodeExtensions::LogError("Node '" + key + "' is null!");
        return Fallback(defaultValue, list);
    }
    if (list ? !value.is_array() : !value.is_object()) {
        NodeExtensions::LogError("Node '" + key + "' type missmatch: tried to get '" + (list ? "array" : "object") +
                                 "' got '" + value.type_name() + "'");
        return Fallback(defaultValue, list);
    }
    return value;
}

} // namespace

void NodeExtensions::LogError(const std::string& message) { eng::Log::Error(message); }

Json NodeExtensions::GetNode(const Json& node, const std::string& key, const Json* defaultValue) {
    return Child(node, key, defaultValue, false);
}

Json NodeExtensions::GetList(const Json& node, const std::string& key, const Json* defaultValue) {
    return Child(node, key, defaultValue, true);
}

Json NodeExtensions::GetNode(const Json& list, int index) {
    if (!list.is_array()) {
        LogError("List is null");
        return Node::New();
    }
    // With three items, indices 0 to 2 pass, while -1 and 3 are logged and give an empty map.
    if (index < 0 || size_t(index) >= list.size()) {
        LogError("Index is out of range (index: " + std::to_string(index) + ", count: " + std::to_string(list.size()));
        return Node::New();
    }
    const Json& item = list[size_t(index)];
    if (item.is_null()) {
        LogError("List item (index: " + std::to_string(index) + ") is null!");
        return Node::New();
    }
    if (!item.is_object()) {
        LogError("List item type missmatch (index: " + std::to_string(index) + "): tried to get 'object' got '" +
                 item.type_name() + "'");
        return Node::New();
    }
    return item;
}

std::string NodeExtensions::GetString(const Json& node, const std::string& key, const std::string& defaultValue) {
    if (!node.is_object() || !node.contains(key)) return defaultValue;
    const Json& value = node[key];
    if (value.is_string()) return value.get<std::string>();
    // A key that is present but null gives empty text, not the default; only an absent key gives
    // the default.
    if (value.is_null()) return "";
    // Other kinds become their JSON text: 5 gives "5", true gives "true", and a list gives its
    // whole source form.
    return value.dump();
}

float NodeExtensions::GetFloat(const Json& node, const std::string& key, float defaultValue) {
    if (!node.is_object() || !node.contains(key)) return defaultValue;
    const Json& value = node[key];
    if (value.is_number()) return value.get<float>();
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        float out = 0.0f;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
        // The whole text must be used up: "2.5" gives 2.5, but "2.5s" stops at the "s" and gives
        // the default. The finite test is needed because from_chars also accepts "inf" and "nan".
        if (ec == std::errc() && end == text.data() + text.size() && std::isfinite(out)) return out;
    }
    return defaultValue;
}

} // namespace Lumo::Core
