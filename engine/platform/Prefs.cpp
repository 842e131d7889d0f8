#include "engine/platform/Prefs.h"

#include "engine/core/Log.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sqlite3.h>
#include <system_error>
#include <utility>
#include <vector>

namespace eng {
namespace {

Prefs* g_current = nullptr;

// How long a save or a load waits for another process holding the file (a second copy of the game)
// before giving up, in milliseconds.
constexpr int kBusyTimeoutMs = 2000;

// The files SQLite may keep next to the database. A hot journal left by a kill belongs to its
// database: it must travel with a damaged file, or it would be played back into the fresh one.
constexpr const char* kSidecarSuffixes[] = {"-journal", "-wal", "-shm"};

struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// Only these say the file itself is bad; everything else (busy, I/O, permissions, memory) is a
// problem of the moment, and the file must be left where it is.
bool IsDamage(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::string Describe(sqlite3* db, int rc) {
    std::string text = sqlite3_errstr(rc);
    if (db) {
        const char* detail = sqlite3_errmsg(db);
        if (detail && text != detail) text += std::string(": ") + detail;
    }
    return text;
}

int Prepare(sqlite3* db, const char* sql, Statement& statement, std::string& problem) {
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    statement.reset(raw);
    if (rc != SQLITE_OK) problem = Describe(db, rc);
    return rc;
}

// Runs a statement without parameters to its end, ignoring its rows. SQLITE_OK on success.
int Run(sqlite3* db, const char* sql, std::string& problem) {
    Statement statement;
    int rc = Prepare(db, sql, statement, problem);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        problem = Describe(db, rc);
        return rc;
    }
    return SQLITE_OK;
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? std::string(text, size_t(sqlite3_column_bytes(statement, column))) : std::string();
}

void BindText(sqlite3_stmt* statement, int index, std::string_view text) {
    // The bound text outlives the step that reads it, so SQLite need not copy it.
    sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

std::string UtcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

bool Exists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found;
}

// A rename that fails with EEXIST instead of replacing the target.
bool RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // File systems without the no-replace flag: check first. Only this process names damaged files
    // with this stamp, so the gap between the check and the rename does not matter in practice.
    if (Exists(to)) {
        errno = EEXIST;
        return false;
    }
    return std::rename(from.c_str(), to.c_str()) == 0;
}

std::string WithSuffix(const std::filesystem::path& path, const char* suffix) {
    return path.string() + suffix;
}

// A database of ours we made or copied under another name, with whatever SQLite kept beside it.
void RemoveWithSidecars(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    for (const char* suffix : kSidecarSuffixes)
        std::filesystem::remove(WithSuffix(path, suffix), ec);
}

constexpr const char* kCreateTable = "CREATE TABLE prefs ("
                                     " key TEXT PRIMARY KEY NOT NULL,"
                                     " type TEXT NOT NULL CHECK (type IN ('int', 'float', 'string')),"
                                     " value)";

// Every row of a statement without parameters, its columns joined by spaces.
int Rows(sqlite3* db, const char* sql, std::vector<std::string>& rows, std::string& problem) {
    Statement statement;
    int rc = Prepare(db, sql, statement, problem);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        std::string row;
        for (int i = 0; i < sqlite3_column_count(statement.get()); ++i)
            row += (i ? " " : "") + ColumnText(statement.get(), i);
        rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) {
        problem = Describe(db, rc);
        return rc;
    }
    return SQLITE_OK;
}

