#pragma once

#include <string>

/// Opens an address through the operating system, so that a store page opens in the store and a
/// web page in the browser. Only http and https addresses are opened.
struct URIOpener {
    /// Whether the opener was started.
    static bool OpenURI(const std::string& url);
};
