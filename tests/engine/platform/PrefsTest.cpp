/*
 * Checks the preference store against real files: typed reads, saving, transactions, damaged or
 * foreign files, locks and a process killed while saving. Changes live in memory until Save or the
 * end of a transaction writes them, so the tests open a second Prefs on the same path to see what
 * is really on disk. Some also use SQLite directly to prepare files or hold a lock. The last tests
 * cover the process-wide current store and the choice of the data folder.
 */
#include "engine/platform/Prefs.h"

#include "engine/core/Log.h"
#include "engine/platform/DataFolder.h"

#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <optional>
#include <poll.h>
#include <random>
#include <sqlite3.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using eng::Log;
using eng::Prefs;

// A missing file reads as an empty string, which the damage test relies on to compare journals
// that may not exist.
std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Both texts must be in the same error line; two separate lines naming one each do not count.
bool ErrorLoggedNaming(const std::string& a, const std::string& b) {
    for (const auto& line : Log::Lines())
        if (line.level == eng::LogLevel::Error && line.text.find(a) != std::string::npos &&
            line.text.find(b) != std::string::npos)
            return true;
    return false;
}

// A fresh, empty folder per test.
class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test name keep test runs going on at the same time out of each
        // other's folders.
        folder_ =
            fs::temp_directory_path() / ("flipfall-prefs-" + std::to_string(getpid()) + "-" + info->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        // The log is shared by the whole process, so it is emptied here to keep earlier tests'
        // lines out of the checks.
        Log::Clear();
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path File() const { return folder_ / Prefs::kFileName; }

    std::vector<fs::path> DamagedFiles() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            const std::string name = entry.path().filename().string();
            // A journal moved along with its database is left out, so each store moved aside
            // counts once.
            if (name.starts_with(std::string(Prefs::kFileName) + ".damaged-") && !name.ends_with("-journal"))
                found.push_back(entry.path());
        }
        return found;
    }

    fs::path folder_;
};

TEST_F(PrefsTest, ReadsGiveTheDefaultForAbsentKeysAndForValuesOfAnotherType) {
    Prefs prefs(File());
    EXPECT_FALSE(prefs.HasKey("money"));
    EXPECT_EQ(prefs.GetInt("money", 7), 7);
    EXPECT_EQ(prefs.GetFloat("effectsVolume", 0.75f), 0.75f);
    EXPECT_EQ(prefs.GetString("label", "none"), "none");

    prefs.SetInt("count", 3);
    prefs.SetFloat("ratio", 0.5f);
    prefs.SetString("name", "4");
    // Values are not converted between types: the int 3 is not read as 3.0, nor the string "4" as
    // 4.
    EXPECT_EQ(prefs.GetFloat("count", -1.0f), -1.0f);
    EXPECT_EQ(prefs.GetString("count", "d"), "d");
    EXPECT_EQ(prefs.GetInt("ratio", -1), -1);
    EXPECT_EQ(prefs.GetInt("name", -1), -1);

    // A set of another type replaces the old value rather than sitting beside it.
    prefs.SetString("count", "three");
    EXPECT_EQ(prefs.GetInt("count", -1), -1);
    EXPECT_EQ(prefs.GetString("count"), "three");
}