// The first read of a database: the integrity check, which also plays back a hot journal left by a
// save that was cut short (so what is checked is the last whole save), then whether it is a store of
// this game by its stamp and its tables; stores from before the stamp carry none. SQLITE_OK, or the
// failing code (SQLITE_CORRUPT when the check found damage), with `problem` set when it is not ours.
int Examine(sqlite3* db, int32_t applicationId, bool& ours, std::string& problem) {
    std::vector<std::string> verdict;
    if (const int rc = Rows(db, "PRAGMA quick_check", verdict, problem); rc != SQLITE_OK) return rc;
    if (verdict.size() != 1 || verdict[0] != "ok") {
        // One problem a row; the first few are enough to tell what happened.
        std::string text;
        for (const std::string& line : verdict) text += (text.empty() ? "" : " ") + line;
        if (text.size() > 200) text = text.substr(0, 200) + "...";
        problem = "integrity check: " + text;
        return SQLITE_CORRUPT;
    }
    std::vector<std::string> id, objects, columns;
    int rc = Rows(db, "PRAGMA application_id", id, problem);
    if (rc == SQLITE_OK) rc = Rows(db, "SELECT type, name FROM sqlite_master ORDER BY type, name", objects, problem);
    if (rc == SQLITE_OK)
        rc = Rows(db, "SELECT name, type, \"notnull\", pk FROM pragma_table_info('prefs')", columns, problem);
    if (rc != SQLITE_OK) return rc;

    const std::vector<std::string> ourObjects = {"index sqlite_autoindex_prefs_1", "table prefs"};
    const std::vector<std::string> ourColumns = {"key TEXT 1 1", "type TEXT 1 0", "value  0 0"};
    const std::string stamp = id.empty() ? "0" : id[0];
    ours = false;
    if (stamp != "0" && stamp != std::to_string(applicationId)) {
        problem = "another program's database (application id " + stamp + ")";
    } else if (objects != ourObjects || columns != ourColumns) {
        std::string holds;
        for (const std::string& o : objects) holds += (holds.empty() ? "" : ", ") + o;
        if (holds.size() > 200) holds = holds.substr(0, 200) + "...";
        problem = objects.empty() ? "a database without a store in it"
                                  : "a database of another shape (it holds " + holds + ")";
    } else {
        ours = true;
    }
    return SQLITE_OK;
}

uint32_t BigEndian32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

std::string ReadPrefix(const std::filesystem::path& file, size_t bytes) {
    std::string data(bytes, '\0');
    FILE* in = std::fopen(file.c_str(), "rb");
    if (!in) return {};
    data.resize(std::fread(data.data(), 1, bytes, in));
    std::fclose(in);
    return data;
}

// Where a rollback journal keeps the first page it saved, and what it says of itself. The layout is
// SQLite's file format: a header of 28 bytes padded to a sector, then records of a page number, the
// page's old content and a checksum.
constexpr unsigned char kJournalMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
constexpr size_t kApplicationIdOffset = 68; // in the database header, page 1

bool PowerOfTwoIn(uint32_t value, uint32_t low, uint32_t high) {
    return value >= low && value <= high && (value & (value - 1)) == 0;
}

} // namespace

Prefs::Prefs() = default;

Prefs::Prefs(std::filesystem::path file) : file_(std::move(file)) {
    const std::string name = file_.string();
    const std::string memoryOnly = "values are kept in memory only and will not be saved";
    const std::string tellPlayer = "Your progress cannot be saved this time, so what you win now is not kept.";
    if (file_.empty()) {
        Log::Error("Prefs: no file given; " + memoryOnly);
        return;
    }
    if (const auto folder = file_.parent_path(); !folder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            Log::Error("Prefs: cannot create the data folder " + folder.string() + " (" + ec.message() + "); " +
                       memoryOnly);
            Notify(tellPlayer);
            return;
        }
    }

    std::string problem;
    OpenResult result = Exists(file_) ? CheckJournal(problem) : CreateStore(problem);
    if (result == OpenResult::Opened) result = OpenDatabase(problem);
    if (result == OpenResult::Damaged) {
        CloseDatabase();
        values_.clear();
        std::filesystem::path moved;
        std::string moveProblem;
        if (!MoveAside(moved, moveProblem)) {
            Log::Error("Prefs: the store " + name + " is damaged (" + problem + ") and could not be moved to " +
                       moved.string() + " (" + moveProblem + "); it is left untouched, " + memoryOnly);
            Notify("Your saved progress could not be read. It is left as it was, and what you win now is not kept.");
            return;
        }
        Log::Error("Prefs: the store " + name + " is damaged (" + problem + "); moved it to " + moved.string() +
                   " and starting with default values");
        Notify("Your saved progress could not be read, so the game starts afresh. The old file is kept as " +
               moved.string() + ".");
        result = CreateStore(problem);
        if (result == OpenResult::Opened) result = OpenDatabase(problem);
    }
    if (result != OpenResult::Opened) {
        CloseDatabase();
        values_.clear();
        Log::Error("Prefs: cannot open " + name + " (" + problem + "); " + memoryOnly);
        Notify(tellPlayer);
        return;
    }
    Log::Info("Prefs: loaded " + std::to_string(values_.size()) + " values from " + name);
}

