#pragma once
// The layer's own view of an open database: shared by the database and recordset code only.
#include "platform/db/Dao.h"
#include "platform/sys/Text.h"

#include <sqlite3.h>

#include <string>

struct DbHandle {
    sqlite3* db = nullptr;
    int lockFd = -1;          // our descriptor on the file, holding its flock
    uint64_t serial = 0;      // tells a recordset whether its database is still the same open
    std::string path;         // the resolved file name
    bool readOnly = false;
    int transDepth = 0;       // BeginTrans nesting
    int32_t recordsAffected = 0;
};

// Jet's numbers for the errors that the layer reports itself.
enum DaoErrorNumber : int32_t {
    kDaoNoCurrentRecord = 3021,
    kDaoFileNotFound = 3024,
    kDaoNotValidPassword = 3031,
    kDaoNoTransaction = 3034,
    kDaoFileInUse = 3045,
    kDaoInvalidOperation = 3219,
    kDaoDatabaseExists = 3204,
    kDaoUpdateWithoutEdit = 3020,
    kDaoReadOnly = 3027,
    kDaoRecordDeleted = 3167,
    kDaoNotSupported = 3251,
    kDaoItemNotFound = 3265,
    kDaoObjectInvalid = 3420,
};

// The error of the connection's last call, as a CDaoException (SQLite's message and code).
[[noreturn]] void ThrowSqliteError(sqlite3* db);
// Throws the engine's error when rc is not one of the two success codes given.
void CheckSqlite(sqlite3* db, int rc, int ok1 = SQLITE_OK, int ok2 = SQLITE_OK);

// A prepared statement, finalized when it goes.
class CSqliteStatement {
public:
    CSqliteStatement(sqlite3* db, const std::string& sql);
    // Prepares the first statement of [sql, sql + size); tail() is what remains.
    CSqliteStatement(sqlite3* db, const char* sql, int size);
    ~CSqliteStatement() { sqlite3_finalize(m_stmt); }
    CSqliteStatement(const CSqliteStatement&) = delete;
    CSqliteStatement& operator=(const CSqliteStatement&) = delete;

    sqlite3_stmt* get() const { return m_stmt; }
    const char* tail() const { return m_tail; }
    // One step; true when a row is ready, false when done; an error throws.
    bool Step();

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
    const char* m_tail = nullptr;
};

// An identifier quoted for SQLite whatever it holds.
std::string QuoteIdentifier(const std::string& name);
