/*
 * Opens, creates and closes SQLite files under a whole-file lock and an optional password, runs
 * SQL and nested transactions on them, and converts the values that pass between callers and
 * columns. Open and Create build a DbHandle in a fixed order (lock, connection, password) and give
 * it to the database object only once that has worked; a failure disposes of the half-built
 * handle. Calls that need an open database reach the handle through Checked, and engine errors
 * become CDaoException through CheckSqlite or ThrowSqliteError. Lock descriptors are counted per
 * file in one process-wide table behind a mutex.
 */
#include "platform/db/Dao.h"

#include "platform/db/DaoHandle.h"
#include "platform/db/Sha256.h"
#include "platform/sys/FileNames.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

// ---------------------------------------------------------------------------------------------
// CDaoException

CDaoException::CDaoException(std::string description, int32_t daoError, int32_t scode)
    : m_description(std::move(description)), m_scode(scode), m_daoError(daoError)
{
}

// Takes scode first, while the constructor takes it last, so the two numbers change places on the
// way. The description stays empty; HasErrorInfo is what tells such an error apart.
CDaoException CDaoException::NoInfo(int32_t scode, int32_t daoError)
{
    CDaoException e("", daoError, scode);
    e.m_hasErrorInfo = false;
    return e;
}

// ---------------------------------------------------------------------------------------------
// CDaoValue

CDaoValue CDaoValue::Long(int32_t v)
{
    CDaoValue r;
    r.m_kind = Kind::Long;
    r.m_int = v;
    return r;
}

CDaoValue CDaoValue::Short(int16_t v)
{
    CDaoValue r;
    r.m_kind = Kind::Short;
    r.m_int = v;
    return r;
}

CDaoValue CDaoValue::Bool(bool v)
{
    CDaoValue r;
    r.m_kind = Kind::Bool;
    // True is held as -1, so AsLong and AsDouble give -1 for it.
    r.m_int = v ? -1 : 0;
    return r;
}

CDaoValue CDaoValue::Double(double v)
{
    CDaoValue r;
    r.m_kind = Kind::Double;
    r.m_double = v;
    return r;
}

CDaoValue CDaoValue::Text(std::string v)
{
    CDaoValue r;
    r.m_kind = Kind::Text;
    r.m_text = std::move(v);
    return r;
}

CDaoValue CDaoValue::Binary(std::vector<uint8_t> v)
{
    CDaoValue r;
    r.m_kind = Kind::Binary;
    r.m_binary = std::move(v);
    return r;
}

namespace {

// The number a text holds, when it holds one and nothing else (blanks around it allowed).
bool TextNumber(const std::string& text, double& out)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtod sets errno only when it fails, so an ERANGE left by an earlier call would otherwise
    // reject a good number.
    errno = 0;
    double v = std::strtod(begin, &end);
    // Nothing read at all, or a number beyond a double's range: "1e999" is refused instead of
    // becoming infinity.
    if (end == begin || errno == ERANGE)
        return false;
    // strtod skips the leading blanks itself, so only trailing ones are left to skip. "12 " gives
    // 12, while "12 kg" stops at the k and is refused.
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end != '\0')
        return false;
    out = v;
    return true;
}

// A double rounded as a variant conversion does (to nearest, ties to even), kept in range.
int32_t DoubleToLong(double v)
{
    // NaN fails both range tests below and would reach the integer cast, which is undefined for
    // it.
    if (std::isnan(v))
        return 0;
    // In the default rounding mode 2.5 becomes 2 and 3.5 becomes 4. The range tests come after the
    // rounding so that the cast only sees values that fit: 3e9 gives INT32_MAX.
    v = std::nearbyint(v);
    if (v >= double(INT32_MAX))
        return INT32_MAX;
    if (v <= double(INT32_MIN))
        return INT32_MIN;
    return int32_t(v);
}

}  // namespace