TEST_F(PrefsTest, EveryTypeSurvivesSaveAndReopenExactly) {
    // The length is given because building a string from the plain literal would stop at the zero
    // byte.
    const std::string withNul("a\0b", 3);
    // Pasted into the text of a statement, this key would end the quoted string and run a command
    // of its own. It must come back as an ordinary key.
    const std::string hostileKey = "k'); DROP TABLE prefs; --";
    {
        // The inner scope destroys this store before the next one opens, so the values below can
        // only come from the file.
        Prefs prefs(File());
        prefs.SetInt("max", INT_MAX);
        prefs.SetInt("min", INT_MIN);
        prefs.SetInt("three", 3);
        prefs.SetFloat("three_f", 3.0f);
        prefs.SetFloat("tenth", 0.1f);
        // Values that are easily lost on the way to disk: the smallest float above zero, an
        // infinity, and a NaN, which SQLite turns into NULL when it is bound as a number.
        prefs.SetFloat("tiny", std::numeric_limits<float>::denorm_min());
        prefs.SetFloat("inf", -std::numeric_limits<float>::infinity());
        prefs.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
        prefs.SetString("empty", "");
        prefs.SetString("nul", withNul);
        prefs.SetString("ключ", "значение ✓");
        prefs.SetString(hostileKey, "still a value");
        ASSERT_TRUE(prefs.Save());
    }
    Prefs prefs(File());
    EXPECT_EQ(prefs.GetInt("max"), INT_MAX);
    EXPECT_EQ(prefs.GetInt("min"), INT_MIN);
    // Int and float stay distinct types on disk even when the numbers are equal.
    EXPECT_EQ(prefs.GetInt("three", -1), 3);
    EXPECT_EQ(prefs.GetFloat("three", -1.0f), -1.0f);
    EXPECT_EQ(prefs.GetFloat("three_f", -1.0f), 3.0f);
    EXPECT_EQ(prefs.GetInt("three_f", -1), -1);
    EXPECT_EQ(prefs.GetFloat("tenth"), 0.1f);
    EXPECT_EQ(prefs.GetFloat("tiny"), std::numeric_limits<float>::denorm_min());
    EXPECT_EQ(prefs.GetFloat("inf"), -std::numeric_limits<float>::infinity());
    // A NaN is unequal even to itself, so EXPECT_EQ could not check it. The default of 1 shows up
    // if the value was lost.
    EXPECT_TRUE(std::isnan(prefs.GetFloat("nan", 1.0f)));
    EXPECT_TRUE(prefs.HasKey("empty"));
    // The default "d" tells a stored empty string from an absent key.
    EXPECT_EQ(prefs.GetString("empty", "d"), "");
    EXPECT_EQ(prefs.GetString("nul"), withNul);
    EXPECT_EQ(prefs.GetString("ключ"), "значение ✓");
    EXPECT_EQ(prefs.GetString(hostileKey), "still a value");
}

TEST_F(PrefsTest, OnlySavedChangesReachTheDisk) {
    {
        Prefs prefs(File());
        prefs.SetInt("money", 100);
        prefs.SetInt("kept", 1);
        ASSERT_TRUE(prefs.Save());
        // None of the three changes from here on is saved, and closing the store must drop them
        // all, the deletion included.
        prefs.SetInt("money", 250);
        prefs.SetInt("unsaved", 1);
        prefs.DeleteKey("kept");
        // The deletion shows at once in this store, although the file still has the key.
        EXPECT_FALSE(prefs.HasKey("kept"));
    }
    {
        Prefs prefs(File());
        EXPECT_EQ(prefs.GetInt("money"), 100);
        EXPECT_FALSE(prefs.HasKey("unsaved"));
        EXPECT_TRUE(prefs.HasKey("kept"));
        prefs.DeleteKey("kept");
        ASSERT_TRUE(prefs.Save());
    }
    EXPECT_FALSE(Prefs(File()).HasKey("kept"));
}

TEST_F(PrefsTest, DeleteAllThenSavePersistsTheEmptyStore) {
    {
        Prefs prefs(File());
        prefs.SetInt("a", 1);
        prefs.SetFloat("b", 2.0f);
        prefs.SetString("c", "3");
        ASSERT_TRUE(prefs.Save());
        prefs.DeleteAll();
        EXPECT_FALSE(prefs.HasKey("a"));
        // Opens a second store while the first is still alive, so the first must not hold a lock
        // on the file between saves.
        EXPECT_TRUE(Prefs(File()).HasKey("a")) << "DeleteAll must not write before the save";
        ASSERT_TRUE(prefs.Save());
    }
    Prefs prefs(File());
    for (const char* key : {"a", "b", "c"})
        EXPECT_FALSE(prefs.HasKey(key)) << key;
}

