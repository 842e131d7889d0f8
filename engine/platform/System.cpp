#include "engine/platform/System.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <thread>

#include "engine/core/Log.h"

extern char** environ;

namespace eng {
namespace {

std::string& Identifier() {
    static std::string id = "com.flipfall.game";
    return id;
}

int& FrameRate() {
    static int rate = -1;
    return rate;
}

// The longest address opened, in bytes; browsers and openers agree on little beyond this.
constexpr size_t kMaxAddressLength = 2048;
// How much of a refused address the log quotes, in bytes.
constexpr size_t kQuotedAddressLength = 80;

// UTF-8 as the standard has it: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
        const unsigned char c = byte(i);
        size_t length = 0;
        unsigned lowest = 0, highest = 0x10FFFF;
        if (c < 0x80) length = 1;
        else if (c >= 0xC2 && c <= 0xDF) length = 2, lowest = 0x80;
        else if (c >= 0xE0 && c <= 0xEF) length = 3, lowest = 0x800;
        else if (c >= 0xF0 && c <= 0xF4) length = 4, lowest = 0x10000;
        else return false;
        if (i + length > text.size()) return false;
        unsigned code = length == 1 ? c : c & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80) return false;
            code = code << 6 | (byte(i + k) & 0x3F);
        }
        if (code < lowest || code > highest || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

// The start of an address for the log: whole characters only, and never more than a line.
std::string Quoted(std::string_view address) {
    if (address.size() <= kQuotedAddressLength) return std::string(address);
    size_t cut = kQuotedAddressLength;
    while (cut > 0 && (static_cast<unsigned char>(address[cut]) & 0xC0) == 0x80) --cut;
    return std::string(address.substr(0, cut)) + "...";
}

} // namespace

bool System::IsWebAddress(std::string_view address) {
    if (address.size() > kMaxAddressLength || !IsUtf8(address)) return false;
    // Spaces, quotes and control characters have no place in an address and could confuse the opener.
    if (std::any_of(address.begin(), address.end(), [](unsigned char c) {
            return c <= 0x20 || c == 0x7F || c == '"' || c == '\'';
        }))
        return false;
    std::string scheme(address.substr(0, address.find(':')));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if ((scheme != "http" && scheme != "https") || address.substr(scheme.size(), 3) != "://") return false;
    // The host: what follows "//" up to the path, query or fragment, without user and port.
    std::string_view authority = address.substr(scheme.size() + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    std::string_view host = authority.substr(authority.rfind('@') == std::string_view::npos ? 0 : authority.rfind('@') + 1);
    host = host.starts_with('[') ? host.substr(0, host.find(']') + 1) : host.substr(0, host.find(':'));
    // A host starting with "-" could be taken for an option by whatever the opener hands it to.
    return !host.empty() && !host.starts_with('-');
}

bool System::OpenAddress(std::string_view address) {
    if (!IsWebAddress(address)) {
        Log::Warning("Refusing to open '" + Quoted(address) + "': only http and https addresses are opened");
        return false;
    }
    std::string arg(address);
    char program[] = "xdg-open";
    char* argv[] = {program, arg.data(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, program, nullptr, nullptr, argv, environ);
    if (rc != 0) {
        Log::Warning("Could not start xdg-open to open " + arg);
        return false;
    }
    // Reap the opener in the background so that it leaves no zombie.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

const std::string& System::ApplicationIdentifier() { return Identifier(); }
void System::SetApplicationIdentifier(std::string identifier) { Identifier() = std::move(identifier); }

std::string System::SystemLanguageCode() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        std::string v(value);
        if (v == "C" || v == "POSIX" || v.starts_with("C.")) return "en";
        std::string code;
        for (char c : v) {
            if (!std::isalpha(static_cast<unsigned char>(c))) break;
            code += char(std::tolower(static_cast<unsigned char>(c)));
        }
        if (code.size() >= 2 && code.size() <= 3) return code;
    }
    return "";
}

namespace {

constexpr std::array<std::pair<const char*, const char*>, 20> kLanguages{{
    {"en", "English"}, {"de", "German"},   {"fr", "French"},     {"es", "Spanish"},   {"it", "Italian"},
    {"pt", "Portuguese"}, {"ru", "Russian"}, {"uk", "Ukrainian"}, {"pl", "Polish"},    {"nl", "Dutch"},
    {"sv", "Swedish"},  {"tr", "Turkish"},  {"ja", "Japanese"},   {"ko", "Korean"},    {"zh", "Chinese"},
    {"ar", "Arabic"},   {"hi", "Hindi"},    {"cs", "Czech"},      {"fi", "Finnish"},   {"el", "Greek"},
}};

} // namespace

std::string System::SystemLanguage() {
    const std::string code = SystemLanguageCode();
    for (const auto& [c, name] : kLanguages)
        if (code == c) return name;
    return "Unknown";
}

bool System::IsLanguageName(std::string_view name) {
    for (const auto& entry : kLanguages)
        if (name == entry.second) return true;
    return false;
}

int System::TargetFrameRate() { return FrameRate(); }
void System::SetTargetFrameRate(int framesPerSecond) { FrameRate() = framesPerSecond > 0 ? framesPerSecond : -1; }

} // namespace eng
