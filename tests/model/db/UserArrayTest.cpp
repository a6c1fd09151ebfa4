/*
 * Checks a user list that is kept in memory, turned into a byte archive and stored in a
 * password-protected database table. The in-memory tests work on fixed-size records of 60 bytes,
 * whose name and password blocks have limited lengths, and on the rules for adding, finding and
 * removing users. The database tests share a fixture that puts a known password into the global
 * DbPasswords() and creates the [User List] table with it. Saving and loading depend on that
 * global value, so a test can make them fail by changing it, and the fixture puts the former value
 * back afterwards.
 */
#include "model/db/UserArray.h"

#include "model/db/DbPasswords.h"
#include "platform/db/Dao.h"
#include "platform/sys/Error.h"
#include "support/TempDir.h"
#include "support/ErrorOf.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>

namespace {

TEST(UserArray, AddUserLimits)
{
    CUserArray users;
    // The longest texts that fit: 31 characters in a 32-byte name block and 15 in a 16-byte
    // password block, which leaves one byte for the closing NUL. 5 is the highest colour accepted.
    EXPECT_TRUE(users.add_user(std::string(31, 'n'), std::string(15, 'p'), 5));
    const UserInfo* u = users.get_at(0);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->userName(), std::string(31, 'n'));
    EXPECT_EQ(u->password(), std::string(15, 'p'));
    // A new user's ID starts out equal to its colour, until set_user_id changes it.
    EXPECT_EQ(u->m_userId, 5);
    EXPECT_EQ(u->m_color, 5);
    EXPECT_EQ(u->m_networkId, 0u);

    // Each row breaks just one limit: a name of 32, a password of 16, a colour above 5 and one
    // below 0. The other values stay valid, so the error can come from that limit alone.
    struct Case {
        std::string name, password;
        int32_t color;
    } refused[] = {
        {std::string(32, 'n'), "p", 0},
        {"name", std::string(16, 'p'), 0},
        {"name", "p", 6},
        {"name", "p", -1},
    };
    for (const Case& c : refused)
        EXPECT_EQ(ErrorOf([&] { users.add_user(c.name, c.password, c.color); }), "CUserArray::add_user")
            << c.name.size() << "/" << c.password.size() << "/" << c.color;
    // The refused calls throw before anything is appended.
    EXPECT_EQ(users.count(), 1);
}

TEST(UserArray, DuplicateNameIgnoringCaseIsRefused)
{
    CUserArray users;
    EXPECT_TRUE(users.add_user("Kirsten", "a", 1));
    // A taken name is reported by the return value, not by an exception as for a broken limit. The
    // first entry keeps its password and colour.
    EXPECT_FALSE(users.add_user("KIRSTEN", "b", 2));
    EXPECT_EQ(users.count(), 1);
    EXPECT_EQ(users.get_at(0)->password(), "a");
    // An index past the end or below zero gives a null pointer, so callers can probe without
    // checking count() first.
    EXPECT_EQ(users.get_at(1), nullptr);
    EXPECT_EQ(users.get_at(-1), nullptr);
}

TEST(UserArray, LookUpSetAndRemove)
{
    CUserArray users;
    users.add_user("Ann", "", 0);
    users.add_user("Bob", "x", 1);
    // This pointer is kept to show at the end that removing Ann neither moves nor replaces Bob's
    // record.
    UserInfo* bob = users.find_by_name("bOB");
    ASSERT_NE(bob, nullptr);
    EXPECT_TRUE(users.set_user_id("bob", 2));
    EXPECT_TRUE(users.set_network_id("ANN", 77));
    // The setters look names up ignoring case, like add_user, and return false for an unknown name
    // without creating a user.
    EXPECT_FALSE(users.set_user_id("Cid", 3));
    EXPECT_FALSE(users.set_network_id("Cid", 3));
    EXPECT_EQ(users.find_by_id(2), bob);
    EXPECT_EQ(users.find_by_network_id(77)->userName(), "Ann");
    EXPECT_EQ(users.find_by_id(4), nullptr);
    EXPECT_EQ(users.find_by_name("Cid"), nullptr);
    // The first call removes Ann. The second finds no user with network ID 77 left and returns
    // false.
    EXPECT_TRUE(users.remove_by_network_id(77));
    EXPECT_FALSE(users.remove_by_network_id(77));
    EXPECT_EQ(users.count(), 1);
    EXPECT_EQ(users.find_by_name("Bob"), bob);  // pointers survive removal of others
}

