/*
 * Reads the rows of a table or query into memory, moves a position over them, and writes single
 * rows back by their row id. Open parses the source to see whether one table supplies the rows; if
 * so it also selects _rowid_, and only then can the recordset be changed. AddNew or Edit starts a
 * buffer, SetFieldValue fills it, and Update turns the filled entries into an INSERT or UPDATE and
 * reads the stored row again. Calls on an open recordset first check that the database is still
 * the same open.
 */
#include "platform/db/Dao.h"

#include "platform/db/DaoHandle.h"

#include <cctype>
#include <optional>

namespace {

using Kind = CDaoValue::Kind;

// The value kind of a declared column type; nullopt when the declaration names none of the
// known types (an expression column), and the stored value decides.
std::optional<Kind> KindOfDeclType(const char* decl)
{
    // SQLite gives no declared type for an expression column such as COUNT(*).
    if (!decl)
        return std::nullopt;
    std::string word;
    // Only the first word counts, without its length: "varchar(50)" becomes "VARCHAR".
    for (const char* p = decl; *p && *p != '(' && *p != ' '; ++p)
        word += char(std::toupper(static_cast<unsigned char>(*p)));
    static const struct {
        const char* name;
        Kind kind;
    } kinds[] = {
        {"LONG", Kind::Long},        {"INTEGER", Kind::Long},     {"INT", Kind::Long},
        {"COUNTER", Kind::Long},     {"AUTOINCREMENT", Kind::Long}, {"SHORT", Kind::Short},
        {"SMALLINT", Kind::Short},   {"BYTE", Kind::Short},       {"TINYINT", Kind::Short},
        {"YESNO", Kind::Bool},       {"BIT", Kind::Bool},         {"BOOLEAN", Kind::Bool},
        {"LOGICAL", Kind::Bool},     {"TEXT", Kind::Text},        {"VARCHAR", Kind::Text},
        {"CHAR", Kind::Text},        {"MEMO", Kind::Text},        {"STRING", Kind::Text},
        {"DOUBLE", Kind::Double},    {"REAL", Kind::Double},      {"FLOAT", Kind::Double},
        {"SINGLE", Kind::Double},    {"CURRENCY", Kind::Double},  {"BLOB", Kind::Binary},
        {"LONGBINARY", Kind::Binary}, {"BINARY", Kind::Binary},   {"VARBINARY", Kind::Binary},
        {"IMAGE", Kind::Binary},     {"OLEOBJECT", Kind::Binary},
    };
    for (const auto& k : kinds)
        if (word == k.name)
            return k.kind;
    return std::nullopt;
}

// Converts by the column's declared kind, not by how SQLite stored the value, so a field keeps one
// kind from row to row, apart from NULLs. Without a declared kind each value's own storage
// decides.
CDaoValue ReadColumn(sqlite3_stmt* stmt, int col, std::optional<Kind> kind)
{
    // Asked for before any value is fetched, because SQLite leaves the type undefined once a fetch
    // has converted the value.
    int stored = sqlite3_column_type(stmt, col);
    if (stored == SQLITE_NULL)
        return CDaoValue();
    if (!kind) {
        switch (stored) {
        case SQLITE_INTEGER: kind = Kind::Long; break;
        case SQLITE_FLOAT: kind = Kind::Double; break;
        case SQLITE_BLOB: kind = Kind::Binary; break;
        default: kind = Kind::Text; break;
        }
    }
    switch (*kind) {
    case Kind::Long:
        // SQLite can hold a fraction in a LONG column. Going through CDaoValue rounds and limits
        // it, so 2.5 reads as 2 and 3.5 as 4, where a direct integer read would cut the fraction
        // off.
        if (stored == SQLITE_FLOAT)
            return CDaoValue::Long(CDaoValue::Double(sqlite3_column_double(stmt, col)).AsLong());
        return CDaoValue::Long(int32_t(sqlite3_column_int64(stmt, col)));
    case Kind::Short:
        return CDaoValue::Short(int16_t(sqlite3_column_int64(stmt, col)));
    case Kind::Bool:
        // Read as a double so that a stored 0.5 still counts as true; an integer read would make
        // it 0.
        return CDaoValue::Bool(sqlite3_column_double(stmt, col) != 0);
    case Kind::Double:
        return CDaoValue::Double(sqlite3_column_double(stmt, col));
    case Kind::Binary: {
        const uint8_t* p = static_cast<const uint8_t*>(sqlite3_column_blob(stmt, col));
        int n = sqlite3_column_bytes(stmt, col);
        return CDaoValue::Binary(p && n > 0 ? std::vector<uint8_t>(p, p + n) : std::vector<uint8_t>());
    }
    default: {
        // The text is fetched before its length, as fetching may convert a number to text and so
        // set the length. Passing the length keeps zero bytes within the text.
        const char* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
        int n = sqlite3_column_bytes(stmt, col);
        return CDaoValue::Text(p ? std::string(p, size_t(n)) : std::string());
    }
    }
}

// Binds a value for a column of the given kind: Yes/No columns always store -1 or 0.
void BindValue(sqlite3_stmt* stmt, int index, const CDaoValue& v, std::optional<Kind> column)
{
    if (v.IsNull()) {
        sqlite3_bind_null(stmt, index);
        return;
    }
    // The column decides here, not the value: a Long 1 or a text "3" written to a Yes/No column is
    // stored as -1. For other columns the value's own kind picks the binding.
    if (column == Kind::Bool) {
        sqlite3_bind_int(stmt, index, v.AsBool() ? -1 : 0);
        return;
    }
    switch (v.kind()) {
    case Kind::Long:
    case Kind::Short:
    case Kind::Bool:
        sqlite3_bind_int64(stmt, index, v.AsLong());
        break;
    case Kind::Double:
        sqlite3_bind_double(stmt, index, v.AsDouble());
        break;
    case Kind::Binary:
        // An empty vector has no data pointer, which SQLite would take for a NULL.
        if (v.AsBinary().empty())
            sqlite3_bind_zeroblob(stmt, index, 0);
        else
            sqlite3_bind_blob(stmt, index, v.AsBinary().data(), int(v.AsBinary().size()), SQLITE_TRANSIENT);
        break;
    default:
        // data() of an empty string is not null, so an empty text is stored as empty text and not
        // as NULL. SQLITE_TRANSIENT has SQLite copy the bytes at once.
        sqlite3_bind_text(stmt, index, v.AsText().data(), int(v.AsText().size()), SQLITE_TRANSIENT);
        break;
    }
}

// The cast matters for bytes above 127, for which isalnum is undefined when char is signed.
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

size_t SkipBlanks(const std::string& s, size_t i)
{
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
        ++i;
    return i;
}

// Matches a keyword (any case) at i followed by a non-identifier character; moves past it.
bool Keyword(const std::string& s, size_t& i, const char* word)
{
    // Expects i to be no greater than the size, since the subtraction is unsigned. On failure i is
    // left alone. "SELECT*" matches, as '*' cannot belong to a name, but "SELECTED" does not.
    size_t n = std::char_traits<char>::length(word);
    if (s.size() - i < n || !EqualNoCase(s.substr(i, n), word))
        return false;
    if (i + n < s.size() && IsIdentChar(s[i + n]))
        return false;
    i += n;
    return true;
}

// Reads a table name at i: [name], "name", `name` or a bare word.
bool TableName(const std::string& s, size_t& i, std::string& name)
{
    if (i >= s.size())
        return false;
    char open = s[i];
    char close = open == '[' ? ']' : open == '"' ? '"' : open == '`' ? '`' : 0;
    if (close) {
        // An unclosed or empty quoted name is refused and leaves i where it was.
        size_t end = s.find(close, i + 1);
        if (end == std::string::npos || end == i + 1)
            return false;
        name = s.substr(i + 1, end - i - 1);
        i = end + 1;
        return true;
    }
    size_t start = i;
    while (i < s.size() && IsIdentChar(s[i]))
        ++i;
    name = s.substr(start, i - start);
    return !name.empty();
}

// An empty table means that the rows can be read but not changed.
struct SourceShape {
    bool isQuery = false;
    std::string table;    // the one table the rows come from, when known
    std::string afterStar;  // for "SELECT * FROM ...": the text after the star
};

// Recognises just enough SQL to find a single source table. "SELECT * FROM [Items] WHERE N = 1"
// gives the table Items and an afterStar of " FROM [Items] WHERE N = 1", behind which Open can
// place its own column list. A column list in place of the star, or a query starting with WITH,
// leaves the table empty.
SourceShape ParseSource(const std::string& source)
{
    SourceShape shape;
    size_t i = SkipBlanks(source, 0);
    // Tested on a copy, so that i still points at the first word when SELECT is matched again
    // below.
    size_t probe = i;
    if (!Keyword(source, probe, "SELECT") && !Keyword(source, probe, "WITH")) {
        // A table name, bracketed or not.
        std::string name = source.substr(i);
        while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back())))
            name.pop_back();
        if (name.size() >= 2 && name.front() == '[' && name.back() == ']')
            name = name.substr(1, name.size() - 2);
        shape.table = name;
        return shape;
    }
    shape.isQuery = true;
    if (!Keyword(source, i, "SELECT"))
        return shape;
    i = SkipBlanks(source, i);
    if (i >= source.size() || source[i] != '*')
        return shape;
    size_t star = i + 1;
    i = SkipBlanks(source, star);
    if (!Keyword(source, i, "FROM"))
        return shape;
    i = SkipBlanks(source, i);
    std::string name;
    if (!TableName(source, i, name))
        return shape;
    size_t next = SkipBlanks(source, i);
    // A comma brings in a second table, a dot makes the name a schema prefix, and a parenthesis
    // makes it a function call; in none of these is the name the one source table.
    if (next < source.size() && (source[next] == ',' || source[next] == '.' || source[next] == '('))
        return shape;
    shape.table = name;
    shape.afterStar = source.substr(star);
    return shape;
}

}  // namespace

