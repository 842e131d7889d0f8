#pragma once

#include <optional>
#include <string>
#include <string_view>

/// Addresses of the services for one run, over the ones the scene data gives: `--services
/// promo=URL,geo=URL,collector=URL,ca=FILE` points the game at other hosts (a local test server, a
/// staging host) and trusts one more certificate authority for them. TLS verification stays on.
struct ServiceSettings {
    std::optional<std::string> promoHost; // the cross-promotion host's base address
    std::optional<std::string> geoService;
    std::optional<std::string> collector; // the analytics collector
    std::string caFile;                   // a PEM bundle trusted on top of the system's

    static ServiceSettings& Current();
    /// Parses the option's value over the current settings; false (and `error`) on a mistake.
    static bool Configure(std::string_view value, std::string& error);
    /// `fromRun` when the run gave one, else `fromData`.
    static std::string Address(const std::optional<std::string>& fromRun, const std::string& fromData) {
        return fromRun ? *fromRun : fromData;
    }
};
