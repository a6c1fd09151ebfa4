#pragma once
// The users of a game: name and password for logging in, the player number, the colour and,
// while connected, the session library's player id. Kept in the "[User List]" table of the
// game-information database that a saved game carries.
#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <type_traits>
#include <vector>

// A plain 60-byte record; it travels inside messages as it stands.
struct UserInfo {
    char m_userName[32] = {};  // NUL-terminated, at most 31 characters
    char m_password[16] = {};  // NUL-terminated, at most 15 characters; may be empty
    int32_t m_userId = 0;      // player number 1 to 4; 5 (no player) until one is assigned
    int32_t m_color = 0;       // 0 to 5
    uint32_t m_networkId = 0;  // the session library's player id while connected, else 0

    // The texts of the blocks, cut at the block's end even when it holds no NUL.
    std::string userName() const;
    std::string password() const;
    void setUserName(const std::string& name);  // keeps at most 31 characters
    void setPassword(const std::string& password);  // keeps at most 15 characters
};
static_assert(sizeof(UserInfo) == 60);
static_assert(std::is_standard_layout_v<UserInfo> && std::is_trivially_copyable_v<UserInfo>);
static_assert(offsetof(UserInfo, m_userName) == 0);
static_assert(offsetof(UserInfo, m_password) == 32);
static_assert(offsetof(UserInfo, m_userId) == 48);
static_assert(offsetof(UserInfo, m_color) == 52);
static_assert(offsetof(UserInfo, m_networkId) == 56);

// A copy of the record whose whole password block is zero, for every record that goes to a
// client.
UserInfo UserInfoWithoutPassword(const UserInfo& user);

// The text of a fixed block: up to the first NUL, and never past the block.
std::string ReadFixedText(const char* block, size_t blockSize);
// Fills the block with the text (at most blockSize - 1 characters) and zeros.
void WriteFixedText(char* block, size_t blockSize, const std::string& text);

class CUserArray {
public:
    static constexpr size_t kArchiveRecordSize = sizeof(UserInfo);

    CUserArray() = default;
    ~CUserArray() = default;

    int count() const { return int(m_users.size()); }
    // The record at a 0-based index; null for an index outside the list.
    UserInfo* get_at(int index);
    const UserInfo* get_at(int index) const;

    // Throws "CUserArray::add_user" for a name of 32 characters or more, a password of 16 or
    // more, or a colour outside 0 to 5. False when a user of that name (ignoring case) exists.
    bool add_user(const std::string& name, const std::string& password, int32_t color);

    UserInfo* find_by_name(const std::string& name);
    UserInfo* find_by_id(int32_t userId);
    UserInfo* find_by_network_id(uint32_t networkId);
    bool set_user_id(const std::string& name, int32_t userId);
    bool set_network_id(const std::string& name, uint32_t networkId);
    bool remove_by_network_id(uint32_t networkId);

    // Appends the users of the database's "[User List]"; a database error is thrown as its
    // text. The list changes only when every row was read.
    bool load(const std::string& databasePath);
    // Replaces the stored users by this list in one transaction: on any failure the stored
    // users stay as they were and the result is false.
    bool save(const std::string& databasePath) const;

    // The archive form: the record count (32-bit, little-endian) and each 60-byte record.
    void write_archive(std::vector<uint8_t>& out) const;
    // Appends the records of an archive at data; returns the bytes read. A short or
    // inconsistent archive throws and changes nothing.
    size_t read_archive(const uint8_t* data, size_t size);

private:
    std::list<UserInfo> m_users;  // node-based: pointers handed out stay valid
};