// The rows, the position and the pending edit. Entries of fields, of each row's values and of the
// edit buffer correspond by index. Deleted rows stay in the vector, only marked, so that positions
// do not shift under the caller.
struct CDaoRecordset::Impl {
    struct Field {
        std::string name;
        std::optional<Kind> kind;
    };
    struct Row {
        int64_t rowid = 0;
        std::vector<CDaoValue> values;
        bool deleted = false;
    };
    enum class Mode { None, Adding, Editing };

    CDaoDatabase* db = nullptr;
    // Copied from the handle on opening and compared on later calls.
    uint64_t serial = 0;
    bool open = false;
    bool forwardOnly = false;
    bool updatable = false;
    bool moved = false;  // a forward-only recordset has left its first row
    std::string table;
    std::vector<Field> fields;
    std::vector<Row> rows;
    // Runs from -1 (before the first row) to Count() (past the last).
    long pos = 0;
    Mode mode = Mode::None;
    // An entry without a value means the field was not set; an entry holding a Null value means it
    // was set to NULL. Update writes only the entries that were set.
    std::vector<std::optional<CDaoValue>> buffer;

    // Throws when the database has been closed, or closed and opened again, since this recordset
    // was opened. Only a plain pointer to the database object is kept, so that object must outlive
    // the recordset.
    DbHandle& Handle() const
    {
        DbHandle* h = db ? db->handle() : nullptr;
        if (!open || !h || h->serial != serial)
            throw CDaoException("Object invalid or no longer set.", kDaoObjectInvalid);
        return *h;
    }
    void CheckOpen() const { Handle(); }
    long Count() const { return long(rows.size()); }
    bool OnRow() const { return pos >= 0 && pos < Count(); }
    // The checked way to the current row: throws off either end and on a row that was deleted.
    const Row& Current() const
    {
        if (!OnRow())
            throw CDaoException("No current record.", kDaoNoCurrentRecord);
        if (rows[size_t(pos)].deleted)
            throw CDaoException("Record is deleted.", kDaoRecordDeleted);
        return rows[size_t(pos)];
    }
    int FieldIndex(const std::string& name) const
    {
        for (size_t i = 0; i < fields.size(); ++i)
            if (EqualNoCase(fields[i].name, name))
                return int(i);
        throw CDaoException("Item not found in this collection.", kDaoItemNotFound);
    }
    void CheckUpdatable() const
    {
        if (!updatable)
            throw CDaoException("Cannot update. Database or object is read-only.", kDaoReadOnly);
    }
    // Needs fields to be filled already, as they give the number and kinds of the values. A
    // leading row id shifts the columns by one, so field 0 is then read from column 1.
    Row ReadRow(sqlite3_stmt* st, bool withRowid) const
    {
        Row row;
        int first = withRowid ? 1 : 0;
        if (withRowid)
            row.rowid = sqlite3_column_int64(st, 0);
        row.values.reserve(fields.size());
        for (size_t i = 0; i < fields.size(); ++i)
            row.values.push_back(ReadColumn(st, int(i) + first, fields[i].kind));
        return row;
    }
    // The stored row again, after an insert or an update changed it.
    Row Reload(DbHandle& h, int64_t rowid) const
    {
        // The same column order as a changeable recordset is opened with, row id and then the
        // star, so the values line up with fields.
        CSqliteStatement st(h.db, "SELECT _rowid_, * FROM " + QuoteIdentifier(table) + " WHERE _rowid_ = ?1;");
        sqlite3_bind_int64(st.get(), 1, rowid);
        if (!st.Step())
            throw CDaoException("Record is deleted.", kDaoRecordDeleted);
        return ReadRow(st.get(), true);
    }
    // Leaves the buffer as it is: it is read only while a mode is set, and AddNew and Edit refill
    // it.
    void Leave() { mode = Mode::None; }
    // Stops at a live row or at Count().
    void SkipDeletedForward()
    {
        while (pos < Count() && rows[size_t(pos)].deleted)
            ++pos;
    }
    // Stops at a live row or at -1.
    void SkipDeletedBackward()
    {
        while (pos >= 0 && rows[size_t(pos)].deleted)
            --pos;
    }
};

