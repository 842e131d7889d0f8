/*
 * Gathers the state of a run into one JSON object and writes it to a file. BuildReport reads the
 * live engine, the current Prefs and the log, so it must run while the engine and the store still
 * exist. Its result stands on its own, and WriteReport can follow after they are gone.
 */
#include "app/Report.h"

#include <cmath>
#include <fstream>

#include "engine/assets/Reflection.h"
#include "engine/core/Log.h"
#include "engine/platform/Prefs.h"
#include "game/core/GameControllerBase.h"
#include "game/core/GameData.h"
#include "game/core/IReportSection.h"

namespace {

/// Seconds rounded to the microsecond, so that the report reads the same on every run.
double Seconds(double s) { return std::round(s * 1e6) / 1e6; }

nlohmann::ordered_json PrefsJson(const eng::Prefs& prefs) {
    // Starts as an object so that an empty store reads {} and not null.
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const auto& [key, kind] : prefs.Entries()) {
        switch (kind) {
        case eng::Prefs::Kind::Int: out[key] = prefs.GetInt(key); break;
        case eng::Prefs::Kind::Float: out[key] = prefs.GetFloat(key); break;
        case eng::Prefs::Kind::String: out[key] = prefs.GetString(key); break;
        }
    }
    return out;
}

} // namespace

nlohmann::ordered_json BuildReport(const eng::Engine& engine, const RunRecord& record) {
    nlohmann::ordered_json r;
    r["scene"] = record.scene;
    r["frames"] = record.frames;
    r["time"] = Seconds(engine.time().time());
    r["realtime"] = Seconds(engine.time().realtime());
    const eng::Prefs& prefs = eng::Prefs::Current();
    // A scene without a controller leaves these keys out altogether.
    if (GameControllerBase* gc = engine.FindComponent<GameControllerBase>(true)) {
        r["levelType"] = gc->levelType;
        r["levelID"] = gc->levelID;
        r["gameType"] = eng::EnumName(gc->GetGameType());
        r["gameState"] = eng::EnumName(gc->GetGameState());
        r["gameResult"] = eng::EnumName(gc->GetGameResult());
        r["levelReward"] = gc->levelReward;
        // Becomes a list, the count before the maximum: [2, 3].
        r["lives"] = {gc->playerLifesCount, gc->maxPlayerLifesCount};
    }
    // The fallback reports the starting money when the store has no entry yet, in which case
    // "prefs" below lacks the key.
    r["money"] = prefs.GetInt(GameData::kMoneyKey, GameData::kDefaultMoney);
    // Sections write straight into the root object: they can replace a key set above, while
    // "prefs", "events" and "log" are assigned afterwards and replace theirs.
    for (const IReportSection* section : engine.FindComponents<IReportSection>(true)) section->WriteReport(r);
    r["prefs"] = PrefsJson(prefs);
    nlohmann::ordered_json events = nlohmann::ordered_json::array();
    for (const auto& e : record.events) events.push_back({{"time", Seconds(e.time)}, {"event", e.name}});
    r["events"] = events;
    nlohmann::ordered_json log = nlohmann::ordered_json::array();
    for (const eng::LogLine& line : eng::Log::Lines())
        log.push_back(std::string(eng::ToString(line.level)) + ": " + line.text);
    r["log"] = log;
    // Present only after a failure, so a reader can test for the key itself.
    if (!record.error.empty()) r["error"] = record.error;
    return r;
}

bool WriteReport(const std::string& file, const nlohmann::ordered_json& report, std::string& error) {
    // The report quotes what it was given (scene names, log lines about broken files, stored strings),
    // which need not be UTF-8: bytes that are not are written as U+FFFD rather than ending the report.
    const std::string text = report.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = "cannot write the report '" + file + "'";
        return false;
    }
    out << text << '\n';
    // Buffered bytes may reach the disk only on closing, so the stream is tested after it; a full
    // disk would otherwise pass as success.
    out.close();
    if (!out) {
        error = "cannot write the report '" + file + "'";
        return false;
    }
    return true;
}
