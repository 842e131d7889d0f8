#pragma once

#include <string>

namespace eng {

/// A system library opened when the game first needs it instead of at start: the video and network
/// libraries bring a hundred more libraries with them, which a run that plays no video and asks no
/// server should neither load nor keep in memory. Once open, a library stays for the rest of the
/// process: its own threads and exit handlers may still run after the game's objects are gone.
class SharedLibrary {
public:
    /// Opens the library by its file name ("libcurl.so.4"), resolving all its symbols at once.
    explicit SharedLibrary(const std::string& fileName);
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    bool loaded() const { return handle_ != nullptr; }
    /// Why the library or the last symbol asked for could not be found; empty while all is well.
    const std::string& error() const { return error_; }

    /// Points `function` at the library's function `name`; false (and error() says which) when the
    /// library lacks it. The pointer's type is the one the library's own header declares.
    template <class Function>
    bool Bind(const char* name, Function& function) {
        function = reinterpret_cast<Function>(Symbol(name));
        return function != nullptr;
    }

private:
    void* Symbol(const char* name);

    void* handle_ = nullptr;
    std::string error_;
};

} // namespace eng