CDaoRecordset::CDaoRecordset(CDaoDatabase* db) : m_impl(std::make_unique<Impl>()) { m_impl->db = db; }

CDaoRecordset::~CDaoRecordset() = default;

void CDaoRecordset::Open(int type, const std::string& source, int options)
{
    Impl& r = *m_impl;
    if (r.open)
        throw CDaoException("Invalid operation.", kDaoInvalidOperation);
    DbHandle* h = r.db ? r.db->handle() : nullptr;
    if (!h)
        throw CDaoException("Object invalid or no longer set.", kDaoObjectInvalid);

    SourceShape shape = ParseSource(source);
    // Conditions for trying the row id query. Table and dynaset recordsets are treated alike; a
    // snapshot, the read-only option, a read-only database or an unknown source table rules
    // changes out.
    bool wantUpdates = type != dbOpenSnapshot && !(options & dbReadOnly) && !h->readOnly && !shape.table.empty();
    std::string plainSql = shape.isQuery ? source : "SELECT * FROM " + QuoteIdentifier(shape.table) + ";";

    std::unique_ptr<CSqliteStatement> st;
    bool withRowid = false;
    if (wantUpdates) {
        // "SELECT * FROM Items" becomes "SELECT _rowid_, * FROM Items", with any WHERE or ORDER BY
        // kept, since the text after the star is reused as it stands.
        std::string sql = shape.isQuery ? "SELECT _rowid_, *" + shape.afterStar
                                        : "SELECT _rowid_, * FROM " + QuoteIdentifier(shape.table) + ";";
        try {
            st = std::make_unique<CSqliteStatement>(h->db, sql);
            withRowid = true;
        } catch (const CDaoException&) {
            // A view, a join or a table without row ids: its rows can be read, not changed.
        }
    }
    // Either changes were not wanted or the row id query could not be prepared. An error in the
    // source itself shows up again here and reaches the caller.
    if (!st)
        st = std::make_unique<CSqliteStatement>(h->db, plainSql);
    if (!st->get())
        throw CDaoException("Invalid SQL statement; expected 'DELETE', 'INSERT', 'PROCEDURE', 'SELECT', or 'UPDATE'.",
                            3129);

    std::vector<Impl::Field> fields;
    int columns = sqlite3_column_count(st->get());
    // Skips the added row id, so callers never see it as a field.
    for (int c = withRowid ? 1 : 0; c < columns; ++c) {
        const char* name = sqlite3_column_name(st->get(), c);
        fields.push_back({name ? name : "", KindOfDeclType(sqlite3_column_decltype(st->get(), c))});
    }
    // Must come before the loop, because ReadRow works from r.fields.
    r.fields = std::move(fields);
    r.rows.clear();
    while (st->Step())
        r.rows.push_back(r.ReadRow(st->get(), withRowid));

    r.serial = h->serial;
    // Set only after the rows are read, so a failure while stepping leaves the recordset closed.
    r.open = true;
    // Limits movement only; the rows are all in memory even then.
    r.forwardOnly = (options & dbForwardOnly) != 0;
    r.updatable = withRowid;
    r.table = withRowid ? shape.table : std::string();
    r.pos = 0;
    r.moved = false;
    r.mode = Impl::Mode::None;
}

