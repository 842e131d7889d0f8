#pragma once

#include <string>

#include "game/services/ILog.h"

namespace Lumo::Core {

/// Writes "[prefix] value" to the engine log. Each line is built on its own, so the SDK's thread and
/// the main thread may log through one logger at once.
class EngineLogger final : public ILog {
public:
    explicit EngineLogger(std::string prefix) : prefix_(std::move(prefix)) {}

    void Info(std::string_view value) override;
    void Error(std::string_view value) override;
    const std::string& prefix() const { return prefix_; }

private:
    std::string Line(std::string_view value) const;
    std::string prefix_;
};

} // namespace Lumo::Core
