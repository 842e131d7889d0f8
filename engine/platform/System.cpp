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

} // namespace

bool System::IsWebAddress(std::string_view address) {
    std::string lower(address.substr(0, 8));
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    const bool scheme = lower.starts_with("https://") || lower.starts_with("http://");
    // Control characters have no place in an address and could confuse the opener.
    const bool clean = std::none_of(address.begin(), address.end(),
                                    [](unsigned char c) { return c < 0x20 || c == 0x7F; });
    return scheme && clean && address.size() > 8;
}

bool System::OpenAddress(std::string_view address) {
    if (!IsWebAddress(address)) {
        Log::Warning("Refusing to open '" + std::string(address) + "': only http and https addresses are opened");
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
