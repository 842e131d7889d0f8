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
/// memory, with Save() returning false.
class Prefs {
public:
    /// The file name the game uses inside the data folder.
    static constexpr const char* kFileName = "prefs.sqlite";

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
    /// was written: a memory-only store, an unwritable folder, a full disk.
    bool Save();

    /// The store game code uses. When none was set, an in-memory store that never touches the disk
    /// (a warning is logged once).
    static Prefs& Current();
    /// Makes `prefs` the current store (nullptr: none). The store stays owned by the caller; a store
    /// that is destroyed while current stops being current.
    static void SetCurrent(Prefs* prefs);

private:
    using Value = std::variant<int, float, std::string>;

    enum class OpenResult { Opened, Damaged, Failed };

    OpenResult OpenDatabase(std::string& problem);
    void CloseDatabase();
    bool MoveAside(std::filesystem::path& movedTo, std::string& problem) const;

    std::filesystem::path file_;                       // empty for a memory-only store
    sqlite3* db_ = nullptr;                            // open connection; null: memory only
    std::map<std::string, Value, std::less<>> values_; // every value, saved or not
};

} // namespace eng