// Needs no live database, so it works after the database has been closed, and may be called more
// than once.
void CDaoRecordset::Close()
{
    Impl& r = *m_impl;
    r.open = false;
    r.rows.clear();
    r.fields.clear();
    r.buffer.clear();
    r.mode = Impl::Mode::None;
    r.updatable = false;
}

bool CDaoRecordset::IsOpen() const { return m_impl->open; }

bool CDaoRecordset::CanUpdate() const { return m_impl->open && m_impl->updatable; }

bool CDaoRecordset::IsEOF() const
{
    m_impl->CheckOpen();
    return m_impl->pos >= m_impl->Count();
}

bool CDaoRecordset::IsBOF() const
{
    m_impl->CheckOpen();
    // With no rows at all, both IsBOF and IsEOF are true. Rows deleted since opening still count
    // as rows in this test.
    return m_impl->pos < 0 || m_impl->rows.empty();
}

void CDaoRecordset::MoveNext()
{
    Impl& r = *m_impl;
    r.CheckOpen();
    // Stepping off the last row is allowed and reaches the end; a further step throws. From before
    // the first row a step leads to the first live row.
    if (r.pos >= r.Count())
        throw CDaoException("No current record.", kDaoNoCurrentRecord);
    // Any move drops an edit that was begun but not updated, without an error.
    r.Leave();
    ++r.pos;
    // With row 1 of rows 0 to 2 deleted, a step from row 0 lands on row 2.
    r.SkipDeletedForward();
    r.moved = true;
}

