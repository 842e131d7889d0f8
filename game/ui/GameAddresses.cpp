/*
 * Looks up web addresses by key in a JSON resource and registers a check for files of that kind,
 * so bad entries are reported when assets are validated and a failed lookup at run time yields an
 * empty string.
 */
#include "game/ui/GameAddresses.h"

#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/platform/System.h"

namespace {

void Validate(const eng::Json& data, const std::string& file, std::vector<std::string>& errors) {
    for (const auto& [key, value] : data.items()) {
        // The "kind" entry names the type of data file and is not an address.
        if (key == "kind") continue;
        if (!value.is_string() || !eng::System::IsWebAddress(value.get<std::string>()))
            errors.push_back(file + ": \"" + key + "\" must be an http or https address");
    }
}

// Initialising this constant performs the registration during static initialisation, with no call
// needed from elsewhere.
[[maybe_unused]] const bool registered = [] {
    eng::Assets::RegisterDataKind(GameAddresses::kDataKind, &Validate);
    return true;
}();

} // namespace

std::string GameAddresses::Get(std::string_view key) {
    const eng::Json* data = eng::Resources::LoadJson(kResourcePath);
    if (data && data->is_object()) {
        const auto it = data->find(std::string(key));
        // A value that is not a string counts as missing and ends in the warning below.
        if (it != data->end() && it->is_string()) return it->get<std::string>();
    }
    eng::Log::Warning("No address \"" + std::string(key) + "\" in " + kResourcePath);
    return {};
}
