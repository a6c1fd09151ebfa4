/*
 * Keeps the list of a game's users and moves it between three forms: records in memory, rows of
 * the user table, and a byte archive. Names and passwords sit in fixed blocks that are filled and
 * read through WriteFixedText and ReadFixedText. The setters by name go through find_by_name, so
 * they ignore case as add_user does. Both load and read_archive build a separate list first and
 * splice it in at the end, which keeps a failed read from leaving half its users behind.
 */
#include "model/db/UserArray.h"

#include "model/db/DaoHelpers.h"
#include "model/db/DbPasswords.h"
#include "platform/db/Dao.h"
#include "platform/sys/Error.h"
#include "platform/sys/Text.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

const char kUserQuery[] = "SELECT * From [User List];";

// Writes the lowest byte first whatever the machine's byte order: 0x01020304 goes out as 04 03 02
// 01. GetLong is its inverse.
void PutLong(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

uint32_t GetLong(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

std::string ReadFixedText(const char* block, size_t blockSize)
{
    // The search stops at blockSize, so a block without a NUL yields all its characters instead of
    // reading on into the next field.
    const void* nul = std::memchr(block, 0, blockSize);
    size_t n = nul ? size_t(static_cast<const char*>(nul) - block) : blockSize;
    return std::string(block, n);
}

void WriteFixedText(char* block, size_t blockSize, const std::string& text)
{
    // Zeroing the whole block first supplies the terminating NUL and clears the remains of a
    // longer earlier text.
    std::memset(block, 0, blockSize);
    // An empty block is skipped because blockSize - 1 would wrap round to a huge length.
    if (blockSize > 0)
        std::memcpy(block, text.data(), std::min(text.size(), blockSize - 1));
}

std::string UserInfo::userName() const { return ReadFixedText(m_userName, sizeof m_userName); }
std::string UserInfo::password() const { return ReadFixedText(m_password, sizeof m_password); }
void UserInfo::setUserName(const std::string& name) { WriteFixedText(m_userName, sizeof m_userName, name); }
void UserInfo::setPassword(const std::string& password)
{
    WriteFixedText(m_password, sizeof m_password, password);
}

UserInfo UserInfoWithoutPassword(const UserInfo& user)
{
    UserInfo copy = user;
    // The whole block is cleared, not just its first byte, because the record travels as raw
    // bytes.
    std::memset(copy.m_password, 0, sizeof copy.m_password);
    return copy;
}

UserInfo* CUserArray::get_at(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    // A list has no random access, so this walks from the front and costs time in proportion to
    // the index.
    auto it = m_users.begin();
    std::advance(it, index);
    return &*it;
}

// The cast is harmless because the other overload only walks the list and changes nothing.
const UserInfo* CUserArray::get_at(int index) const { return const_cast<CUserArray*>(this)->get_at(index); }

bool CUserArray::add_user(const std::string& name, const std::string& password, int32_t color)
{
    // The sizes are compared with >= to leave a byte for the NUL: 31 characters fit a name, 32
    // throw. Without this check WriteFixedText would cut the text silently.
    if (name.size() >= sizeof(UserInfo::m_userName) || password.size() >= sizeof(UserInfo::m_password) ||
        color < 0 || color > 5)
        throw CStringError("CUserArray::add_user");
    if (find_by_name(name))
        return false;
    UserInfo user;
    user.setUserName(name);
    user.setPassword(password);
    user.m_userId = 5;
    user.m_color = color;
    user.m_networkId = 0;
    m_users.push_back(user);
    return true;
}

UserInfo* CUserArray::find_by_name(const std::string& name)
{
    for (UserInfo& user : m_users)
        if (EqualNoCase(user.userName(), name))
            return &user;
    return nullptr;
}

UserInfo* CUserArray::find_by_id(int32_t userId)
{
    // Several users can hold 5 before numbers are assigned; the first in list order is returned.
    for (UserInfo& user : m_users)
        if (user.m_userId == userId)
            return &user;
    return nullptr;
}

UserInfo* CUserArray::find_by_network_id(uint32_t networkId)
{
    // Users who are not connected hold 0, so searching for 0 finds the first of them.
    for (UserInfo& user : m_users)
        if (user.m_networkId == networkId)
            return &user;
    return nullptr;
}

bool CUserArray::set_user_id(const std::string& name, int32_t userId)
{
    UserInfo* user = find_by_name(name);
    if (!user)
        return false;
    user->m_userId = userId;
    return true;
}

bool CUserArray::set_network_id(const std::string& name, uint32_t networkId)
{
    UserInfo* user = find_by_name(name);
    if (!user)
        return false;
    user->m_networkId = networkId;
    return true;
}

bool CUserArray::remove_by_network_id(uint32_t networkId)
{
    for (auto it = m_users.begin(); it != m_users.end(); ++it) {
        if (it->m_networkId == networkId) {
            // The erased iterator is invalid, so the loop must end here; only the first match
            // goes.
            m_users.erase(it);
            return true;
        }
    }
    return false;
}

bool CUserArray::load(const std::string& databasePath)
{
    CDaoDatabase db;
    try {
        db.Open(databasePath, true, true, DaoConnectString(DbPasswords().m_gameInfo));
    } catch (const CDaoException& e) {
        // A failure to open carries the database text alone, while one during reading gets the
        // method's name in front.
        throw CStringError(DaoExceptionText(e));
    }
    // Rows gather here, so a bad third row also discards the first two and leaves m_users
    // untouched.
    std::list<UserInfo> read;
    try {
        CDaoRecordset rs(&db);
        rs.Open(dbOpenSnapshot, kUserQuery, dbForwardOnly);
        for (; !rs.IsEOF(); rs.MoveNext()) {
            UserInfo user;
            std::string text;
            DAO_GetStringField(&text, "User Name", rs);
            user.setUserName(text);
            DAO_GetStringField(&text, "User Password", rs);
            // A single space is how save stores an empty password; it is turned back here.
            user.setPassword(text == " " ? std::string() : text);
            user.m_userId = DAO_GetLongField("User ID", rs);
            user.m_color = DAO_GetLongField("User Color", rs);
            // The table has no column for the network id, so loaded users start as not connected.
            user.m_networkId = 0;
            if (user.m_color < 0 || user.m_color > 5)
                throw CStringError("CUserArray::load" + NewlineString() + "invalid user color");
            read.push_back(user);
        }
        rs.Close();
        db.Close();
    } catch (const CDaoException& e) {
        throw CStringError("CUserArray::load" + NewlineString() + DaoExceptionText(e));
    }
    // Splicing moves the nodes without copying; users already in the list stay in front.
    m_users.splice(m_users.end(), read);
    return true;
}

bool CUserArray::save(const std::string& databasePath) const
{
    try {
        // Declared inside the try so that unwinding destroys the recordset and then the database
        // before a handler returns false.
        CDaoDatabase db;
        db.Open(databasePath, false, false, DaoConnectString(DbPasswords().m_gameInfo));
        // Deleting every row and adding the list is one change: a failure on the way leaves
        // the users stored before (closing the database rolls the transaction back).
        db.BeginTrans();
        CDaoRecordset rs(&db);
        rs.Open(dbOpenDynaset, kUserQuery);
        while (!rs.IsEOF()) {
            rs.Delete();
            // Deleting leaves the cursor on the deleted row, so it must be moved on before the
            // next pass.
            rs.MoveNext();
        }
        for (const UserInfo& user : m_users) {
            rs.AddNew();
            DAO_SetStringField(rs, "User Name", user.userName());
            std::string password = user.password();
            DAO_SetStringField(rs, "User Password", password.empty() ? std::string(" ") : password);
            DAO_SetIdField(user.m_userId, "User ID", rs);
            DAO_SetIntField(user.m_color, "User Color", rs);
            rs.Update();
        }
        rs.Close();
        // Nothing is permanent before this point, so it comes after the last row is written.
        db.CommitTrans();
        db.Close();
        return true;
    } catch (const CDaoException&) {
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

void CUserArray::write_archive(std::vector<uint8_t>& out) const
{
    PutLong(out, uint32_t(m_users.size()));
    for (const UserInfo& user : m_users) {
        // The blocks go out at full width, padding included, which gives each record the fixed
        // size that read_archive steps by.
        out.insert(out.end(), user.m_userName, user.m_userName + sizeof user.m_userName);
        out.insert(out.end(), user.m_password, user.m_password + sizeof user.m_password);
        PutLong(out, uint32_t(user.m_userId));
        PutLong(out, uint32_t(user.m_color));
        PutLong(out, user.m_networkId);
    }
}

size_t CUserArray::read_archive(const uint8_t* data, size_t size)
{
    if (!data || size < 4)
        throw CStringError("CUserArray::read_archive: short archive");
    uint32_t n = GetLong(data);
    // Dividing the available bytes avoids overflow in n * kArchiveRecordSize. With 124 bytes, 120
    // / 60 allows 2 records, so a count of 3 throws. Extra bytes after the records are accepted.
    if (n > (size - 4) / kArchiveRecordSize)
        throw CStringError("CUserArray::read_archive: short archive");
    std::list<UserInfo> read;
    const uint8_t* p = data + 4;
    for (uint32_t i = 0; i < n; ++i, p += kArchiveRecordSize) {
        UserInfo user;
        std::memcpy(user.m_userName, p, sizeof user.m_userName);
        std::memcpy(user.m_password, p + 32, sizeof user.m_password);
        // The blocks keep their promise of a terminating NUL whatever the bytes held.
        user.m_userName[sizeof user.m_userName - 1] = 0;
        user.m_password[sizeof user.m_password - 1] = 0;
        // The offsets 48, 52 and 56 follow the 32-byte name and 16-byte password, in the order
        // write_archive uses.
        user.m_userId = int32_t(GetLong(p + 48));
        user.m_color = int32_t(GetLong(p + 52));
        user.m_networkId = GetLong(p + 56);
        read.push_back(user);
    }
    m_users.splice(m_users.end(), read);
    // Two records give 4 + 120 = 124, the offset at which the caller can go on reading.
    return 4 + size_t(n) * kArchiveRecordSize;
}