int32_t CDaoValue::AsLong() const
{
    switch (m_kind) {
    case Kind::Long:
    case Kind::Short:
    case Kind::Bool:
        // The factories put nothing wider than an int32_t into m_int, so narrowing it loses
        // nothing.
        return int32_t(m_int);
    case Kind::Double:
        return DoubleToLong(m_double);
    case Kind::Text: {
        double v = 0;
        // A text passes through double and is rounded like one, so "2.5" gives 2.
        return TextNumber(m_text, v) ? DoubleToLong(v) : 0;
    }
    default:
        return 0;
    }
}

double CDaoValue::AsDouble() const
{
    switch (m_kind) {
    case Kind::Long:
    case Kind::Short:
    case Kind::Bool:
        return double(m_int);
    case Kind::Double:
        return m_double;
    case Kind::Text: {
        double v = 0;
        return TextNumber(m_text, v) ? v : 0;
    }
    default:
        return 0;
    }
}

bool CDaoValue::AsBool() const
{
    if (m_kind == Kind::Long || m_kind == Kind::Short || m_kind == Kind::Bool)
        return m_int != 0;
    // Goes through AsDouble and not AsLong, so 0.4 is true here although AsLong rounds it to 0.
    // Null, Binary and a text without a number come out false.
    return AsDouble() != 0;
}

const std::string& CDaoValue::AsText() const
{
    // One shared empty string lets the other kinds return a reference too. For a Text value the
    // reference points into this object and must not outlive it.
    static const std::string empty;
    return m_kind == Kind::Text ? m_text : empty;
}

const std::vector<uint8_t>& CDaoValue::AsBinary() const
{
    static const std::vector<uint8_t> empty;
    return m_kind == Kind::Binary ? m_binary : empty;
}

// ---------------------------------------------------------------------------------------------
// SQLite helpers

void ThrowSqliteError(sqlite3* db)
{
    // SQLite leaves the connection pointer null only when it could not allocate one, and then
    // there is no connection to ask for a message.
    if (!db)
        throw CDaoException("Out of memory.", SQLITE_NOMEM);
    throw CDaoException(sqlite3_errmsg(db), sqlite3_extended_errcode(db));
}

void CheckSqlite(sqlite3* db, int rc, int ok1, int ok2)
{
    if (rc != ok1 && rc != ok2)
        ThrowSqliteError(db);
}

CSqliteStatement::CSqliteStatement(sqlite3* db, const std::string& sql)
    : CSqliteStatement(db, sql.c_str(), int(sql.size()))
{
}

CSqliteStatement::CSqliteStatement(sqlite3* db, const char* sql, int size) : m_db(db)
{
    // When the text is bad this throws and the destructor does not run; nothing leaks, since
    // SQLite sets the statement to null on a failed prepare. Blank or comment-only text succeeds
    // with a null statement, so get() can be null.
    CheckSqlite(db, sqlite3_prepare_v2(db, sql, size, &m_stmt, &m_tail));
}

bool CSqliteStatement::Step()
{
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    ThrowSqliteError(m_db);
}

