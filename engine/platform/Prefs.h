#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;

namespace eng {

/// The persistent key-value store: int, float and string values by key, kept in one SQLite database in
/// the data folder. Reads and sets work on the values in memory; only Save() writes, and it writes the
/// whole state as one transaction, so a crash or a kill during a save leaves the previous save whole.
///
/// Nothing here throws or crashes on a bad file system: a damaged database is moved aside (never
/// replaced) and the store starts empty; a folder that cannot be written leaves the store working in
/// memory, with Save() returning false. A file that is not a store of this game (an empty file,
/// another program's database, a database with a journal that another database left) counts as
/// damaged: it is moved aside, never written into.
class Prefs {
public:
    /// The file name the game uses inside the data folder.
    static constexpr const char* kFileName = "prefs.sqlite";
    /// Stamped into the database header ("Flip"), so that the store knows its own file.
    static constexpr int32_t kApplicationId = 0x466C6970;

    /// Changes that belong together (a win's coins, level state and unlock; a purchase's coins and
    /// item) reach the disk in one save, so that a kill can never keep half of them. While one is
    /// open, Save() only notes that a save is due; the outermost one saves once, at Commit() or when
    /// it ends.
    class Transaction {
    public:
        explicit Transaction(Prefs& prefs = Prefs::Current());
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        /// Ends the transaction: the outermost one saves. Whether the save worked (true for an inner
        /// one, whose changes the outermost saves).
        bool Commit();

    private:
        Prefs* prefs_;
    };

    /// A store that lives in memory only and never touches the disk; Save() returns false.
    Prefs();
    /// Opens or creates `file` (and its folder) and loads every value into memory.
    explicit Prefs(std::filesystem::path file);
    ~Prefs();
    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

    /// The stored value, or `defaultValue` when the key is absent or holds a value of another type.
    int GetInt(std::string_view key, int defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;

    /// Sets the value in memory, replacing any value of any type under the key.
    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);

    bool HasKey(std::string_view key) const;
    /// Every key, in key order, with the kind of value it holds (for reports and tools).
    enum class Kind { Int, Float, String };
    std::vector<std::pair<std::string, Kind>> Entries() const;
    void DeleteKey(std::string_view key);
    /// Forgets every value in memory; the next Save() persists the empty store.
    void DeleteAll();

    /// Writes the whole in-memory state in one transaction. False (and an error logged) when nothing
    /// was written: a memory-only store, an unwritable folder, a full disk. Inside a Transaction it
    /// only notes that the transaction's end must save.
    bool Save();

    /// What the player should be told about their saved progress, once: that the file was moved aside,
    /// or that progress cannot be saved. Empty when all is well, and after the first call that said it.
    std::string TakePlayerNotice();

    /// The store game code uses. When none was set, an in-memory store that never touches the disk
    /// (a warning is logged once).
    static Prefs& Current();
    /// Makes `prefs` the current store (nullptr: none). The store stays owned by the caller; a store
    /// that is destroyed while current stops being current.
    static void SetCurrent(Prefs* prefs);

private:
    using Value = std::variant<int, float, std::string>;

    enum class OpenResult { Opened, Damaged, Failed };

    OpenResult CreateStore(std::string& problem);
    OpenResult CheckJournal(std::string& problem) const;
    OpenResult OpenDatabase(std::string& problem);
    void CloseDatabase();
    bool MoveAside(std::filesystem::path& movedTo, std::string& problem) const;
    bool WriteAll(std::string& problem);
    void Notify(std::string text);

    std::filesystem::path file_;                       // empty for a memory-only store
    sqlite3* db_ = nullptr;                            // open connection; null: memory only
    std::map<std::string, Value, std::less<>> values_; // every value, saved or not
    int transactionDepth_ = 0;                         // Transactions open, one inside the other
    int saveCount_ = 0;                                // saves since the store was made
    std::string notice_;                               // for the player, not yet taken
    bool noticeGiven_ = false;                         // the player has been told once already
};

} // namespace eng
