#pragma once

#include <string>
#include <string_view>

/// The web and store addresses the game opens (privacy policy, terms, the maker's pages, the
/// promoted game's store page), read from the one configuration file "GameData/Addresses". Each is
/// an http or https address; the file is checked when assets are validated.
struct GameAddresses {
    static constexpr const char* kResourcePath = "GameData/Addresses";
    static constexpr const char* kDataKind = "addresses";

    /// The address stored under `key`; "" (logged) when the file or the key is missing.
    static std::string Get(std::string_view key);
};