void CDaoRecordset::MovePrev()
{
    Impl& r = *m_impl;
    r.CheckOpen();
    if (r.forwardOnly)
        throw CDaoException("Operation is not supported for this type of object.", kDaoNotSupported);
    // Mirrors MoveNext: allowed from past the end, where it leads to the last live row, and
    // refused once before the first.
    if (r.pos < 0)
        throw CDaoException("No current record.", kDaoNoCurrentRecord);
    r.Leave();
    --r.pos;
    r.SkipDeletedBackward();
}

void CDaoRecordset::MoveFirst()
{
    Impl& r = *m_impl;
    r.CheckOpen();
    // A forward-only recordset may still ask for its first row until it has moved once.
    if (r.forwardOnly && r.moved)
        throw CDaoException("Operation is not supported for this type of object.", kDaoNotSupported);
    // Counts live rows, so a recordset whose rows have all been deleted throws and keeps its
    // position. Otherwise the skip below is sure to stop on a row.
    if (GetRecordCount() == 0)
        throw CDaoException("No current record.", kDaoNoCurrentRecord);
    r.Leave();
    r.pos = 0;
    r.SkipDeletedForward();
}

void CDaoRecordset::MoveLast()
{
    Impl& r = *m_impl;
    r.CheckOpen();
    if (GetRecordCount() == 0)
        throw CDaoException("No current record.", kDaoNoCurrentRecord);
    r.Leave();
    // The last entry may be a deleted row, so the search goes backward from it to the last live
    // one.
    r.pos = r.Count() - 1;
    r.SkipDeletedBackward();
    r.moved = true;
}