TEST(UserInfo, FixedBlocksAreCutAtTheirSize)
{
    UserInfo u;
    // With no terminator in the block, reading must stop at the block's size, 32 or 16 characters,
    // instead of running on into the next field.
    std::memset(u.m_userName, 'A', sizeof u.m_userName);  // no NUL at all
    std::memset(u.m_password, 'B', sizeof u.m_password);
    EXPECT_EQ(u.userName(), std::string(32, 'A'));
    EXPECT_EQ(u.password(), std::string(16, 'B'));
    // The setter cuts 40 characters to 31 and ends the block with a NUL, where add_user would have
    // thrown.
    u.setUserName(std::string(40, 'c'));
    EXPECT_EQ(u.userName(), std::string(31, 'c'));
    EXPECT_EQ(u.m_userName[31], 0);
}

TEST(UserInfo, CopyForClientsZerosTheWholePassword)
{
    UserInfo u;
    u.setUserName("Ann");
    // Filling all 16 bytes shows whether the copy clears the whole block; writing a single NUL at
    // its start would leave 15 bytes of the password behind.
    std::memset(u.m_password, 'S', sizeof u.m_password);
    u.m_userId = 3;
    u.m_color = 2;
    u.m_networkId = 9;
    UserInfo copy = UserInfoWithoutPassword(u);
    const char zeros[16] = {};
    EXPECT_EQ(std::memcmp(copy.m_password, zeros, sizeof zeros), 0);
    EXPECT_EQ(copy.userName(), "Ann");
    EXPECT_EQ(copy.m_userId, 3);
    EXPECT_EQ(copy.m_color, 2);
    EXPECT_EQ(copy.m_networkId, 9u);
    // The copy is cleared, not the source, which still needs its password.
    EXPECT_EQ(u.m_password[0], 'S');
}

TEST(UserArray, ArchiveRoundTripAndLayout)
{
    CUserArray users;
    users.add_user("Ann", "pw", 4);
    users.add_user("Bob", "", 1);
    // Gives Ann an ID that differs from her colour 4, so that the checks on offsets 48 and 52 can
    // tell the two fields apart.
    users.set_user_id("Ann", 1);
    users.set_network_id("Ann", 0x01020304);
    std::vector<uint8_t> bytes;
    users.write_archive(bytes);
    // A 4-byte count, then 60 bytes for each user: 32 for the name, 16 for the password and 4 each
    // for user ID, colour and network ID.
    ASSERT_EQ(bytes.size(), 4u + 2 * 60);
    EXPECT_EQ(bytes[0], 2);
    // Comparing 4 bytes takes in the NUL after the three letters.
    EXPECT_EQ(std::memcmp(&bytes[4], "Ann", 4), 0);
    EXPECT_EQ(std::memcmp(&bytes[4 + 32], "pw", 3), 0);
    EXPECT_EQ(bytes[4 + 48], 1);
    EXPECT_EQ(bytes[4 + 52], 4);
    // 0x01020304 is stored as 04 03 02 01, so offset 56 holds 4 and offset 59 holds 1.
    EXPECT_EQ(bytes[4 + 56], 4);  // least significant byte first
    EXPECT_EQ(bytes[4 + 59], 1);

    CUserArray back;
    EXPECT_EQ(back.read_archive(bytes.data(), bytes.size()), bytes.size());
    ASSERT_EQ(back.count(), 2);
    // Compares the raw records, so the bytes after each text's NUL have to survive the round trip
    // too.
    EXPECT_EQ(std::memcmp(back.get_at(0), users.get_at(0), sizeof(UserInfo)), 0);
    EXPECT_EQ(std::memcmp(back.get_at(1), users.get_at(1), sizeof(UserInfo)), 0);
}

