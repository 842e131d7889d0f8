#include "engine/platform/SharedLibrary.h"

#include <dlfcn.h>

namespace eng {

SharedLibrary::SharedLibrary(const std::string& fileName) {
    // Local: the library's names stay out of the game's own, so nothing else binds to them by chance.
    handle_ = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = dlerror();
        error_ = why ? why : fileName + " could not be opened";
    }
}

void* SharedLibrary::Symbol(const char* name) {
    if (!handle_) return nullptr;
    dlerror();
    void* symbol = dlsym(handle_, name);
    if (!symbol) error_ = std::string("the library lacks ") + name;
    return symbol;
}

} // namespace eng
