// The session library starts the plug-in through the service table rows of family 1.
#include "netlib/QyMulti.h"
#include "platform/dplay/DPlay.h"
#include "plugins/dplay/QyDPlayConvert.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

class ServiceRows : public ::testing::Test {
protected:
    void Settings(const std::string& extra)
    {
        std::ofstream ini(dir.file("QyDP15.ini"));
        // Port 9 is never a host here: enumeration finds nothing.
        ini << "[QyDP15]\nBindAddress=127.0.0.1\nPort=9\nHosts=127.0.0.1\nDataFolder=" << dir.path().string() << "\n"
            << extra;
        ini.close();
        setenv("QYDP15_INI", dir.file("QyDP15.ini").c_str(), 1);
    }
    void TearDown() override
    {
        multi.CloseService();
        unsetenv("QYDP15_INI");
    }
    TempDir dir;
    CQyMulti multi;
};

TEST_F(ServiceRows, TcpIpRowStartsAndOtherTransportsNeedTheirProvider)
{
    Settings("");
    ASSERT_EQ(multi.InitService(9, "Marzol"), 0);
    QyMService_Struct current{};
    ASSERT_EQ(multi.CurrentService(&current), 0);
    EXPECT_STREQ(current.name, "LAN TCP/IP(DX2)");
    EXPECT_EQ(current.number, 9);
    EXPECT_EQ(multi.InitService(3, "Marzol"), -1);  // IPX: no such provider
    EXPECT_EQ(multi.InitService(6, "Marzol"), -1);  // modem
    EXPECT_EQ(multi.InitAutoLaunch("WINCS", "Marzol", 6), -1);
}

TEST_F(ServiceRows, AutoLaunchRowsRunOnUdpWhenTheSettingsSaySo)
{
    Settings("ProviderIPX=" + QyGuidText(DPSPGUID_UDP) + "\n");
    EXPECT_EQ(multi.InitAutoLaunch("WINCS", "Marzol", 5), 16);
    EXPECT_EQ(multi.InitAutoLaunch("WINPS", "Marzol", 6), 16);
    EXPECT_EQ(multi.InitAutoLaunch("WINCS", "Marzol", 6), 48);  // no session to be found
    EXPECT_EQ(multi.InitService(3, "Marzol"), 0);
}

}  // namespace