TEST(UserArray, ShortOrLyingArchiveThrowsAndChangesNothing)
{
    CUserArray users;
    users.add_user("Ann", "pw", 4);
    std::vector<uint8_t> bytes;
    users.write_archive(bytes);
    CUserArray target;
    // An existing user shows whether a failed read clears the list or appends part of the archive.
    target.add_user("Old", "", 0);
    // One byte short of the single record. The next call passes 3 bytes, too few even for the
    // count.
    EXPECT_THROW(target.read_archive(bytes.data(), bytes.size() - 1), CStringError);
    EXPECT_THROW(target.read_archive(bytes.data(), 3), CStringError);
    // The count bytes become ff 00 00 ff, which is 4278190335 records while 60 bytes follow. The
    // count has to be compared with the remaining size before it is used.
    bytes[0] = 0xff;
    bytes[3] = 0xff;  // a count of about four thousand million
    EXPECT_THROW(target.read_archive(bytes.data(), bytes.size()), CStringError);
    EXPECT_EQ(target.count(), 1);
}

TEST(UserArray, ArchiveBlocksWithoutNulAreTerminated)
{
    // A count of one, followed by a record whose 60 bytes are all 'X', so neither text block has a
    // terminator. Reading gives up the last byte of each block for a NUL, which leaves 31 and 15
    // characters.
    std::vector<uint8_t> bytes = {1, 0, 0, 0};
    bytes.resize(4 + 60, 'X');
    CUserArray users;
    users.read_archive(bytes.data(), bytes.size());
    EXPECT_EQ(users.get_at(0)->userName(), std::string(31, 'X'));
    EXPECT_EQ(users.get_at(0)->password(), std::string(15, 'X'));
}

// Gives each test a fresh database with an empty [User List] table, and sets the global password
// to match it.
class UserListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The password is process-wide state, so it is kept here and restored in TearDown;
        // otherwise the value would leak into tests that run later.
        m_savedPassword = DbPasswords().m_gameInfo;
        DbPasswords().m_gameInfo = "Gi-Secret";
        CDaoDatabase db;
        db.Create(m_path, ";PWD=Gi-Secret");
        db.Execute("CREATE TABLE [User List] ([User Name] TEXT NOT NULL, [User Password] TEXT,"
                   " [User ID] LONG, [User Color] LONG);");
    }
    void TearDown() override { DbPasswords().m_gameInfo = m_savedPassword; }

    // Runs SQL on a connection of its own. The password is written out here instead of being taken
    // from DbPasswords(), so this works whatever a test has put there.
    void Execute(const std::string& sql)
    {
        CDaoDatabase db;
        db.Open(m_path, false, false, ";PWD=Gi-Secret");
        db.Execute(sql);
    }

    // Must be declared before m_path, because members are initialised in declaration order and
    // m_path asks m_dir for its path.
    TempDir m_dir;
    std::string m_path = m_dir.file("GameInfo.mdb");
    std::string m_savedPassword;
};

TEST_F(UserListTest, SaveAndLoadRoundTrip)
{
    CUserArray users;
    users.add_user("Ann", "", 3);
    users.add_user("Bob", "hunter2", 0);
    users.set_user_id("Ann", 1);
    users.set_user_id("Bob", 2);
    users.set_network_id("Bob", 55);  // not stored
    ASSERT_TRUE(users.save(m_path));
    // If the second save appended, the file would hold four users and the count after loading
    // would be 5 instead of 3.
    ASSERT_TRUE(users.save(m_path));  // replaces, does not add

    // Reads the row directly, since load turns the stored blank back into an empty password and
    // would hide it.
    CDaoDatabase db;
    db.Open(m_path, false, true, ";PWD=Gi-Secret");
    CDaoRecordset rs(&db);
    rs.Open(dbOpenSnapshot, "SELECT * FROM [User List] WHERE [User Name] = 'Ann';");
    EXPECT_EQ(rs.GetFieldValue("User Password").AsText(), " ");  // an empty password is stored as a blank
    rs.Close();
    db.Close();

    CUserArray back;
    // Loading appends: the user already in the list stays at index 0 and the stored ones follow.
    back.add_user("Kept", "", 2);
    ASSERT_TRUE(back.load(m_path));
    ASSERT_EQ(back.count(), 3);
    EXPECT_EQ(back.get_at(0)->userName(), "Kept");
    const UserInfo* ann = back.get_at(1);
    EXPECT_EQ(ann->userName(), "Ann");
    EXPECT_EQ(ann->password(), "");
    EXPECT_EQ(ann->m_userId, 1);
    EXPECT_EQ(ann->m_color, 3);
    const UserInfo* bob = back.get_at(2);
    EXPECT_EQ(bob->password(), "hunter2");
    EXPECT_EQ(bob->m_userId, 2);
    EXPECT_EQ(bob->m_networkId, 0u);
}

