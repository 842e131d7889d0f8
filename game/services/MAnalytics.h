#pragma once

#include <string>

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"
#include "game/core/IReportSection.h"

namespace beacon {
struct App;
enum class DependencyStatus;
} // namespace beacon

/// The analytics bridge of the game: purchases and finished levels. It waits half a second after it
/// starts, asks the analytics SDK to check its dependencies (answered on the SDK's thread) and goes
/// on on the main thread; events sent before a successful check are dropped. The run's report lists
/// every event the SDK took.
class MAnalytics : public eng::Component, public IReportSection {
    FLIPFALL_COMPONENT(MAnalytics, eng::Component)
public:
    static constexpr float kCheckDelay = 0.5f; // s of real time after Init

    static inline eng::Ref<MAnalytics> inst;
    std::string collectorUrl; // HTTPS address every event is also posted to; empty: none

    static void Describe(eng::TypeBuilder<MAnalytics>& t);

    bool isInitialized() const { return app_ != nullptr; }
    void Init();
    void Analytics_SendEvent_BuyItem(const std::string& itemType, const std::string& itemSubType);
    void Analytics_SendEvent_LevelFinish(const std::string& levelName);

    void WriteReport(nlohmann::ordered_json& report) const override;

private:
    eng::Routine CheckRoutine();
    void OnDependencies(beacon::DependencyStatus status);
    void Send(const std::string& name, const std::string& parameter, const std::string& value);

    beacon::App* app_ = nullptr; // the SDK's default application, once the check found it
};