TEST_F(PrefsTest, MissingDataFolderIsCreated) {
    // Two folder levels are missing, so creating only the last one would not be enough.
    const fs::path file = folder_ / "not" / "yet" / Prefs::kFileName;
    {
        Prefs prefs(file);
        prefs.SetInt("money", 5);
        ASSERT_TRUE(prefs.Save());
    }
    EXPECT_EQ(Prefs(file).GetInt("money"), 5);
}

TEST_F(PrefsTest, UnwritableFolderKeepsTheStoreWorkingInMemory) {
    // A regular file where the folder should be: no folder can be made there, even for root.
    WriteBytes(folder_ / "blocker", "x");
    Prefs prefs(folder_ / "blocker" / Prefs::kFileName);
    // The path that blocks the store has to be named in the log, as the constructor itself reports
    // nothing to its caller.
    EXPECT_TRUE(Log::Contains((folder_ / "blocker").string()));
    prefs.SetInt("money", 9);
    EXPECT_EQ(prefs.GetInt("money"), 9);
    EXPECT_FALSE(prefs.Save());
    // The failed save must not have replaced or changed the file that stands in the way.
    EXPECT_EQ(ReadBytes(folder_ / "blocker"), "x");
}

// A store of a few pages with page `page` (1-based, 4096 bytes) filled with 0xAB, which is no valid
// page type. Page 2 is the values table's root, page 3 the root of its key index, which a plain read of
// the values never touches.
void OverwritePage(const fs::path& file, int page) {
    {
        Prefs prefs(file);
        // Three hundred entries of 40 characters plus their keys make the file long enough to have
        // pages 2 and 3 and more after them.
        for (int i = 0; i < 300; ++i)
            prefs.SetString("key_" + std::to_string(i), std::string(40, 'v'));
        ASSERT_TRUE(prefs.Save());
    }
    std::string bytes = ReadBytes(file);
    ASSERT_GT(bytes.size(), size_t(page + 1) * 4096u);
    // Pages count from 1, so page 2 covers bytes 4096 to 8191. Page 1, with the file header, stays
    // intact, and the file still looks like a store of ours until the damaged page is read.
    for (size_t i = size_t(page - 1) * 4096; i < size_t(page) * 4096; ++i)
        bytes[i] = char(0xAB);
    WriteBytes(file, bytes);
}

// Each case leaves a file at the store's path that must not be opened as the store.
struct Damage {
    const char* name;
    // Called when no file is at the path. A plain function pointer is enough because the lambdas
    // below capture nothing.
    void (*make)(const fs::path& file);
};

void Exec(sqlite3* db, const char* sql) { ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }

// A whole store of ours, and beside it the journal of another database caught halfway through a
// change large enough to have been written to its file: played back, it would write that
// database's pages into ours. `firstStatement` is the other database's first change.
void ForeignJournal(const fs::path& file, const char* firstStatement) {
    {
        Prefs prefs(file);
        prefs.SetInt("money", 5);
        ASSERT_TRUE(prefs.Save());
    }
    const fs::path other = file.string() + ".other";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
    // With room for only ten pages in memory, changing 2000 rows of 200 random bytes, about 400
    // KB, forces SQLite to write pages to the file before the commit, and it must first put their
    // old content in the journal.
    Exec(db, "PRAGMA cache_size=10; CREATE TABLE t (x);"
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)"
             " INSERT INTO t SELECT randomblob(200) FROM n;");
    // Keeps the transaction open, since the journal lasts only until it ends.
    Exec(db, "BEGIN");
    // Runs before the big update, so it decides which page is the first to be recorded in the
    // journal.
    Exec(db, firstStatement);
    Exec(db, "UPDATE t SET x = randomblob(200);");
    // Proves that the journal really holds page content; a bare header would not test anything.
    ASSERT_GT(fs::file_size(other.string() + "-journal"), 4096u);
    // The copy has to be taken before the rollback, which removes the journal. The new name makes
    // it look like the journal of our store.
    fs::copy_file(other.string() + "-journal", file.string() + "-journal");
    Exec(db, "ROLLBACK");
    sqlite3_close(db);
    fs::remove(other);
}