TEST_F(UserListTest, LoadCutsLongTextsToTheirBlocks)
{
    // The texts are longer than add_user accepts. Loading cuts them to 31 and 15 characters
    // instead of refusing the row.
    Execute("INSERT INTO [User List] VALUES ('" + std::string(40, 'n') + "', '" + std::string(20, 'p') + "', 1, 2);");
    CUserArray users;
    users.load(m_path);
    ASSERT_EQ(users.count(), 1);
    EXPECT_EQ(users.get_at(0)->userName(), std::string(31, 'n'));
    EXPECT_EQ(users.get_at(0)->password(), std::string(15, 'p'));
}

TEST_F(UserListTest, FailedSaveKeepsTheStoredUsers)
{
    CUserArray old;
    old.add_user("Ann", "a", 1);
    old.add_user("Bob", "b", 2);
    ASSERT_TRUE(old.save(m_path));
    // The trigger lets Cid's row in and refuses the one after it. By then the old rows have been
    // deleted, so they survive only if the deletion and the inserts share one transaction that is
    // rolled back.
    Execute("CREATE TRIGGER refuse BEFORE INSERT ON [User List] WHEN NEW.[User Name] = 'Bad'"
            " BEGIN SELECT RAISE(ABORT, 'refused'); END;");

    CUserArray next;
    next.add_user("Cid", "c", 3);
    next.add_user("Bad", "d", 4);
    // A failed save is reported by the return value, whereas load throws.
    EXPECT_FALSE(next.save(m_path));

    CUserArray back;
    back.load(m_path);
    ASSERT_EQ(back.count(), 2);
    EXPECT_EQ(back.get_at(0)->userName(), "Ann");
    EXPECT_EQ(back.get_at(1)->userName(), "Bob");
}

TEST_F(UserListTest, SaveFailsWithoutTheRightPasswordOrFile)
{
    CUserArray users;
    users.add_user("Ann", "a", 1);
    // Neither a missing file nor, below, a wrong password makes save throw.
    EXPECT_FALSE(users.save(m_dir.file("Missing.mdb")));
    DbPasswords().m_gameInfo = "wrong";
    EXPECT_FALSE(users.save(m_path));
}

TEST_F(UserListTest, LoadErrorsAreDatabaseTexts)
{
    CUserArray users;
    std::string missing = ErrorOf([&] { users.load(m_dir.file("Missing.mdb")); });
    // rfind with position 0 matches at the start or not at all, so this tests the beginning of the
    // text and leaves the driver's wording open.
    EXPECT_EQ(missing.rfind("DAO Exception\n", 0), 0u) << missing;

    DbPasswords().m_gameInfo = "wrong";
    std::string refused = ErrorOf([&] { users.load(m_path); });
    EXPECT_EQ(refused, "DAO Exception\nNot a valid password.");
    // The message must not reveal the password the file was created with.
    EXPECT_EQ(refused.find("Gi-Secret"), std::string::npos);
    DbPasswords().m_gameInfo = "Gi-Secret";

    // The table now lacks three of its columns. Opening it works and the error arises while a row
    // is read, which is why the text gets the CUserArray::load line in front, unlike the two
    // errors above.
    Execute("DROP TABLE [User List]; CREATE TABLE [User List] ([User Name] TEXT);"
            "INSERT INTO [User List] VALUES ('Ann');");
    std::string rows = ErrorOf([&] { users.load(m_path); });
    EXPECT_EQ(rows.rfind("CUserArray::load\nDAO Exception\n", 0), 0u) << rows;
    EXPECT_EQ(users.count(), 0);
}

TEST_F(UserListTest, LoadRefusesAColourOutsideTheRange)
{
    // Ann's row is valid and Bob's colour 9 is not. The count of 0 shows that one bad row discards
    // the good one read with it.
    Execute("INSERT INTO [User List] VALUES ('Ann', ' ', 1, 2); INSERT INTO [User List] VALUES ('Bob', ' ', 2, 9);");
    CUserArray users;
    EXPECT_EQ(ErrorOf([&] { users.load(m_path); }), "CUserArray::load\ninvalid user color");
    EXPECT_EQ(users.count(), 0);
}

}  // namespace
