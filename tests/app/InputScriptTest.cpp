/*
 * Checks how an input script is read from JSON and played through a player made of callbacks.
 * Parse gives a script or leaves a message in the error string; Play is then called with rising
 * times and passes the events that have come due to the callbacks. The first test keeps the calls
 * as a trace, and the second looks for the message that goes with a mistake, whether it shows in
 * the text or only while playing.
 */
#include <gtest/gtest.h>

#include "app/InputScript.h"

namespace {

TEST(InputScriptTest, ParsesAndPlaysInTimeOrder) {
    std::string error;
    // The up at 0.81 is listed before the down at 0.50, so a trace that starts with the down shows
    // that time decides, not the place in the list.
    auto script = InputScript::Parse(R"({"events": [
        {"at": 0.81, "up": "ui:RunStartButton"},
        {"at": 0.50, "down": "ui:RunStartButton"},
        {"at": 0.60, "move": [1200, 300]}, {"at": 0.70, "move": "ui:RunStartButton"},
        {"at": 2.40, "tap": [960, 540]},
        {"at": 3.00, "key_down": "D"}, {"at": 3.40, "key_up": "D"}]})",
                                     "in.json", error);
    ASSERT_TRUE(script) << error;
    std::vector<std::string> trace;
    InputScript::Player player;
    // The name comes without its prefix: "ui:RunStartButton" in the script is asked for as
    // "RunStartButton".
    player.findElement = [](const std::string& name) -> std::optional<eng::Vec2> {
        if (name == "RunStartButton") return eng::Vec2{100, 900};
        return std::nullopt;
    };
    player.pointerDown = [&](eng::Vec2 p) { trace.push_back("down " + std::to_string(int(p.x))); };
    player.pointerUp = [&](eng::Vec2 p) { trace.push_back("up " + std::to_string(int(p.x))); };
    player.pointerMove = [&](eng::Vec2 p) { trace.push_back("move " + std::to_string(int(p.x))); };
    player.keyDown = [&](const std::string& k) { trace.push_back("key down " + k); return true; };
    player.keyUp = [&](const std::string& k) { trace.push_back("key up " + k); return true; };
    // Steps of 0.1 s fall between event times, so the up at 0.81 plays at about 0.9. The last
    // steps lie past 3.40, which lets finished() hold.
    for (double t = 0; t < 4.0; t += 0.1) ASSERT_TRUE(script->Play(t, player, error)) << error;
    EXPECT_EQ(trace, (std::vector<std::string>{"down 100", "move 1200", "move 100", "up 100", "down 960", "up 960", "key down D", "key up D"}));
    EXPECT_TRUE(script->finished());
}

TEST(InputScriptTest, MistakesAreNamed) {
    struct Case {
        const char* text;
        const char* says;
    };
    for (const Case& c : std::vector<Case>{
             {"[1, 2]", "an object with a list \"events\""},
             {R"({"events": [{"down": "ui:A"}]})", "event 0: needs \"at\""},
             {R"({"events": [{"at": 1, "press": "ui:A"}]})", "unknown key \"press\""},
             {R"({"events": [{"at": 1, "down": "A"}]})", "\"ui:NAME\" or a point"},
             {R"({"events": [{"at": 1}]})", "needs exactly one of"},
             {"{oops", "not valid JSON"},
             {R"({"events": [{"at": 1e999, "tap": [1, 2]}]})", "number overflow"},
             {R"({"events": [], "speed": 2})", "unknown key \"speed\""},
             {R"({"events": [{"at": 1, "at": 2, "tap": [1, 2]}]})", "the key \"at\" appears twice in events[0]"},
             {R"({"events": [{"at": 1, "tap": [1921, 5]}]})", "event 0: \"tap\": the point [1921,5] is outside"},
             {R"({"events": [{"at": 1, "down": [10, -0.5]}]})", "the point [10,-0.5] is outside the 1920x1080 screen"}}) {
        std::string error;
        EXPECT_FALSE(InputScript::Parse(c.text, "in.json", error)) << c.text;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    std::string error;
    // Parsing has no screen to look at, so the missing name passes here and fails in Play.
    auto script = InputScript::Parse(R"({"events": [{"at": 0, "tap": "ui:Missing"}]})", "in.json", error);
    ASSERT_TRUE(script);
    InputScript::Player player;
    player.findElement = [](const std::string&) { return std::optional<eng::Vec2>{}; };
    EXPECT_FALSE(script->Play(0.0, player, error));
    EXPECT_NE(error.find("no active element 'Missing'"), std::string::npos);
}

} // namespace
