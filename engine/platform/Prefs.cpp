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

} // namespace

Prefs::Prefs() = default;

Prefs::Prefs(std::filesystem::path file) : file_(std::move(file)) {
    const std::string name = file_.string();
    if (file_.empty()) {
        Log::Error("Prefs: no file given; values are kept in memory only and will not be saved");
        return;
    }
    if (const auto folder = file_.parent_path(); !folder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            Log::Error("Prefs: cannot create the data folder " + folder.string() + " (" + ec.message() +
                       "); values are kept in memory only and will not be saved");
            return;
        }
    }

    std::string problem;
    OpenResult result = OpenDatabase(problem);
    if (result == OpenResult::Damaged) {
        CloseDatabase();
        values_.clear();
        std::filesystem::path moved;
        std::string moveProblem;
        if (!MoveAside(moved, moveProblem)) {
            Log::Error("Prefs: the store " + name + " is damaged (" + problem +
                       ") and could not be moved to " + moved.string() + " (" + moveProblem +
                       "); it is left untouched, values are kept in memory only and will not be saved");
            return;
        }
        Log::Error("Prefs: the store " + name + " is damaged (" + problem + "); moved it to " +
                   moved.string() + " and starting with default values");
        result = OpenDatabase(problem);
    }
    if (result != OpenResult::Opened) {
        CloseDatabase();
        values_.clear();
        Log::Error("Prefs: cannot open " + name + " (" + problem +
                   "); values are kept in memory only and will not be saved");
        return;
    }
    Log::Info("Prefs: loaded " + std::to_string(values_.size()) + " values from " + name);
}

Prefs::~Prefs() {
    if (g_current == this) g_current = nullptr;
    CloseDatabase();
}

Prefs::OpenResult Prefs::OpenDatabase(std::string& problem) {
    int rc = sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        problem = Describe(db_, rc);
        return OpenResult::Failed;
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    const auto failure = [](int code) { return IsDamage(code) ? OpenResult::Damaged : OpenResult::Failed; };

    // The first read: it also plays back a hot journal left by a save that was cut short, so what is
    // checked is the last whole save.
    {
        Statement check;
        if ((rc = Prepare(db_, "PRAGMA quick_check", check, problem)) != SQLITE_OK) return failure(rc);
        rc = sqlite3_step(check.get());
        if (rc != SQLITE_ROW) {
            problem = Describe(db_, rc);
            return failure(rc);
        }
        if (std::string verdict = ColumnText(check.get(), 0); verdict != "ok") {
            // The verdict lists one problem a line; the first few are enough to tell what happened.
            for (char& c : verdict)
                if (c == '\n') c = ' ';
            if (verdict.size() > 200) verdict = verdict.substr(0, 200) + "...";
            problem = "integrity check: " + verdict;
            return OpenResult::Damaged;
        }
    }

    // A rollback journal with full syncs: a save is made whole or not at all, whether the process is
    // killed (the next open rolls the journal back) or the machine loses power. It also keeps the store
    // to one file between saves, which is what a damaged store's move aside relies on.
    if ((rc = Run(db_, "PRAGMA journal_mode=DELETE", problem)) != SQLITE_OK) return failure(rc);
    if ((rc = Run(db_, "PRAGMA synchronous=FULL", problem)) != SQLITE_OK) return failure(rc);
    if ((rc = Run(db_,
                  "CREATE TABLE IF NOT EXISTS prefs ("
                  " key TEXT PRIMARY KEY NOT NULL,"
                  " type TEXT NOT NULL CHECK (type IN ('int', 'float', 'string')),"
                  " value)",
                  problem)) != SQLITE_OK)
        return failure(rc);

    // A table of another shape cannot be read or written: the file is not ours to fix.
    Statement insert;
    if ((rc = Prepare(db_, "INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3)", insert, problem)) !=
        SQLITE_OK)
        return (rc & 0xff) == SQLITE_ERROR ? OpenResult::Damaged : failure(rc);
    Statement select;
    if ((rc = Prepare(db_, "SELECT key, type, value FROM prefs", select, problem)) != SQLITE_OK)
        return (rc & 0xff) == SQLITE_ERROR ? OpenResult::Damaged : failure(rc);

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
            loaded[key] = float(sqlite3_column_double(row, 2));
            continue;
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

    std::string problem;
    const auto fail = [&] {
        if (!sqlite3_get_autocommit(db_)) {
            std::string ignored;
            Run(db_, "ROLLBACK", ignored);
        }
        Log::Error("Prefs: could not save " + file_.string() + " (" + problem + ")");
        return false;
    };

    // IMMEDIATE takes the write lock up front, so a second copy of the game makes this wait (up to the
    // busy timeout) instead of failing halfway.
    if (Run(db_, "BEGIN IMMEDIATE", problem) != SQLITE_OK) return fail();
    if (Run(db_, "DELETE FROM prefs", problem) != SQLITE_OK) return fail();
    Statement insert;
    if (Prepare(db_, "INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3)", insert, problem) !=
        SQLITE_OK)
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
    return true;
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
