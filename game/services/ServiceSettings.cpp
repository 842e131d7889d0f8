/*
 * Parses comma-separated key=value text into the service addresses of the run, kept in one object
 * for the whole process. Configure edits a copy and stores it only after every pair has passed, so
 * a mistake anywhere leaves the earlier settings untouched.
 */
#include "game/services/ServiceSettings.h"

#include <filesystem>

#include "engine/platform/WebClient.h"

ServiceSettings& ServiceSettings::Current() {
    static ServiceSettings settings;
    return settings;
}

bool ServiceSettings::Configure(std::string_view value, std::string& error) {
    ServiceSettings s = Current();
    while (!value.empty()) {
        const size_t comma = value.find(',');
        const std::string_view pair = value.substr(0, comma);
        // After the last pair the rest is empty and ends the loop, so a trailing comma is
        // accepted.
        value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
        const size_t equals = pair.find('=');
        // The split is at the first "=", so an address may contain more of them, but never a
        // comma.
        const std::string key(pair.substr(0, equals));
        const std::string text(equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1));
        if (equals == std::string_view::npos) {
            error = "service settings are key=value pairs, not '" + std::string(pair) + "'";
            return false;
        }
        if (key == "ca") {
            std::error_code ec;
            if (!std::filesystem::is_regular_file(text, ec)) {
                error = "the certificate file '" + text + "' does not exist";
                return false;
            }
            s.caFile = std::filesystem::absolute(text).string();
            continue;
        }
        // Empty text is let through and stored as a set value, which Address then prefers to the
        // scene data.
        if (!text.empty() && !eng::WebClient::IsHttps(text)) {
            error = key + " takes an https address, not '" + text + "'";
            return false;
        }
        if (key == "promo") s.promoHost = text;
        else if (key == "geo") s.geoService = text;
        else if (key == "collector") s.collector = text;
        else {
            error = "unknown service '" + key + "' (promo, geo, collector, ca)";
            return false;
        }
    }
    Current() = s;
    eng::WebSettings::Defaults().caFile = s.caFile;
    return true;
}