// Another program's database: SQLite opens it happily, and a store would add its table and write.
void OtherProgramsDatabase(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    // Creates the file, since none exists at the path yet.
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    Exec(db, sql);
    sqlite3_close(db);
}

// Each row needs a different check to be caught. Garbage fails as a database at once, a bad index
// page goes unnoticed by a plain read of the values, and an empty file would be accepted by SQLite
// as a new database. The foreign databases are sound in themselves, and in the journal rows the
// store's own file is whole.
const Damage kDamages[] = {
    {"garbage bytes",
     [](const fs::path& file) {
         std::string bytes;
         for (int i = 0; i < 3000; ++i)
             bytes += char('A' + i % 23);
         WriteBytes(file, bytes);
     }},
    {"values table page overwritten", [](const fs::path& file) { OverwritePage(file, 2); }},
    {"key index page overwritten", [](const fs::path& file) { OverwritePage(file, 3); }},
    {"table of another shape",
     [](const fs::path& file) {
         OtherProgramsDatabase(file, "CREATE TABLE prefs (name TEXT, amount INTEGER);"
                                     "INSERT INTO prefs VALUES ('money', 10);");
     }},
    {"an empty file", [](const fs::path& file) { WriteBytes(file, ""); }},
    {"another program's database",
     [](const fs::path& file) { OtherProgramsDatabase(file, "CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('x');"); }},
    {"another program's database with a table like ours",
     [](const fs::path& file) {
         // The table has the right columns, so only the foreign application id shows that the file
         // is not ours.
         OtherProgramsDatabase(file, "PRAGMA application_id = 1234;"
                                     "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value);");
     }},
    {"a journal left by another database",
     [](const fs::path& file) { ForeignJournal(file, "UPDATE t SET x = randomblob(200)"); }},
    {"a journal left by another database that changed its header first",
     [](const fs::path& file) { ForeignJournal(file, "PRAGMA user_version = 7"); }},
};

TEST_F(PrefsTest, DamagedFileIsMovedAsideWholeAndTheStoreStartsEmpty) {
    // All cases share one folder, one after another within the same second or two, so later moves
    // must find a free name instead of replacing an earlier damaged file.
    std::vector<std::pair<fs::path, std::string>> moved;
    for (const Damage& damage : kDamages) {
        SCOPED_TRACE(damage.name);
        // Takes away the working store the previous case left here, so that each case builds its
        // file from nothing.
        fs::remove(File());
        damage.make(File());
        // A failed ASSERT in a helper only leaves that helper, so the test has to stop itself
        // here.
        if (HasFatalFailure()) return;
        // The bytes are read before the store touches them. They must reappear unchanged under the
        // new name, which also shows that no journal was played into them.
        const std::string original = ReadBytes(File());
        const std::string journal = ReadBytes(File().string() + "-journal");
        Log::Clear();
        {
            Prefs prefs(File());
            EXPECT_FALSE(prefs.HasKey("money"));
            // The damaged files hold "money" or "key_0", depending on the case; neither may leak
            // into the fresh store.
            EXPECT_FALSE(prefs.HasKey("key_0"));
            EXPECT_EQ(prefs.GetInt("money", 42), 42);

            std::vector<fs::path> damaged = DamagedFiles();
            // Exactly one more than before: a smaller number would mean that an earlier damaged
            // file was replaced.
            ASSERT_EQ(damaged.size(), moved.size() + 1);
            std::optional<fs::path> added;
            for (const auto& path : damaged) {
                bool known = false;
                // The new file is the one whose path no earlier case recorded.
                for (const auto& [old, bytes] : moved)
                    known = known || old == path;
                if (!known) added = path;
            }
            ASSERT_TRUE(added);
            EXPECT_EQ(ReadBytes(*added), original);
            EXPECT_EQ(ReadBytes(added->string() + "-journal"), journal) << "a journal travels with its database";
            // The error has to name both the old place and the new one, so that the file can be
            // found again.
            EXPECT_TRUE(ErrorLoggedNaming(File().string(), added->string()));
            moved.emplace_back(*added, original);

            // The fresh store in the old place works like any other.
            prefs.SetInt("money", 11);
            ASSERT_TRUE(prefs.Save());
        }
        EXPECT_EQ(Prefs(File()).GetInt("money"), 11);
    }
    // Read again after the last case, to catch a later move that changed an earlier file.
    for (const auto& [path, bytes] : moved)
        EXPECT_EQ(ReadBytes(path), bytes) << path;
}