// Walks the rows on each call because deleted ones remain in the vector; after deleting 1 row of 5
// it gives 4.
int32_t CDaoRecordset::GetRecordCount() const
{
    m_impl->CheckOpen();
    int32_t n = 0;
    for (const auto& row : m_impl->rows)
        n += row.deleted ? 0 : 1;
    return n;
}

int CDaoRecordset::GetFieldCount() const
{
    m_impl->CheckOpen();
    return int(m_impl->fields.size());
}

std::string CDaoRecordset::GetFieldName(int index) const
{
    m_impl->CheckOpen();
    if (index < 0 || size_t(index) >= m_impl->fields.size())
        throw CDaoException("Item not found in this collection.", kDaoItemNotFound);
    return m_impl->fields[size_t(index)].name;
}

bool CDaoRecordset::HasField(const std::string& name) const
{
    m_impl->CheckOpen();
    for (const auto& f : m_impl->fields)
        if (EqualNoCase(f.name, name))
            return true;
    return false;
}

CDaoValue CDaoRecordset::GetFieldValue(const std::string& name) const
{
    const Impl& r = *m_impl;
    r.CheckOpen();
    int index = r.FieldIndex(name);
    // During an edit the values set so far are seen before Update writes them.
    if (r.mode != Impl::Mode::None && r.buffer[size_t(index)])
        return *r.buffer[size_t(index)];
    // A new row has nothing stored yet, so unset fields read as Null, whatever default the table
    // may give them. While editing, unset fields fall through to the stored row.
    if (r.mode == Impl::Mode::Adding)
        return CDaoValue();
    return r.Current().values[size_t(index)];
}

void CDaoRecordset::SetFieldValue(const std::string& name, const CDaoValue& value)
{
    Impl& r = *m_impl;
    r.CheckOpen();
    int index = r.FieldIndex(name);
    if (r.mode == Impl::Mode::None)
        throw CDaoException("Update or CancelUpdate without AddNew or Edit.", kDaoUpdateWithoutEdit);
    // Replaces a value set earlier in the same edit. Nothing is converted here: the Yes/No rule is
    // applied when Update binds the value, and the reread row shows it in the column's own kind.
    r.buffer[size_t(index)] = value;
}

void CDaoRecordset::SetFieldValueNull(const std::string& name) { SetFieldValue(name, CDaoValue()); }

// Leaves the position alone, so adding works on an empty recordset or past the end. A pending edit
// is discarded.
void CDaoRecordset::AddNew()
{
    Impl& r = *m_impl;
    r.CheckOpen();
    r.CheckUpdatable();
    r.buffer.assign(r.fields.size(), std::nullopt);
    r.mode = Impl::Mode::Adding;
}

void CDaoRecordset::Edit()
{
    Impl& r = *m_impl;
    r.CheckOpen();
    r.CheckUpdatable();
    // Called only for its checks: throws when there is no current row or it is deleted, before a
    // pending edit is touched.
    r.Current();
    r.buffer.assign(r.fields.size(), std::nullopt);
    r.mode = Impl::Mode::Editing;
}