Prefs::~Prefs() {
    if (g_current == this) g_current = nullptr;
    CloseDatabase();
}

Prefs::OpenResult Prefs::CreateStore(std::string& problem) {
    // A new store is made whole under another name and then moved into place, so the file at the
    // store's path is always one of ours: a kill halfway leaves only the other name behind.
    const std::filesystem::path fresh = file_.string() + ".new";
    RemoveWithSidecars(fresh);
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(fresh.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    const std::string stamp = "PRAGMA application_id = " + std::to_string(kApplicationId);
    if (rc == SQLITE_OK) rc = Run(db, "PRAGMA journal_mode=DELETE", problem);
    if (rc == SQLITE_OK) rc = Run(db, "BEGIN", problem);
    if (rc == SQLITE_OK) rc = Run(db, kCreateTable, problem);
    if (rc == SQLITE_OK) rc = Run(db, stamp.c_str(), problem);
    if (rc == SQLITE_OK) rc = Run(db, "COMMIT", problem);
    if (rc != SQLITE_OK && problem.empty()) problem = Describe(db, rc);
    sqlite3_close_v2(db);
    if (rc != SQLITE_OK) {
        RemoveWithSidecars(fresh);
        return OpenResult::Failed;
    }
    if (!RenameNoReplace(fresh, file_)) {
        const int error = errno;
        RemoveWithSidecars(fresh);
        // Another copy of the game made the store first: open that one.
        if (error == EEXIST) return OpenResult::Opened;
        problem = std::string("cannot create the store: ") + std::strerror(error);
        return OpenResult::Failed;
    }
    return OpenResult::Opened;
}

Prefs::OpenResult Prefs::CheckJournal(std::string& problem) const {
    // The first read plays a journal back into the database. One that another database left would
    // write that database's pages into ours, so it is recognised first: every save of ours begins by
    // changing page 1 (the save counter), so our journals open with page 1 as it was, which carries
    // the store's stamp. SQLite ignores a journal without its magic or without records.
    const std::filesystem::path journal = WithSuffix(file_, "-journal");
    if (!Exists(journal)) return OpenResult::Opened;
    const std::string header = ReadPrefix(journal, 28);
    const auto* h = reinterpret_cast<const unsigned char*>(header.data());
    if (header.size() < 28 || std::memcmp(h, kJournalMagic, 8) != 0 || BigEndian32(h + 8) == 0)
        return OpenResult::Opened;
    const uint32_t sector = BigEndian32(h + 20), page = BigEndian32(h + 24);
    const size_t recordStart = sector + 4; // the first record's page content
    const std::string start = ReadPrefix(journal, recordStart + kApplicationIdOffset + 4);
    const std::string database = ReadPrefix(file_, kApplicationIdOffset + 4);
    const auto* first = reinterpret_cast<const unsigned char*>(start.data());
    const bool ours = PowerOfTwoIn(sector, 512, 65536) && PowerOfTwoIn(page, 512, 65536) &&
                      start.size() == recordStart + kApplicationIdOffset + 4 &&
                      database.size() == kApplicationIdOffset + 4 && BigEndian32(first + sector) == 1 &&
                      std::memcmp(first + recordStart, "SQLite format 3", 16) == 0 &&
                      std::memcmp(first + recordStart + kApplicationIdOffset, database.data() + kApplicationIdOffset,
                                  4) == 0;
    if (ours) return OpenResult::Opened;
    problem = "a journal left by another database";
    return OpenResult::Damaged;
}

Prefs::OpenResult Prefs::OpenDatabase(std::string& problem) {
    std::error_code ec;
    if (std::filesystem::file_size(file_, ec) == 0 && !ec) {
        // SQLite would take an empty file for an empty database and write into it; a store of ours is
        // never empty (it is made whole elsewhere and moved here).
        problem = "an empty file, not a saved store";
        return OpenResult::Damaged;
    }
    int rc = sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        problem = Describe(db_, rc);
        return OpenResult::Failed;
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    const auto failure = [](int code) { return IsDamage(code) ? OpenResult::Damaged : OpenResult::Failed; };

    bool ours = false;
    if ((rc = Examine(db_, kApplicationId, ours, problem)) != SQLITE_OK) return failure(rc);
    if (!ours) return OpenResult::Damaged;

    // A rollback journal with full syncs: a save is made whole or not at all, whether the process is
    // killed (the next open rolls the journal back) or the machine loses power. It also keeps the store
    // to one file between saves, which is what a damaged store's move aside relies on.
    if ((rc = Run(db_, "PRAGMA journal_mode=DELETE", problem)) != SQLITE_OK) return failure(rc);
    if ((rc = Run(db_, "PRAGMA synchronous=FULL", problem)) != SQLITE_OK) return failure(rc);
    std::vector<std::string> saves;
    if ((rc = Rows(db_, "PRAGMA user_version", saves, problem)) != SQLITE_OK) return failure(rc);
    saveCount_ = saves.empty() ? 0 : std::atoi(saves[0].c_str());

    Statement select;
    if ((rc = Prepare(db_, "SELECT key, type, value FROM prefs", select, problem)) != SQLITE_OK) return failure(rc);

    std::map<std::string, Value, std::less<>> loaded;
    int skipped = 0;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        sqlite3_stmt* row = select.get();
        const std::string key = ColumnText(row, 0);
        const std::string type = ColumnText(row, 1);
        const int storage = sqlite3_column_type(row, 2);
        if (type == "int" && storage == SQLITE_INTEGER) {
            const sqlite3_int64 value = sqlite3_column_int64(row, 2);
            if (value >= INT_MIN && value <= INT_MAX) {
                loaded[key] = int(value);
                continue;
            }
        } else if (type == "float" && (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER)) {
            // Only what a float can hold was saved; a larger number was written by someone else.
            const double value = sqlite3_column_double(row, 2);
            if (std::isinf(value) || std::abs(value) <= double(std::numeric_limits<float>::max())) {
                loaded[key] = float(value);
                continue;
            }
        } else if (type == "float" && storage == SQLITE_NULL) {
            // SQLite stores a NaN as NULL; give back what was saved.
            loaded[key] = std::numeric_limits<float>::quiet_NaN();
            continue;
        } else if (type == "string" && storage == SQLITE_TEXT) {
            loaded[key] = ColumnText(row, 2);
            continue;
        }
        ++skipped;
    }
    if (rc != SQLITE_DONE) {
        problem = Describe(db_, rc);
        return failure(rc);
    }
    if (skipped > 0)
        Log::Warning("Prefs: skipped " + std::to_string(skipped) + " unreadable values in " + file_.string());
    values_ = std::move(loaded);
    return OpenResult::Opened;
}