TEST_F(PrefsTest, AMovedAsideStoreTellsThePlayerOnce) {
    WriteBytes(File(), "");
    Prefs prefs(File());
    // Taking the notice also clears it, so the second call below gets an empty string.
    const std::string notice = prefs.TakePlayerNotice();
    EXPECT_NE(notice.find("could not be read"), std::string::npos) << notice;
    // The notice carries the full path of the file that was moved aside.
    EXPECT_NE(notice.find(DamagedFiles().at(0).string()), std::string::npos) << notice;
    EXPECT_EQ(prefs.TakePlayerNotice(), "");
    // A fresh store that works has nothing to say.
    EXPECT_EQ(Prefs(File()).TakePlayerNotice(), "");
}

TEST_F(PrefsTest, AStoreThatCannotSaveTellsThePlayerOnce) {
    WriteBytes(folder_ / "blocker", "x");
    Prefs prefs(folder_ / "blocker" / Prefs::kFileName);
    // The notice is ready as soon as the store opens, before any save is tried. The failed save
    // below must not raise it a second time.
    EXPECT_NE(prefs.TakePlayerNotice().find("cannot be saved"), std::string::npos);
    EXPECT_FALSE(prefs.Save());
    EXPECT_EQ(prefs.TakePlayerNotice(), "");
    // The game's own memory store (tools, tests) is no player's progress: it says nothing.
    Prefs memory;
    EXPECT_EQ(memory.TakePlayerNotice(), "");
}

TEST_F(PrefsTest, NewStoresAreStampedAndStoresFromBeforeTheStampAreKept) {
    // A store written before stores were stamped: the same table, no stamp.
    OtherProgramsDatabase(File(), "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL,"
                                  " type TEXT NOT NULL CHECK (type IN ('int', 'float', 'string')), value);"
                                  "INSERT INTO prefs VALUES ('money', 'int', 1234);");
    // Reads the stamp through SQLite alone, so the check does not depend on the store's own idea
    // of it.
    const auto stampOf = [](const fs::path& file) {
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA application_id", -1, &statement, nullptr);
        sqlite3_step(statement);
        const int id = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return id;
    };
    {
        Prefs prefs(File());
        EXPECT_EQ(prefs.GetInt("money"), 1234);
        prefs.SetInt("money", 1300);
        EXPECT_TRUE(prefs.Save());
    }
    EXPECT_EQ(Prefs(File()).GetInt("money"), 1300);
    // The missing stamp alone must not get a store with the right table moved aside.
    EXPECT_TRUE(DamagedFiles().empty());

    const fs::path fresh = folder_ / "fresh" / Prefs::kFileName;
    { Prefs prefs(fresh); }
    // Opening the store was enough to create and stamp its file; nothing was set or saved.
    EXPECT_EQ(stampOf(fresh), Prefs::kApplicationId);
    // Made elsewhere and moved into place: nothing of the making is left beside it.
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(fresh.parent_path())) files.push_back(entry.path().filename());
    // Compares the whole folder listing, so a leftover temporary file or journal would fail it.
    EXPECT_EQ(files, std::vector<std::string>{Prefs::kFileName});
}