void CDaoRecordset::Update()
{
    Impl& r = *m_impl;
    DbHandle& h = r.Handle();
    if (r.mode == Impl::Mode::None)
        throw CDaoException("Update or CancelUpdate without AddNew or Edit.", kDaoUpdateWithoutEdit);

    // Field indexes of the set entries, in field order. Parameter k + 1 belongs to changed[k]
    // throughout, in the SQL text and in the binding alike.
    std::vector<size_t> changed;
    for (size_t i = 0; i < r.buffer.size(); ++i)
        if (r.buffer[i])
            changed.push_back(i);

    if (r.mode == Impl::Mode::Adding) {
        std::string sql = "INSERT INTO " + QuoteIdentifier(r.table);
        if (changed.empty()) {
            // SQL allows no empty column list, so a row with nothing set needs this form.
            sql += " DEFAULT VALUES;";
        } else {
            std::string names, marks;
            // With fields A and C set out of A, B and C, this builds ("A", "C") VALUES (?1, ?2); B
            // gets the table's default.
            for (size_t k = 0; k < changed.size(); ++k) {
                names += (k ? ", " : "") + QuoteIdentifier(r.fields[changed[k]].name);
                marks += (k ? ", ?" : "?") + std::to_string(k + 1);
            }
            sql += " (" + names + ") VALUES (" + marks + ");";
        }
        CSqliteStatement st(h.db, sql);
        for (size_t k = 0; k < changed.size(); ++k)
            BindValue(st.get(), int(k + 1), *r.buffer[changed[k]], r.fields[changed[k]].kind);
        st.Step();
        // Must follow the INSERT directly, before another one on this connection changes the last
        // row id. Reading the row back picks up defaults and values the engine filled in.
        Impl::Row added = r.Reload(h, sqlite3_last_insert_rowid(h.db));
        // New rows join the end; a position past the end stays past the end.
        bool atEnd = r.pos >= r.Count();
        r.rows.push_back(std::move(added));
        if (atEnd)
            r.pos = r.Count();
    } else {
        // Taken from the row at the present position, which is still the row Edit began on because
        // each move ends the edit.
        int64_t rowid = r.Current().rowid;
        if (!changed.empty()) {
            std::string sql = "UPDATE " + QuoteIdentifier(r.table) + " SET ";
            for (size_t k = 0; k < changed.size(); ++k)
                sql += (k ? ", " : "") + QuoteIdentifier(r.fields[changed[k]].name) + " = ?" + std::to_string(k + 1);
            // The row id takes the parameter after the values: with 2 fields set it is ?3.
            sql += " WHERE _rowid_ = ?" + std::to_string(changed.size() + 1) + ";";
            CSqliteStatement st(h.db, sql);
            for (size_t k = 0; k < changed.size(); ++k)
                BindValue(st.get(), int(k + 1), *r.buffer[changed[k]], r.fields[changed[k]].kind);
            sqlite3_bind_int64(st.get(), int(changed.size() + 1), rowid);
            st.Step();
            // The row has gone from the table since it was read, so nothing matched its id.
            if (sqlite3_changes(h.db) == 0)
                throw CDaoException("Record is deleted.", kDaoRecordDeleted);
        }
        // Done even when no field was set, so an empty edit still refreshes the row from the
        // table.
        r.rows[size_t(r.pos)] = r.Reload(h, rowid);
    }
    // Reached only on success. After an error the mode and the buffer remain, so the caller can
    // correct a value and call Update again, or call CancelUpdate.
    r.Leave();
    r.buffer.clear();
}

void CDaoRecordset::CancelUpdate()
{
    Impl& r = *m_impl;
    r.CheckOpen();
    if (r.mode == Impl::Mode::None)
        throw CDaoException("Update or CancelUpdate without AddNew or Edit.", kDaoUpdateWithoutEdit);
    r.Leave();
    r.buffer.clear();
}

void CDaoRecordset::Delete()
{
    Impl& r = *m_impl;
    DbHandle& h = r.Handle();
    r.CheckUpdatable();
    const Impl::Row& row = r.Current();
    CSqliteStatement st(h.db, "DELETE FROM " + QuoteIdentifier(r.table) + " WHERE _rowid_ = ?1;");
    sqlite3_bind_int64(st.get(), 1, row.rowid);
    st.Step();
    r.Leave();
    // Marked only after the statement has run, so a refused delete leaves the row usable. The
    // position stays here: reading a field then throws until a move leaves the row.
    r.rows[size_t(r.pos)].deleted = true;
}
