/*
 * Gives the game static helpers for paths, money text and file names, sets the target frame rate,
 * and takes screenshots over several frames. Screenshot keeps its two callbacks in the component,
 * starts ScreenshotRoutine and returns the path before the picture exists. The routine reads the
 * callbacks from the component, runs them around the capture and empties them when it is done.
 */
#include "game/services/TvUtils.h"

#include <ctime>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/System.h"
#include "engine/render/RenderSystem.h"

namespace Tavrin::Common {

FLIPFALL_REGISTER_COMPONENT(TvUtils);

std::string TvUtils::DATA_PATH() { return eng::DataFolder::Path().string() + "/"; }

std::string TvUtils::BUNDLE_ID() { return eng::System::ApplicationIdentifier(); }

void TvUtils::Initialize() {
    const auto* render = engine().GetSystem<eng::RenderSystem>();
    // A missing render system counts as a rate of 0, and a rate of 0 leaves the target as it was.
    if (const int rate = render ? render->displayRefreshRate() : 0; rate > 0) eng::System::SetTargetFrameRate(rate);
}

bool TvUtils::FileExists(const std::filesystem::path& path) {
    std::error_code ec;
    // The error_code overload turns a failed lookup into false instead of an exception; a folder
    // also gives false.
    return std::filesystem::is_regular_file(path, ec);
}

std::string TvUtils::SeparateStr(const std::string& str, int groupSize, const std::string& separator) {
    if (groupSize < 1) return str;
    std::string out;
    out.reserve(str.size() + str.size() / size_t(groupSize) * separator.size());
    for (size_t i = 0; i < str.size(); ++i) {
        out += str[i];
        // Counting what is still to come lines the groups up from the right: "12345" in threes
        // gets its separator after the "2", where 3 characters remain, giving "12,345". The test
        // for more than 0 prevents a separator at the end.
        const size_t after = str.size() - i - 1;
        if (after > 0 && after % size_t(groupSize) == 0) out += separator;
    }
    return out;
}

std::string TvUtils::MoneyStr(int money) {
    // The sign is cut from the text rather than by negating the number, which would overflow for
    // the lowest int. -5000 gives "$-5,000".
    const std::string digits = std::to_string(money);
    // A minus sign is not a digit: the groups count from the digits alone.
    if (money < 0) return "$-" + SeparateStr(digits.substr(1), 3, ",");
    return "$" + SeparateStr(digits, 3, ",");
}

std::string TvUtils::ScreenshotName(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    std::string name = text;
    for (char& c : name) {
        if (c == ' ' || c == ':') c = '_';
        else if (c == '/') c = '\\';
    }
    return name + ".png";
}

std::filesystem::path TvUtils::Screenshot(std::function<void()> before, std::function<void()> after) {
    if (before_ || after_) {
        eng::Log::Warning("A screenshot is already being taken");
        return {};
    }
    // The routine reads these members, so they must be filled before it starts.
    before_ = std::move(before);
    after_ = std::move(after);
    const std::filesystem::path folder = eng::RenderSystem::ScreenshotFolder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::filesystem::path file = folder / ScreenshotName(std::time(nullptr));
    StartRoutine(ScreenshotRoutine(file));
    return file;
}

eng::Routine TvUtils::ScreenshotRoutine(std::filesystem::path file) {
    if (before_) before_();
    co_await eng::NextFrame{};
    co_await eng::EndOfFrame{};
    if (!eng::RenderSystem::Of(engine()).CaptureScreenshot(file))
        eng::Log::Warning("No screenshot without a window or an offscreen target");
    // OnDisable can empty the callbacks between frames, and calling an empty std::function throws,
    // hence the test at this point.
    if (after_) after_();
    before_ = nullptr;
    after_ = nullptr;
}

} // namespace Tavrin::Common