TEST_F(PrefsTest, ChangesInATransactionReachTheDiskInOneSave) {
    Prefs prefs(File());
    prefs.SetInt("money", 10);
    ASSERT_TRUE(prefs.Save());
    {
        Prefs::Transaction win(prefs);
        prefs.SetInt("money", 310);
        // Inside a transaction Save only records that a save is wanted and returns true; the file
        // stays as it was until the outer transaction ends.
        EXPECT_TRUE(prefs.Save()) << "a save asked for inside is due, not failed";
        {
            Prefs::Transaction unlock(prefs); // an inner one leaves the save to the outer
            prefs.SetInt("level_1", 1);
            // True here means only that nothing has failed: level_1 is still missing from the
            // file, as the check below shows.
            EXPECT_TRUE(unlock.Commit());
        }
        prefs.SetInt("level_0", 2);
        // A separate store reads the file while the transaction is open and still finds the 10
        // saved before it.
        EXPECT_EQ(Prefs(File()).GetInt("money"), 10) << "nothing is written before the transaction ends";
        EXPECT_FALSE(Prefs(File()).HasKey("level_1"));
        EXPECT_TRUE(win.Commit());
        EXPECT_TRUE(win.Commit()) << "a second commit does nothing";
    }
    Prefs reopened(File());
    EXPECT_EQ(reopened.GetInt("money"), 310);
    EXPECT_EQ(reopened.GetInt("level_0"), 2);
    EXPECT_EQ(reopened.GetInt("level_1"), 1);

    {
        // Relies on the destructor: leaving the scope without a Commit must write the 20.
        Prefs::Transaction ended(prefs); // ends without a commit: its end saves
        prefs.SetInt("money", 20);
    }
    EXPECT_EQ(Prefs(File()).GetInt("money"), 20);
    Prefs memory;
    Prefs::Transaction nowhere(memory);
    EXPECT_FALSE(nowhere.Commit()) << "a store that cannot save says so at the end";
}

TEST_F(PrefsTest, LockedStoreIsLeftAloneNotTakenForDamaged) {
    {
        Prefs prefs(File());
        prefs.SetInt("money", 70);
        ASSERT_TRUE(prefs.Save());
    }
    // Another copy of the game in the middle of a save holds the lock past the busy timeout.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(File().c_str(), &other), SQLITE_OK);
    // An exclusive lock keeps readers out as well as writers, so the store cannot even load its
    // values.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        Prefs prefs(File());
        // Being locked says nothing about the content, so the file must stay where it is.
        EXPECT_TRUE(DamagedFiles().empty());
        EXPECT_TRUE(ErrorLoggedNaming("cannot open", File().string()));
        // The store still accepts values in memory, but it never saw the saved 70, and writing its
        // own state would lose it.
        prefs.SetInt("money", 1);
        EXPECT_FALSE(prefs.Save()) << "a store that could not be read must not overwrite the file";
    }
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // With the lock gone the file opens normally and holds what it held before.
    EXPECT_EQ(Prefs(File()).GetInt("money"), 70);
}

// The saving child: generation after generation, every key set to the generation and saved, until it
// is killed. It tells the parent (through `ready`) the first generation it saved.
constexpr int kKeys = 50;

std::string GenerationKey(int i) {
    return "gen_" + std::to_string(i);
}

