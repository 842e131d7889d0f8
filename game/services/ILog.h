#pragma once

#include <string_view>

namespace Lumo::Core {

/// Where a service writes what it did: information and errors, each line with the service's prefix.
class ILog {
public:
    virtual ~ILog() = default;
    virtual void Info(std::string_view value) = 0;
    virtual void Error(std::string_view value) = 0;
};

} // namespace Lumo::Core
