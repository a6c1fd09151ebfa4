#pragma once
// The game's databases, reached as through DAO, stored as SQLite files. Tables and query texts
// with [Bracketed Names] run as they stand. Fields are found by name without regard to case.
// Yes/No fields store true as -1 and read any non-zero value as true.
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// A database error. It carries error information (a description) when the engine gave one;
// otherwise only a status code and an error number.
class CDaoException : public std::exception {
public:
    CDaoException(std::string description, int32_t daoError, int32_t scode = 0x80004005);
    // An error without error information.
    static CDaoException NoInfo(int32_t scode, int32_t daoError);

    bool HasErrorInfo() const { return m_hasErrorInfo; }
    const std::string& Description() const { return m_description; }
    int32_t SCode() const { return m_scode; }
    int32_t DaoError() const { return m_daoError; }
    const char* what() const noexcept override { return m_description.c_str(); }

private:
    bool m_hasErrorInfo = true;
    std::string m_description;
    int32_t m_scode = 0;
    int32_t m_daoError = 0;
};

// A field value. The kind follows the column's declared type: LONG/INTEGER -> Long,
// SHORT/SMALLINT -> Short, YESNO/BIT/BOOLEAN -> Bool, TEXT/VARCHAR/CHAR/MEMO -> Text,
// DOUBLE/REAL/FLOAT/SINGLE -> Double, BLOB/LONGBINARY/BINARY -> Binary; a SQL NULL is Null.
class CDaoValue {
public:
    enum class Kind { Null, Long, Short, Bool, Double, Text, Binary };

    CDaoValue() = default;
    static CDaoValue Long(int32_t v);
    static CDaoValue Short(int16_t v);
    static CDaoValue Bool(bool v);
    static CDaoValue Double(double v);
    static CDaoValue Text(std::string v);
    static CDaoValue Binary(std::vector<uint8_t> v);

    Kind kind() const { return m_kind; }
    bool IsNull() const { return m_kind == Kind::Null; }
    bool IsText() const { return m_kind == Kind::Text; }
    // Numeric conversions: Long, Short, Bool (-1/0) and Double convert; Null gives 0; a text
    // that holds a number converts, any other text gives 0.
    int32_t AsLong() const;
    double AsDouble() const;
    bool AsBool() const;  // non-zero is true
    // The text of a Text value; "" for every other kind (Null included).
    const std::string& AsText() const;
    const std::vector<uint8_t>& AsBinary() const;  // empty unless Binary

private:
    Kind m_kind = Kind::Null;
    int64_t m_int = 0;
    double m_double = 0;
    std::string m_text;
    std::vector<uint8_t> m_binary;
};

struct DbHandle;  // the SQLite connection and its file lock

class CDaoDatabase {
public:
    CDaoDatabase();
    ~CDaoDatabase();
    CDaoDatabase(const CDaoDatabase&) = delete;
    CDaoDatabase& operator=(const CDaoDatabase&) = delete;

    // Opens an existing database. Exclusive opens are refused while another open (exclusive or
    // not) holds the file, and shared opens are refused while an exclusive open holds it. The
    // connect string is ";PWD=" and the password; a database that carries a password refuses a
    // wrong one. The path may use the game's backslashes and any letter case.
    void Open(const std::string& path, bool exclusive = false, bool readOnly = false,
              const std::string& connect = "");
    // Creates a new, empty database and leaves it open, shared and read-write (fails when the
    // file exists). A non-empty password in the connect string is kept as a salted hash.
    void Create(const std::string& path, const std::string& connect = "");
    void Close();
    bool IsOpen() const;
    bool IsReadOnly() const;
    const std::string& GetName() const;  // the file's path

    // Runs a query text that returns no rows (one or more statements).
    void Execute(const std::string& sql);
    // The number of rows the last Execute changed.
    int32_t GetRecordsAffected() const;

    void BeginTrans();
    void CommitTrans();
    void Rollback();
    bool InTransaction() const;

    bool TableExists(const std::string& table) const;

    DbHandle* handle() const { return m_db.get(); }

private:
    std::unique_ptr<DbHandle> m_db;
};

// How a recordset sees its rows. Every kind reads the rows of its query when opened; dynaset
// and table recordsets over one table (a table name, or "SELECT * FROM [T] ...") can add, edit
// and delete rows of that table.
enum DaoRecordsetType { dbOpenTable = 1, dbOpenDynaset = 2, dbOpenSnapshot = 4 };
enum DaoRecordsetOptions { dbReadOnly = 4, dbForwardOnly = 256, dbAppendOnly = 8 };

class CDaoRecordset {
public:
    explicit CDaoRecordset(CDaoDatabase* db);
    ~CDaoRecordset();
    CDaoRecordset(const CDaoRecordset&) = delete;
    CDaoRecordset& operator=(const CDaoRecordset&) = delete;

    // The source is a table name or a query text.
    void Open(int type, const std::string& source, int options = 0);
    void Close();
    bool IsOpen() const;
    bool CanUpdate() const;

    bool IsEOF() const;
    bool IsBOF() const;
    void MoveNext();
    void MovePrev();
    void MoveFirst();
    void MoveLast();
    // The number of rows (all rows are known once opened).
    int32_t GetRecordCount() const;

    int GetFieldCount() const;
    std::string GetFieldName(int index) const;
    bool HasField(const std::string& name) const;
    // The named field of the current row; a name the row lacks, or no current row, throws
    // CDaoException ("Item not found in this collection." / "No current record.").
    CDaoValue GetFieldValue(const std::string& name) const;
    // Sets a field of the row being added or edited (after AddNew or Edit).
    void SetFieldValue(const std::string& name, const CDaoValue& value);
    void SetFieldValueNull(const std::string& name);

    void AddNew();
    void Edit();
    void Update();        // writes the row begun by AddNew or Edit
    void CancelUpdate();
    void Delete();        // deletes the current row; the position stays on the deleted row

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