void Prefs::CloseDatabase() {
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool Prefs::MoveAside(std::filesystem::path& movedTo, std::string& problem) const {
    const std::string base = file_.string() + ".damaged-" + UtcStamp();
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::filesystem::path candidate = attempt == 0 ? base : base + "-" + std::to_string(attempt);
        movedTo = candidate;
        bool taken = Exists(candidate);
        for (const char* suffix : kSidecarSuffixes)
            taken = taken || Exists(WithSuffix(candidate, suffix));
        if (taken) continue;
        if (!RenameNoReplace(file_, candidate)) {
            if (errno == EEXIST) continue;
            problem = std::strerror(errno);
            return false;
        }
        for (const char* suffix : kSidecarSuffixes) {
            const auto sidecar = WithSuffix(file_, suffix);
            if (Exists(sidecar) && !RenameNoReplace(sidecar, WithSuffix(candidate, suffix))) {
                problem = "moved the database but not " + sidecar + ": " + std::strerror(errno);
                return false;
            }
        }
        return true;
    }
    problem = "no free name";
    return false;
}

int Prefs::GetInt(std::string_view key, int defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const int* value = std::get_if<int>(&it->second);
    return value ? *value : defaultValue;
}

float Prefs::GetFloat(std::string_view key, float defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const float* value = std::get_if<float>(&it->second);
    return value ? *value : defaultValue;
}

std::string Prefs::GetString(std::string_view key, std::string_view defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return std::string(defaultValue);
    const std::string* value = std::get_if<std::string>(&it->second);
    return value ? *value : std::string(defaultValue);
}

void Prefs::SetInt(std::string_view key, int value) {
    values_.insert_or_assign(std::string(key), value);
}

void Prefs::SetFloat(std::string_view key, float value) {
    values_.insert_or_assign(std::string(key), value);
}

