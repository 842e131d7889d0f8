#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace eng {

using Json = nlohmann::json;

/// Reads JSON text strictly: besides bad syntax, a number beyond the range of a double and a key that
/// appears twice in one object are refused, since either would otherwise be read as something the
/// file does not say. Never throws; on a problem returns nothing and says what and where in `problem`.
std::optional<Json> ParseJson(std::string_view text, std::string& problem);

} // namespace eng