// Never returns: it ends by the parent's kill or by _exit, which skips the destructors and exit
// handlers this forked copy shares with the test program. Code 3 means that a save failed, 4 that
// the report to the parent failed.
[[noreturn]] void SaveGenerationsUntilKilled(const fs::path& file, int ready) {
    Prefs prefs(file);
    // Goes on from the number already in the file, so generations keep rising from round to round
    // and an older save coming back can be noticed.
    int generation = prefs.GetInt(GenerationKey(0), 0);
    bool told = false;
    for (;;) {
        ++generation;
        for (int i = 0; i < kKeys; ++i)
            prefs.SetInt(GenerationKey(i), generation);
        // Two more values that follow from the generation, so a mixture of two saves would show
        // across all three types.
        prefs.SetFloat("half", float(generation) * 0.5f);
        prefs.SetString("label", "generation " + std::to_string(generation));
        if (!prefs.Save()) _exit(3);
        // Reports only once, and only after Save has returned true, so the parent can insist on at
        // least this generation.
        if (!told) {
            told = write(ready, &generation, sizeof generation) == ssize_t(sizeof generation);
            if (!told) _exit(4);
        }
    }
}

TEST_F(PrefsTest, KillDuringSaveLeavesOneWholeSave) {
    constexpr int kRounds = 40;
    // The fixed seed repeats the same waits in every run, though where a kill lands still depends
    // on the machine.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> sleepUs(0, 20000);
    int lastGeneration = 0;
    // Counted for the record only, since no single round can be made to leave a journal.
    int killedWithJournal = 0;

    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeFds[0]);
            SaveGenerationsUntilKilled(File(), pipeFds[1]);
        }
        // The parent closes its copy of the write end so that a child that dies leaves the pipe at
        // end of file. poll then wakes at once instead of waiting out its ten seconds.
        close(pipeFds[1]);

        // Every other round waits until the child has saved once, so those kills always land after a
        // save the store must keep; the others may also land in the child's start-up.
        int confirmed = 0;
        bool confirmFailed = false;
        if (round % 2 == 1) {
            pollfd wait{pipeFds[0], POLLIN, 0};
            // poll also returns 1 when the other end has closed, so the size of the read decides
            // whether a report really came.
            confirmFailed = poll(&wait, 1, 10000) != 1 ||
                            read(pipeFds[0], &confirmed, sizeof confirmed) != ssize_t(sizeof confirmed);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(sleepUs(random)));
        kill(child, SIGKILL);
        int status = 0;
        // Waits until the child is really gone, and its file locks with it, before the store is
        // opened here.
        waitpid(child, &status, 0);
        close(pipeFds[0]);
        // A child that ended by itself has met an error, and its round would say nothing about
        // being killed.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the child stopped by itself (exit status " << WEXITSTATUS(status) << ": 3 = a save failed)";
        // Checked only now, after the kill, so that a failed round does not leave a child running.
        ASSERT_FALSE(confirmFailed) << "the child never reported a save";
        // Must come before the store is opened, because opening plays the journal back and removes
        // it.
        if (fs::exists(File().string() + "-journal")) ++killedWithJournal;

        Prefs prefs(File());
        // A kill before the first finished save may leave no values at all, but then none of them
        // may be there, and no earlier round may have found any.
        if (!prefs.HasKey(GenerationKey(0))) {
            ASSERT_EQ(lastGeneration, 0) << "a saved store lost its values";
            for (int i = 0; i < kKeys; ++i)
                ASSERT_FALSE(prefs.HasKey(GenerationKey(i))) << i;
            ASSERT_FALSE(prefs.HasKey("label"));
            continue;
        }
        const int generation = prefs.GetInt(GenerationKey(0));
        // A save cut short must be wholly there or wholly absent, so all 50 keys carry one
        // generation.
        for (int i = 0; i < kKeys; ++i)
            ASSERT_EQ(prefs.GetInt(GenerationKey(i), -1), generation) << "key " << i;
        ASSERT_EQ(prefs.GetFloat("half"), float(generation) * 0.5f);
        ASSERT_EQ(prefs.GetString("label"), "generation " + std::to_string(generation));
        ASSERT_GE(generation, lastGeneration) << "an older save came back";
        // Not an exact match, because the child goes on saving between its report and the kill. In
        // rounds that did not wait, `confirmed` is 0 and this always holds.
        ASSERT_GE(generation, confirmed) << "a finished save was lost";
        lastGeneration = generation;
    }
    EXPECT_TRUE(DamagedFiles().empty()) << "a cut-short save was taken for a damaged file";
    RecordProperty("rounds_killed_with_a_hot_journal", killedWithJournal);
    RecordProperty("last_generation", lastGeneration);
}

