/*
 * Holds ParseJson to the behaviour of the general parser Json::parse. Valid texts, including the
 * game's data files, go through both, and SameTree walks the two results together and reports the
 * path of the first difference. Malformed texts and repeated keys must instead give no value and a
 * message that says what is wrong.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/platform/Json.h"

namespace eng {
namespace {

namespace fs = std::filesystem;

/// The same tree, number kinds included: the game's readers treat an unsigned, a signed and a
/// floating number differently, so a document must read exactly as the general parser reads it.
::testing::AssertionResult SameTree(const Json& a, const Json& b, const std::string& where = "top") {
    // Kinds are compared before values because == on two numbers converts between kinds and would
    // accept 1 against 1.0.
    if (a.type() != b.type())
        return ::testing::AssertionFailure() << where << ": " << a.type_name() << " against " << b.type_name();
    if (a.is_object()) {
        if (a.size() != b.size()) return ::testing::AssertionFailure() << where << ": members differ";
        // The sizes are equal here, so both iterators reach their ends together.
        for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
            if (ia.key() != ib.key()) return ::testing::AssertionFailure() << where << ": key " << ia.key();
            if (auto r = SameTree(*ia, *ib, where + "." + ia.key()); !r) return r;
        }
        return ::testing::AssertionSuccess();
    }
    if (a.is_array()) {
        if (a.size() != b.size()) return ::testing::AssertionFailure() << where << ": lengths differ";
        for (size_t i = 0; i < a.size(); ++i)
            if (auto r = SameTree(a[i], b[i], where + "[" + std::to_string(i) + "]"); !r) return r;
        return ::testing::AssertionSuccess();
    }
    // Negative zero equals zero under ==, so the sign needs a test of its own.
    if (a.is_number_float() && std::signbit(a.get<double>()) != std::signbit(b.get<double>()))
        return ::testing::AssertionFailure() << where << ": signs differ";
    if (a != b) return ::testing::AssertionFailure() << where << ": " << a.dump() << " against " << b.dump();
    return ::testing::AssertionSuccess();
}

TEST(JsonTest, ReadsEveryDocumentAsTheGeneralParserDoes) {
    // Three hundred nested arrays, to show that ordinary deep nesting is not refused.
    const std::string deep = std::string(300, '[') + "1" + std::string(300, ']');
    // The long integers sit on the limits of the unsigned and signed 64-bit ranges and one past
    // them, where a value no longer fits an integer and becomes floating. 1e-400 is too small for
    // a double yet still accepted, and so is a leading byte order mark.
    for (const std::string& text : std::vector<std::string>{
             R"({"b": [1, -2, 3.5, -0, -0.0, 0, 1e3, 2E-2, true, false, null], "a": {"": "x"}})",
             "18446744073709551615", "18446744073709551616", "-9223372036854775808", "-9223372036854775809",
             "1e-400", "123456789012345678901234567890", " \t\r\n{ } ", "\xEF\xBB\xBF[]",
             R"(["\"\\\/\b\f\n\r\t", "\u00e9\u20ac\ud83d\ude00", "\u0000", "é€😀", "plain"])", deep}) {
        std::string problem;
        const std::optional<Json> read = ParseJson(text, problem);
        ASSERT_TRUE(read) << text << ": " << problem;
        EXPECT_TRUE(SameTree(*read, Json::parse(text))) << text;
    }
    // The game's own data, every file of it.
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(FLIPFALL_ASSETS_DIR)) {
        if (entry.path().extension() != ".json") continue;
        // Binary mode hands the parser the file's exact bytes.
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string problem;
        const std::optional<Json> read = ParseJson(text.str(), problem);
        ASSERT_TRUE(read) << entry.path() << ": " << problem;
        EXPECT_TRUE(SameTree(*read, Json::parse(text.str()))) << entry.path();
        ++files;
    }
    // Guards against a wrong or nearly empty folder, with which the loop would pass having checked
    // little.
    EXPECT_GT(files, 100);
}

TEST(JsonTest, RefusesWhatIsNotPlainJson) {
    struct Case {
        std::string text;
        std::string problem;
    };
    // Repeated keys are reported with their place: [0].x[1] is the second element of x in the
    // first element of the top array. The rest cover numbers too large for a double, trailing
    // text, bad UTF-8, a lone surrogate, a raw tab, a leading zero, and empty or cut-off input.
    for (const Case& c : std::vector<Case>{
             {R"({"a": 1, "b": {"c": 2, "c": 3}})", "the key \"c\" appears twice in b"},
             {R"([{"x": [0, {"k": 1, "k": 1}]}])", "the key \"k\" appears twice in [0].x[1]"},
             {"1e999", "not valid JSON"},
             {"-1e400", "not valid JSON"},
             {"[1, 2,]", "not valid JSON"},
             {"{\"a\": 1} x", "not valid JSON"},
             {"\"\xC0\xAF\"", "not valid JSON"},
             {"\"\xED\xA0\x80\"", "not valid JSON"},
             {"\"\\ud800\"", "not valid JSON"},
             {"\"tab\there\"", "not valid JSON"},
             {"01", "not valid JSON"},
             {"", "not valid JSON"},
             {"\xEF\xBB", "not valid JSON"},
         }) {
        std::string problem;
        EXPECT_FALSE(ParseJson(c.text, problem)) << c.text;
        // Looks for the phrase inside the message, so the parser may add details around it.
        EXPECT_NE(problem.find(c.problem), std::string::npos) << c.text << ": " << problem;
    }
}

} // namespace
} // namespace eng