void Prefs::SetString(std::string_view key, std::string_view value) {
    values_.insert_or_assign(std::string(key), std::string(value));
}

bool Prefs::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

void Prefs::DeleteKey(std::string_view key) {
    if (const auto it = values_.find(key); it != values_.end()) values_.erase(it);
}

void Prefs::DeleteAll() {
    values_.clear();
}

bool Prefs::Save() {
    // A memory-only store said so when it was made; there is nothing to write to.
    if (!db_) return false;
    // The transaction's end saves everything it changed at once.
    if (transactionDepth_ > 0) return true;
    std::string problem;
    if (WriteAll(problem)) return true;
    Log::Error("Prefs: could not save " + file_.string() + " (" + problem + ")");
    Notify("Your progress could not be saved (" + problem + ").");
    return false;
}

bool Prefs::WriteAll(std::string& problem) {
    const auto fail = [&] {
        if (!sqlite3_get_autocommit(db_)) {
            std::string ignored;
            Run(db_, "ROLLBACK", ignored);
        }
        return false;
    };

    // IMMEDIATE takes the write lock up front, so a second copy of the game makes this wait (up to the
    // busy timeout) instead of failing halfway.
    if (Run(db_, "BEGIN IMMEDIATE", problem) != SQLITE_OK) return fail();
    // The save counter lives in page 1, so changing it first makes page 1, with the store's stamp,
    // the first page of the journal: that is how the next start knows a journal is ours.
    const int count = saveCount_ == INT_MAX ? 1 : saveCount_ + 1;
    const std::string counter = "PRAGMA user_version = " + std::to_string(count);
    if (Run(db_, counter.c_str(), problem) != SQLITE_OK) return fail();
    if (Run(db_, "DELETE FROM prefs", problem) != SQLITE_OK) return fail();
    Statement insert;
    if (Prepare(db_, "INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3)", insert, problem) != SQLITE_OK)
        return fail();
    for (const auto& [key, value] : values_) {
        sqlite3_stmt* row = insert.get();
        sqlite3_reset(row);
        BindText(row, 1, key);
        if (const int* i = std::get_if<int>(&value)) {
            BindText(row, 2, "int");
            sqlite3_bind_int64(row, 3, *i);
        } else if (const float* f = std::get_if<float>(&value)) {
            BindText(row, 2, "float");
            sqlite3_bind_double(row, 3, *f);
        } else {
            BindText(row, 2, "string");
            BindText(row, 3, std::get<std::string>(value));
        }
        if (const int rc = sqlite3_step(row); rc != SQLITE_DONE) {
            problem = Describe(db_, rc);
            return fail();
        }
    }
    insert.reset();
    if (Run(db_, "COMMIT", problem) != SQLITE_OK) return fail();
    saveCount_ = count;
    return true;
}

void Prefs::Notify(std::string text) {
    if (!noticeGiven_ && notice_.empty()) notice_ = std::move(text);
}

std::string Prefs::TakePlayerNotice() {
    if (notice_.empty()) return {};
    noticeGiven_ = true;
    return std::exchange(notice_, {});
}

Prefs::Transaction::Transaction(Prefs& prefs) : prefs_(&prefs) { ++prefs.transactionDepth_; }

Prefs::Transaction::~Transaction() { Commit(); }

bool Prefs::Transaction::Commit() {
    if (!prefs_) return true;
    Prefs& prefs = *std::exchange(prefs_, nullptr);
    if (--prefs.transactionDepth_ > 0) return true;
    return prefs.Save();
}

Prefs& Prefs::Current() {
    if (g_current) return *g_current;
    static Prefs fallback;
    static const bool warned = [] {
        Log::Warning("Prefs: no store was set; values are kept in memory only and will not be saved");
        return true;
    }();
    (void)warned;
    return fallback;
}

void Prefs::SetCurrent(Prefs* prefs) {
    g_current = prefs;
}

std::vector<std::pair<std::string, Prefs::Kind>> Prefs::Entries() const {
    std::vector<std::pair<std::string, Kind>> out;
    out.reserve(values_.size());
    for (const auto& [key, value] : values_)
        out.emplace_back(key, value.index() == 0 ? Kind::Int : value.index() == 1 ? Kind::Float : Kind::String);
    return out;
}

} // namespace eng