TEST_F(PrefsTest, CurrentFallsBackToAMemoryStoreAndFollowsSetCurrent) {
    Prefs& fallback = Prefs::Current();
    // Another test may already have used the fallback and caused the warning, so the count here is
    // 0 or 1. What matters is that it does not grow.
    const int warnings = Log::Count("no store was set");
    EXPECT_LE(warnings, 1);
    fallback.SetInt("fallback_key", 1);
    EXPECT_EQ(Prefs::Current().GetInt("fallback_key"), 1);
    // The fallback has no file behind it, so a save has to report failure.
    EXPECT_FALSE(Prefs::Current().Save());
    EXPECT_EQ(Log::Count("no store was set"), warnings) << "the warning is given once";
    {
        Prefs prefs(File());
        Prefs::SetCurrent(&prefs);
        EXPECT_EQ(&Prefs::Current(), &prefs);
    }
    // A destroyed store is no longer current.
    EXPECT_EQ(&Prefs::Current(), &fallback);
    Prefs::SetCurrent(nullptr);
    // The fallback outlives this test, so its values are cleared for whoever uses it next.
    fallback.DeleteAll();
}

// Sets an environment variable for the life of the object, then puts back what was there.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The text is copied because the pointer from getenv may stop being valid once the
        // variable is changed.
        if (const char* old = std::getenv(name)) old_ = old;
        // A null value removes the variable, which is not the same as setting it to an empty
        // string.
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    // A variable that did not exist before is removed again, not left empty.
    ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }
    // A copy would put the old value back a second time, possibly over a newer one.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the callers pass literals.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(DataFolderTest, PathFollowsOverrideThenXdgThenHome) {
    struct Case {
        const char* override;
        const char* xdg;  // nullptr: unset
        const char* home; // nullptr: unset
        fs::path expected;
    };
    // The override wins over everything, and a relative one is taken from the current folder. An
    // empty or relative XDG_DATA_HOME counts as unset and leads to the folder under HOME. The
    // flipfall subfolder is added to the XDG and HOME paths but not to an override.
    const Case cases[] = {
        {"/srv/run1", "/xdg", "/home/p", "/srv/run1"},
        {"", "/xdg", "/home/p", "/xdg/flipfall"},
        {"", "", "/home/p", "/home/p/.local/share/flipfall"},
        {"", nullptr, "/home/p", "/home/p/.local/share/flipfall"},
        {"", "relative/dir", "/home/p", "/home/p/.local/share/flipfall"},
        {"run2", "/xdg", "/home/p", fs::current_path() / "run2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("override '") + c.override + "' xdg '" + (c.xdg ? c.xdg : "(unset)") + "'");
        // Both variables are restored at the end of each round, so no case sees the values of the
        // one before.
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        eng::DataFolder::SetOverride(c.override);
        EXPECT_EQ(eng::DataFolder::Path(), c.expected);
        // The override is global state, so it is cleared or it would reach the next case and later
        // tests.
        eng::DataFolder::SetOverride({});
    }
}

TEST(DataFolderTest, EnsureCreatesTheFolder) {
    const fs::path root = fs::temp_directory_path() / ("flipfall-datafolder-" + std::to_string(getpid()));
    fs::remove_all(root);
    eng::DataFolder::SetOverride(root / "a" / "b");
    // Neither "a" nor "b" exists yet, so Ensure has to create the whole chain and return the same
    // path.
    EXPECT_EQ(eng::DataFolder::Ensure(), root / "a" / "b");
    EXPECT_TRUE(fs::is_directory(root / "a" / "b"));
    eng::DataFolder::SetOverride({});
    fs::remove_all(root);
}

} // namespace
