#pragma once
// Reading and writing the fields of a recordset's current row by name, and the text that a
// database error becomes in the game's error strings.
#include "platform/db/Dao.h"

#include <cstdint>
#include <string>

// Puts a 32-bit whole number into the named field of the row being added or edited.
void DAO_SetLongField(int32_t value, const std::string& field, CDaoRecordset& rs);
// The same for id fields and for other whole numbers.
void DAO_SetIdField(int32_t value, const std::string& field, CDaoRecordset& rs);
void DAO_SetIntField(int32_t value, const std::string& field, CDaoRecordset& rs);
// The 32-bit whole number of the named field of the current row.
int32_t DAO_GetLongField(const std::string& field, const CDaoRecordset& rs);
// When out is given it becomes the field's text, or "" when the field holds no text.
void DAO_GetStringField(std::string* out, const std::string& field, const CDaoRecordset& rs);
void DAO_SetStringField(CDaoRecordset& rs, const std::string& field, const std::string& text);

// "DAO Exception\n" and the description, or the status code and error number when the
// exception carries no error information.
std::string DaoExceptionText(const CDaoException& e);
std::string NewlineString();
// The connect string of a database with the given password.
std::string DaoConnectString(const std::string& password);

// The name of a database file: the name as given when it ends in ".mdb" (any case), else the
// name with ".mdb" added.
std::string WithDatabaseExtension(const std::string& name);
