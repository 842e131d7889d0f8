#pragma once

#include <string>

#include "engine/assets/Reflection.h"

namespace Lumo::Core {

/// A configuration tree: nested maps, lists, strings and numbers as the JSON reader makes them.
struct Node {
    using NodeType = eng::Json; // a string-keyed map
    static NodeType New() { return NodeType::object(); }
    static NodeType NewList() { return NodeType::array(); }
};

/// Reading a configuration tree without trusting it: every problem is written to the engine's error
/// log and replaced by a fresh empty value (or a copy of the default given), so a damaged
/// configuration never stops the caller.
struct NodeExtensions {
    /// The map under `key`. A missing key gives the default quietly; a null or a non-map is logged.
    static Node::NodeType GetNode(const Node::NodeType& node, const std::string& key,
                                  const Node::NodeType* defaultValue = nullptr);
    /// The map at `index` of a list.
    static Node::NodeType GetNode(const Node::NodeType& list, int index);
    /// The list under `key`, with the same rules as GetNode.
    static Node::NodeType GetList(const Node::NodeType& node, const std::string& key,
                                  const Node::NodeType* defaultValue = nullptr);
    /// The value under `key` as text (numbers and flags in their JSON form), or the default when absent.
    static std::string GetString(const Node::NodeType& node, const std::string& key,
                                 const std::string& defaultValue = "");
    /// The value under `key` as a number (an integer, or text holding a number), or the default.
    static float GetFloat(const Node::NodeType& node, const std::string& key, float defaultValue = 0.0f);

    static void LogError(const std::string& message);
};

} // namespace Lumo::Core
