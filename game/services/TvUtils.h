#pragma once

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/assets/Reflection.h"
#include "engine/core/Component.h"

namespace Tavrin::Common {

/// Screenshots, the frame rate and money as the shop writes it.
class TvUtils : public eng::Component {
    FLIPFALL_COMPONENT(TvUtils, eng::Component)
public:
    static inline eng::Ref<TvUtils> instance;

    /// The persistent data folder followed by "/".
    static std::string DATA_PATH();
    /// The application identifier.
    static std::string BUNDLE_ID();

    /// The window loop aims for the display's refresh rate (whole frames per second).
    void Initialize();
    static bool FileExists(const std::filesystem::path& path);
    /// "$" and the amount with "," every three digits: 5000 gives "$5,000".
    static std::string MoneyStr(int money);
    /// `str` with `separator` after each character that still has a positive multiple of `groupSize`
    /// characters after it; a group size below 1 leaves the text as it is.
    static std::string SeparateStr(const std::string& str, int groupSize, const std::string& separator);

    /// Hides what `before` hides, waits for the end of the next frame, writes the screen as a PNG to the
    /// data folder's "screenshots" (in the background), then calls `after`. Returns the file, or an
    /// empty path when a screenshot is already being taken.
    std::filesystem::path Screenshot(std::function<void()> before, std::function<void()> after);
    /// The file name a screenshot taken at `when` gets.
    static std::string ScreenshotName(std::time_t when);

    void OnDisable() override {
        before_ = nullptr;
        after_ = nullptr;
    }

private:
    eng::Routine ScreenshotRoutine(std::filesystem::path file);

    std::function<void()> before_;
    std::function<void()> after_;
};

} // namespace Tavrin::Common
