#include "game/core/MExt.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

std::array<int, MExt::kRandomIndexesCacheSize> MExt::randomIndexesCache{};

int MExt::PickWeightedIndex(std::span<const int> chances, eng::Random& random) {
    // Weights summing past the table's size are cut at the end of the table rather than written
    // past it; the last items then lose some of their share.
    int filled = 0;
    for (size_t i = 0; i < chances.size(); ++i)
        for (int n = 0; n < chances[i] && filled < kRandomIndexesCacheSize; ++n)
            randomIndexesCache[size_t(filled++)] = int(i);
    if (filled == 0) return -1;
    return randomIndexesCache[size_t(random.Range(0, filled))];
}

std::string MExt::ShortTypeName(const std::type_info& type) {
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    // Drop the namespaces and enclosing classes, but not those inside template arguments.
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '<')
            ++depth;
        else if (name[i] == '>')
            --depth;
        else if (depth == 0 && name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':')
            start = i + 2;
    }
    return name.substr(start);
}