// Doubles each quote inside the name, so a"b becomes "a""b" and cannot end the identifier early.
std::string QuoteIdentifier(const std::string& name)
{
    std::string out = "\"";
    for (char c : name) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

// ---------------------------------------------------------------------------------------------
// File locks

namespace {

// Closing any descriptor of a file drops every POSIX lock the process holds on it, SQLite's
// included. So a lock descriptor is never closed while another open of the same file is alive:
// its flock is released and the descriptor waits here until the file's last open ends.
struct LockFileEntry {
    int opens = 0;
    std::vector<int> idleFds;
};
std::mutex g_lockMutex;
// Keyed by device and inode, so two paths that lead to the same file share one entry. Guarded by
// g_lockMutex.
std::map<std::pair<dev_t, ino_t>, LockFileEntry> g_lockFiles;

std::pair<dev_t, ino_t> FileKey(int fd)
{
    struct stat st{};
    if (fstat(fd, &st) != 0)
        return {0, 0};
    return {st.st_dev, st.st_ino};
}

void RegisterLockFd(int fd)
{
    std::lock_guard<std::mutex> lock(g_lockMutex);
    ++g_lockFiles[FileKey(fd)].opens;
}

void ReleaseLockFd(int fd)
{
    // The descriptor may stay open after this call, and an open descriptor keeps its flock, so the
    // lock has to be dropped by hand or later opens would be refused.
    flock(fd, LOCK_UN);
    std::lock_guard<std::mutex> lock(g_lockMutex);
    auto it = g_lockFiles.find(FileKey(fd));
    if (it == g_lockFiles.end()) {
        close(fd);
        return;
    }
    // With opens A and B on one file, releasing A parks it and leaves the count at 1; releasing B
    // brings it to 0, closes both and removes the entry.
    it->second.idleFds.push_back(fd);
    if (--it->second.opens <= 0) {
        for (int idle : it->second.idleFds)
            close(idle);
        g_lockFiles.erase(it);
    }
}

// Each Open or Create attempt draws a new number, failed ones included. Counting starts at 1, so a
// recordset's initial serial of 0 matches no handle.
std::atomic<uint64_t> g_nextSerial{1};

const char kPasswordTable[] = "MSysPassword";
// Stored beside the hash, and CheckPassword uses the stored count, so a new value here leaves
// existing passwords working.
constexpr uint32_t kPasswordIterations = 4096;
constexpr size_t kSaltSize = 16;
// CheckPassword demands a stored hash of exactly this length, so changing it would make existing
// databases refuse their passwords.
constexpr size_t kHashSize = 32;

// The password of a connect string (";PWD=secret"); keys are matched without regard to case.
std::string ConnectPassword(const std::string& connect)
{
    // Splits at semicolons. ";PWD=secret" gives an empty first part, which is passed over, then
    // "PWD=secret", which yields "secret". Only the first '=' of a part divides it, so a password
    // may contain '=' but not ';'.
    size_t start = 0;
    while (start <= connect.size()) {
        size_t end = connect.find(';', start);
        if (end == std::string::npos)
            end = connect.size();
        std::string part = connect.substr(start, end - start);
        size_t eq = part.find('=');
        if (eq != std::string::npos && EqualNoCase(part.substr(0, eq), "PWD"))
            return part.substr(eq + 1);
        start = end + 1;
    }
    return "";
}

bool ConstantTimeEqual(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    if (a.size() != b.size())
        return false;
    // Differences are collected over the whole length with no early exit, so the time taken does
    // not tell where the first mismatch lies.
    uint8_t diff = 0;
    for (size_t i = 0; i < a.size(); ++i)
        diff |= a[i] ^ b[i];
    return diff == 0;
}

std::vector<uint8_t> ColumnBlob(sqlite3_stmt* stmt, int col)
{
    // The blob is fetched before its size because fetching may convert the stored value and change
    // its length. A NULL or empty column gives an empty vector.
    const uint8_t* p = static_cast<const uint8_t*>(sqlite3_column_blob(stmt, col));
    int n = sqlite3_column_bytes(stmt, col);
    return p && n > 0 ? std::vector<uint8_t>(p, p + n) : std::vector<uint8_t>();
}

bool PasswordTableExists(sqlite3* db)
{
    CSqliteStatement st(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1;");
    sqlite3_bind_text(st.get(), 1, kPasswordTable, -1, SQLITE_STATIC);
    return st.Step();
}

// Refuses the open unless the password matches the stored hash. A damaged password table
// refuses every password rather than letting anyone in.
void CheckPassword(sqlite3* db, const std::string& password)
{
    // A database without the table carries no password and opens whatever the connect string says.
    if (!PasswordTableExists(db))
        return;
    CSqliteStatement st(db, std::string("SELECT Salt, Iterations, Hash FROM ") + kPasswordTable + ";");
    bool ok = false;
    if (st.Step()) {
        std::vector<uint8_t> salt = ColumnBlob(st.get(), 0);
        sqlite3_int64 iterations = sqlite3_column_int64(st.get(), 1);
        std::vector<uint8_t> hash = ColumnBlob(st.get(), 2);
        // The stored numbers are checked before use: the upper limit bounds the hashing time and
        // keeps the cast to uint32_t from losing anything.
        if (!salt.empty() && iterations >= 1 && iterations <= 1000000 && hash.size() == kHashSize)
            ok = ConstantTimeEqual(Pbkdf2Sha256(password, salt, uint32_t(iterations), kHashSize), hash);
    }
    if (!ok)
        throw CDaoException("Not a valid password.", kDaoNotValidPassword);
}

void StorePassword(sqlite3* db, const std::string& password)
{
    // A fresh random salt per database gives the same password a different hash in each.
    std::vector<uint8_t> salt(kSaltSize);
    if (getrandom(salt.data(), salt.size(), 0) != ssize_t(salt.size()))
        throw CDaoException("Could not make a password salt.", kDaoInvalidOperation);
    std::vector<uint8_t> hash = Pbkdf2Sha256(password, salt, kPasswordIterations, kHashSize);
    CheckSqlite(db, sqlite3_exec(db,
                                 (std::string("CREATE TABLE ") + kPasswordTable +
                                  " (Salt BLOB NOT NULL, Iterations LONG NOT NULL, Hash BLOB NOT NULL);")
                                     .c_str(),
                                 nullptr, nullptr, nullptr));
    CSqliteStatement st(db, std::string("INSERT INTO ") + kPasswordTable + " VALUES (?1, ?2, ?3);");
    // The INSERT names no columns, so the parameters must follow the order of the CREATE TABLE:
    // salt, iterations, hash.
    sqlite3_bind_blob(st.get(), 1, salt.data(), int(salt.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(st.get(), 2, kPasswordIterations);
    sqlite3_bind_blob(st.get(), 3, hash.data(), int(hash.size()), SQLITE_TRANSIENT);
    st.Step();
}

CDaoException FileInUse(const std::string& path)
{
    return CDaoException("Couldn't use '" + path + "'; file already in use.", kDaoFileInUse);
}

DbHandle& Checked(const std::unique_ptr<DbHandle>& h)
{
    if (!h)
        throw CDaoException("Object invalid or no longer set.", kDaoObjectInvalid);
    return *h;
}

// SQLite may end a transaction by itself after some errors; the nesting follows it.
void SyncTransaction(DbHandle& h)
{
    if (h.transDepth > 0 && sqlite3_get_autocommit(h.db))
        h.transDepth = 0;
}

// Opens the SQLite connection on a file whose lock is already held, and finishes the handle.
void ConnectHandle(DbHandle& h, int flags)
{
    // After a failed open SQLite usually still hands back a connection. It serves for the error
    // message here, and the caller's DisposeHandle closes it.
    int rc = sqlite3_open_v2(h.path.c_str(), &h.db, flags | SQLITE_OPEN_EXRESCODE, nullptr);
    if (rc != SQLITE_OK)
        ThrowSqliteError(h.db);
    sqlite3_extended_result_codes(h.db, 1);
    // A statement that meets another connection's lock keeps trying for up to a second before it
    // fails as busy.
    sqlite3_busy_timeout(h.db, 1000);
}

// Also takes a half-built handle, since each part is released only if it was set. An unfinished
// transaction is rolled back, and the connection is closed before the lock goes, so the file stays
// guarded until SQLite has let go of it.
void DisposeHandle(DbHandle& h)
{
    if (h.db) {
        if (h.transDepth > 0 || !sqlite3_get_autocommit(h.db))
            sqlite3_exec(h.db, "ROLLBACK;", nullptr, nullptr, nullptr);
        sqlite3_close_v2(h.db);
        h.db = nullptr;
    }
    if (h.lockFd >= 0) {
        ReleaseLockFd(h.lockFd);
        h.lockFd = -1;
    }
}

// Takes the flock on a freshly opened descriptor; refused when another open holds the file.
void TakeLock(DbHandle& h, int fd, bool exclusive, const std::string& shownPath)
{
    // Registered before the lock is tried: if flock refuses, DisposeHandle releases the descriptor
    // through the count instead of closing it outright, which could drop the locks of another open
    // in this process.
    RegisterLockFd(fd);
    h.lockFd = fd;
    // flock belongs to the single open, so two opens within one process conflict just as two
    // processes do. LOCK_NB makes a conflict fail at once instead of waiting.
    if (flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0)
        throw FileInUse(shownPath);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CDaoDatabase

CDaoDatabase::CDaoDatabase() = default;

CDaoDatabase::~CDaoDatabase() { Close(); }

void CDaoDatabase::Open(const std::string& path, bool exclusive, bool readOnly, const std::string& connect)
{
    if (m_db)
        throw CDaoException("Invalid operation.", kDaoInvalidOperation);
    std::filesystem::path resolved = ResolvePath(path);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(resolved, ec))
        throw CDaoException("Could not find file '" + path + "'.", kDaoFileNotFound);

    auto h = std::make_unique<DbHandle>();
    h->path = resolved.string();
    h->readOnly = readOnly;
    h->serial = g_nextSerial++;
    try {
        // Used only for the lock, so read access is enough even for a read-write database; SQLite
        // opens the file by itself.
        int fd = ::open(h->path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            throw CDaoException("Could not find file '" + path + "'.", kDaoFileNotFound);
        TakeLock(*h, fd, exclusive, path);
        ConnectHandle(*h, readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
        // Reading the schema here also refuses a file that is no database.
        CheckPassword(h->db, ConnectPassword(connect));
    } catch (...) {
        DisposeHandle(*h);
        throw;
    }
    // Set last, so after a failed open the object is still closed and can be tried again.
    m_db = std::move(h);
}

void CDaoDatabase::Create(const std::string& path, const std::string& connect)
{
    if (m_db)
        throw CDaoException("Invalid operation.", kDaoInvalidOperation);
    std::filesystem::path resolved = ResolvePath(path);
    auto h = std::make_unique<DbHandle>();
    h->path = resolved.string();
    h->serial = g_nextSerial++;
    // O_EXCL makes the existence test and the creation one step. A failure here throws before the
    // try block, so the cleanup below never removes a file that was there before.
    int fd = ::open(h->path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == EEXIST)
            throw CDaoException("Database already exists.", kDaoDatabaseExists);
        throw CDaoException("Couldn't create '" + path + "'.", kDaoFileNotFound);
    }
    try {
        TakeLock(*h, fd, false, path);
        // A file of zero length is a valid empty database to SQLite, so nothing has to be written
        // when there is no password.
        ConnectHandle(*h, SQLITE_OPEN_READWRITE);
        std::string password = ConnectPassword(connect);
        if (!password.empty())
            StorePassword(h->db, password);
    } catch (...) {
        DisposeHandle(*h);
        std::error_code removeError;
        std::filesystem::remove(resolved, removeError);
        throw;
    }
    m_db = std::move(h);
}

// Harmless on a closed database. A transaction still open is rolled back, not committed.
void CDaoDatabase::Close()
{
    if (!m_db)
        return;
    DisposeHandle(*m_db);
    m_db.reset();
}

bool CDaoDatabase::IsOpen() const { return m_db != nullptr; }

bool CDaoDatabase::IsReadOnly() const { return m_db && m_db->readOnly; }

const std::string& CDaoDatabase::GetName() const
{
    static const std::string none;
    return m_db ? m_db->path : none;
}

// Prepares and runs one statement at a time, moving on to the tail that SQLite reports. If one
// fails, those before it have already run, and their effects stay unless a surrounding transaction
// is rolled back.
void CDaoDatabase::Execute(const std::string& sql)
{
    DbHandle& h = Checked(m_db);
    h.recordsAffected = 0;
    const char* p = sql.c_str();
    const char* end = p + sql.size();
    while (p < end) {
        CSqliteStatement st(h.db, p, int(end - p));
        const char* next = st.tail();
        if (st.get()) {
            // sqlite3_changes64 keeps its old value after a statement that changes no rows, such
            // as CREATE TABLE. Comparing totals keeps that count from being added twice: an UPDATE
            // of 3 rows followed by a CREATE TABLE gives 3.
            sqlite3_int64 before = sqlite3_total_changes64(h.db);
            while (st.Step()) {
            }
            if (sqlite3_total_changes64(h.db) != before)
                h.recordsAffected += int32_t(sqlite3_changes64(h.db));
        }
        if (!next || next <= p)
            break;
        p = next;
    }
    SyncTransaction(h);
}

int32_t CDaoDatabase::GetRecordsAffected() const { return m_db ? m_db->recordsAffected : 0; }

void CDaoDatabase::BeginTrans()
{
    DbHandle& h = Checked(m_db);
    SyncTransaction(h);
    // The outermost level is a real transaction and the inner ones are savepoints named by depth:
    // three calls in a row run BEGIN, SAVEPOINT sp1 and SAVEPOINT sp2.
    std::string sql = h.transDepth == 0 ? "BEGIN;" : "SAVEPOINT sp" + std::to_string(h.transDepth) + ";";
    CheckSqlite(h.db, sqlite3_exec(h.db, sql.c_str(), nullptr, nullptr, nullptr));
    ++h.transDepth;
}

void CDaoDatabase::CommitTrans()
{
    DbHandle& h = Checked(m_db);
    SyncTransaction(h);
    if (h.transDepth == 0)
        throw CDaoException("You tried to commit or rollback a transaction without first beginning a transaction.",
                            kDaoNoTransaction);
    std::string sql =
        h.transDepth == 1 ? "COMMIT;" : "RELEASE sp" + std::to_string(h.transDepth - 1) + ";";
    // The depth drops only after success, so a commit refused as busy leaves the transaction open
    // to be tried again.
    CheckSqlite(h.db, sqlite3_exec(h.db, sql.c_str(), nullptr, nullptr, nullptr));
    --h.transDepth;
}

void CDaoDatabase::Rollback()
{
    DbHandle& h = Checked(m_db);
    SyncTransaction(h);
    if (h.transDepth == 0)
        throw CDaoException("You tried to commit or rollback a transaction without first beginning a transaction.",
                            kDaoNoTransaction);
    std::string sp = "sp" + std::to_string(h.transDepth - 1);
    // ROLLBACK TO undoes the changes but keeps the savepoint, so RELEASE must follow to remove it.
    // At depth 3 this works on sp2.
    std::string sql = h.transDepth == 1 ? "ROLLBACK;" : "ROLLBACK TO " + sp + "; RELEASE " + sp + ";";
    int rc = sqlite3_exec(h.db, sql.c_str(), nullptr, nullptr, nullptr);
    // The level counts as ended even if the engine reports an error, which is thrown only after
    // the nesting has been brought up to date.
    --h.transDepth;
    SyncTransaction(h);
    CheckSqlite(h.db, rc);
}

bool CDaoDatabase::InTransaction() const
{
    if (!m_db)
        return false;
    SyncTransaction(*m_db);
    return m_db->transDepth > 0;
}

bool CDaoDatabase::TableExists(const std::string& table) const
{
    DbHandle& h = Checked(m_db);
    // "[Items]" is looked up as "Items", since the schema stores names without brackets.
    std::string name = table;
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']')
        name = name.substr(1, name.size() - 2);
    CSqliteStatement st(h.db,
                        "SELECT 1 FROM sqlite_master WHERE type IN ('table', 'view') AND name = ?1 COLLATE NOCASE;");
    sqlite3_bind_text(st.get(), 1, name.c_str(), int(name.size()), SQLITE_TRANSIENT);
    return st.Step();
}
