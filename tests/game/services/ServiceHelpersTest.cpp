// The configuration tree accessors, money text, screenshot names and the JSON file routines.

#include <fstream>

#include "game/services/JSONManager.h"
#include "game/services/Node.h"
#include "game/services/TvUtils.h"
#include "tests/game/services/ServicesFixture.h"

namespace {

using Lumo::Core::Node;
using Lumo::Core::NodeExtensions;
using Tavrin::Common::TvUtils;

// The accessors run while the table is being built, so every log line is already written before
// the first check. Values and log lines are therefore checked in two separate loops.
TEST(NodeExtensionsTest, DamagedTreesGiveEmptyValuesAndSayWhy) {
    const eng::Json tree = eng::Json::parse(R"({"Rules": {"InterstitialTimer": 60}, "Null": null, "Text": "x",
        "List": [{"Id": "a"}, null, 3], "Float": "2.5", "Bad": "fast"})");
    const eng::Json fallback = eng::Json{{"kept", true}};
    const struct {
        const char* name;
        // Held as JSON so that one column fits maps, lists and the plain size of the "list" case.
        eng::Json got;
        eng::Json expected;
        const char* log; // "" when nothing is logged
    } cases[] = {
        {"map", NodeExtensions::GetNode(tree, "Rules"), {{"InterstitialTimer", 60}}, ""},
        {"missing map", NodeExtensions::GetNode(tree, "None"), Node::New(), ""},
        {"missing with default", NodeExtensions::GetNode(tree, "None", &fallback), fallback, ""},
        {"null map", NodeExtensions::GetNode(tree, "Null"), Node::New(), "Node 'Null' is null!"},
        {"wrong type", NodeExtensions::GetNode(tree, "Text", &fallback), fallback,
         "Node 'Text' type missmatch: tried to get 'object' got 'string'"},
        {"list", NodeExtensions::GetList(tree, "List").size(), 3, ""},
        {"list as map", NodeExtensions::GetList(tree, "Rules"), Node::NewList(),
         "Node 'Rules' type missmatch: tried to get 'array' got 'object'"},
        {"item", NodeExtensions::GetNode(tree["List"], 0), {{"Id", "a"}}, ""},
        {"null item", NodeExtensions::GetNode(tree["List"], 1), Node::New(), "List item (index: 1) is null!"},
        {"number item", NodeExtensions::GetNode(tree["List"], 2), Node::New(),
         "List item type missmatch (index: 2): tried to get 'object' got 'number'"},
        {"past the end", NodeExtensions::GetNode(tree["List"], 7), Node::New(), "Index is out of range (index: 7, count: 3"},
        {"not a list", NodeExtensions::GetNode(tree["Rules"], 0), Node::New(), "List is null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got, c.expected);
    }
    for (const auto& c : cases)
        if (*c.log) EXPECT_TRUE(eng::Log::Contains(c.log)) << c.log;
    EXPECT_EQ(fallback, eng::Json({{"kept", true}})) << "the default is copied, never handed out";

    EXPECT_FLOAT_EQ(NodeExtensions::GetFloat(tree["Rules"], "InterstitialTimer", 1.0f), 60.0f);
    // A number written as text is parsed; text that is no number, such as "fast" below, gives the
    // default.
    EXPECT_FLOAT_EQ(NodeExtensions::GetFloat(tree, "Float"), 2.5f);
    EXPECT_FLOAT_EQ(NodeExtensions::GetFloat(tree, "Bad", 7.0f), 7.0f);
    EXPECT_FLOAT_EQ(NodeExtensions::GetFloat(tree, "None", 7.0f), 7.0f);
    EXPECT_EQ(NodeExtensions::GetString(tree, "Text"), "x");
    EXPECT_EQ(NodeExtensions::GetString(tree, "None", "d"), "d");
}

// Groups are counted from the right, and the leftover digits lead: "12345" in twos has 5 mod 2 = 1
// digit in front, giving "1,23,45". A group of 0 leaves the text as it is.
TEST(TvUtilsTest, MoneyIsGroupedInThrees) {
    const struct {
        std::string in;
        int group;
        std::string out;
    } cases[] = {{"1234567", 3, "1,234,567"}, {"123", 3, "123"}, {"1234", 3, "1,234"}, {"", 3, ""},
                 {"12345", 2, "1,23,45"},     {"12", 0, "12"}};
    for (const auto& c : cases) EXPECT_EQ(TvUtils::SeparateStr(c.in, c.group, ","), c.out) << c.in;
    EXPECT_EQ(TvUtils::MoneyStr(5000), "$5,000");
    EXPECT_EQ(TvUtils::MoneyStr(0), "$0");
    // The sign must stay out of the grouping: "-500" has four characters, and cutting it in threes
    // would give "-,500".
    EXPECT_EQ(TvUtils::MoneyStr(-500), "$-500");
    EXPECT_EQ(TvUtils::MoneyStr(-1234567), "$-1,234,567");
}

TEST(TvUtilsTest, ScreenshotNamesAreFileNames) {
    // A fixed time makes the run repeatable, while the checks look only at the name's form.
    // Spaces, colons and slashes, common in printed dates, must not appear in it.
    const std::string name = TvUtils::ScreenshotName(std::time_t(1'700'000'000));
    EXPECT_TRUE(name.ends_with(".png"));
    EXPECT_EQ(name.find_first_of(" :/"), std::string::npos) << name;
}

// A small record for the round trip. Describe ties each JSON key to its member, and the initial
// values, an empty title and a count of 0, are what a failed load is expected to return.
struct Saved {
    std::string title;
    int count = 0;
    static void Describe(eng::StructBuilder<Saved>& b) { b.Field("title", &Saved::title).Field("count", &Saved::count); }
};

TEST(JSONManagerTest, FilesRoundTripAndBadOnesGiveTheDefault) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("flipfall-json-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Folder "a" does not exist yet, so saving has to create it.
    ASSERT_TRUE(JSONManager::SaveJSONToFile(dir / "a/b.json", Saved{"flip", 3}, true));
    const Saved back = JSONManager::LoadJSONFromFile<Saved>(dir / "a/b.json");
    EXPECT_EQ(back.title, "flip");
    EXPECT_EQ(back.count, 3);
    EXPECT_FALSE(std::filesystem::exists(dir / "a/b.json.tmp"));
    EXPECT_EQ(JSONManager::LoadJSONFromFile<Saved>(dir / "none.json").count, 0);
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // on disk before the load. The text stops inside the title, and the partial "fl" must not come
    // through.
    std::ofstream(dir / "broken.json") << "{\"title\": \"fl";
    EXPECT_EQ(JSONManager::LoadJSONFromFile<Saved>(dir / "broken.json").title, "");
    std::filesystem::remove_all(dir);
}

} // namespace
