/*
 * Thin wrappers that turn plain numbers and strings into database values for a recordset's named
 * fields, plus the texts used for errors, connecting and file names. The id and int setters both
 * end in DAO_SetLongField, so the three store the same kind of value.
 */
#include "model/db/DaoHelpers.h"

#include "platform/sys/Text.h"

void DAO_SetLongField(int32_t value, const std::string& field, CDaoRecordset& rs)
{
    rs.SetFieldValue(field, CDaoValue::Long(value));
}

void DAO_SetIdField(int32_t value, const std::string& field, CDaoRecordset& rs)
{
    DAO_SetLongField(value, field, rs);
}

void DAO_SetIntField(int32_t value, const std::string& field, CDaoRecordset& rs)
{
    DAO_SetLongField(value, field, rs);
}

int32_t DAO_GetLongField(const std::string& field, const CDaoRecordset& rs)
{
    return rs.GetFieldValue(field).AsLong();
}

void DAO_GetStringField(std::string* out, const std::string& field, const CDaoRecordset& rs)
{
    if (!out)
        return;
    CDaoValue v = rs.GetFieldValue(field);
    *out = v.AsText();
}

void DAO_SetStringField(CDaoRecordset& rs, const std::string& field, const std::string& text)
{
    rs.SetFieldValue(field, CDaoValue::Text(text));
}

std::string DaoExceptionText(const CDaoException& e)
{
    std::string text = "DAO Exception\n";
    if (e.HasErrorInfo())
        return text + e.Description();
    // For a status code of 5 and an error number of 7 the lines read "SCODE: 5" and "DAO  : 7".
    return text + "SCODE: " + std::to_string(e.SCode()) + "\n" + "DAO  : " + std::to_string(e.DaoError());
}

std::string NewlineString() { return "\n"; }

std::string DaoConnectString(const std::string& password) { return ";PWD=" + password; }

std::string WithDatabaseExtension(const std::string& name)
{
    // "Save.MDB" is returned unchanged, while "Save" becomes "Save.mdb".
    return EndsWithNoCase(name, ".mdb") ? name : name + ".mdb";
}
