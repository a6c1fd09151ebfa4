/*
 * Turns the INI file into one QyDPlaySettings value and answers two lookups on it. Load asks
 * FileName for the path, reads key after key with a fallback, and replaces numbers outside their
 * range. It leaves at least one application row behind, which ApplicationId relies on when it
 * falls back to the front row, so lookups belong after Load.
 */
#include "plugins/dplay/QyDPlaySettings.h"

#include "platform/sys/Profile.h"
#include "plugins/dplay/QyDPlayConvert.h"

#include <cstdlib>
#include <dlfcn.h>

namespace {

const char kSection[] = "QyDP15";
// The identifiers this build ships with; the settings may name others.
const char kDefaultApplication[] = "Marzol,5A3C0B1E-7D42-4C8F-A1B2-4D617A6F6C31";
const char kDefaultIPX[] = "5D1B3A71-8C21-4E0F-9A43-495058000004";
const char kDefaultModem[] = "5D1B3A72-8C21-4E0F-9A43-4D4F44000001";

// The blank added to the text closes the last word, so "a, b:5000" gives "a" and "b:5000". Runs of
// separators add no empty entries.
std::vector<std::string> SplitHosts(const std::string& text)
{
    std::vector<std::string> hosts;
    std::string word;
    for (char c : text + " ") {
        if (c == ' ' || c == ',' || c == '\t') {
            if (!word.empty())
                hosts.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return hosts;
}

DPGuid GuidSetting(const std::string& key, const std::string& fallback, const std::string& file)
{
    DPGuid g;
    if (!QyParseGuidText(GetPrivateProfileString(kSection, key, fallback, file), g))
        QyParseGuidText(fallback, g);
    return g;
}

}  // namespace

std::string QyPlugInFolder()
{
    Dl_info info{};
    // The address of this very function leads dladdr to the shared object that holds it, so the
    // folder is the plug-in's and not the host program's.
    if (dladdr(reinterpret_cast<void*>(&QyPlugInFolder), &info) == 0 || info.dli_fname == nullptr)
        return "./";
    std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

std::string QyDPlaySettings::FileName()
{
    const char* env = std::getenv("QYDP15_INI");
    if (env != nullptr && *env != 0)
        return env;
    return QyPlugInFolder() + "QyDP15.ini";
}

QyDPlaySettings QyDPlaySettings::Load()
{
    const std::string file = FileName();
    QyDPlaySettings s;
    const int32_t port = GetPrivateProfileInt(kSection, "Port", 47624, file);
    // The range check comes before the narrowing: 70000 cast to 16 bits would become 4464, here it
    // becomes 47624.
    s.network.port = port >= 0 && port <= 65535 ? static_cast<uint16_t>(port) : 47624;
    s.network.bindAddress = GetPrivateProfileString(kSection, "BindAddress", "0.0.0.0", file);
    s.network.hosts = SplitHosts(GetPrivateProfileString(kSection, "Hosts", "127.0.0.1", file));
    const int32_t timeout = GetPrivateProfileInt(kSection, "PeerTimeout", 10000, file);
    // A value below the floor is dropped, not raised to it: 500 becomes 10000, not 1000.
    s.network.peerTimeoutMs = timeout >= 1000 ? static_cast<uint32_t>(timeout) : 10000;
    s.dataFolder = GetPrivateProfileString(kSection, "DataFolder", "", file);
    if (s.dataFolder.empty())
        s.dataFolder = QyPlugInFolder();
    // A missing or malformed row is skipped without ending the loop, so the numbering may have
    // gaps.
    for (int row = 1; row <= 16; ++row) {
        const std::string key = "Application" + std::to_string(row);
        const std::string value = GetPrivateProfileString(kSection, key, row == 1 ? kDefaultApplication : "", file);
        // Split at the last comma, so that a name may hold commas itself.
        const size_t comma = value.rfind(',');
        DPGuid g;
        if (comma != std::string::npos && QyParseGuidText(value.substr(comma + 1), g))
            s.applications.emplace_back(value.substr(0, comma), g);
    }
    if (s.applications.empty()) {
        const std::string fallback = kDefaultApplication;
        DPGuid g;
        QyParseGuidText(fallback.substr(fallback.rfind(',') + 1), g);
        s.applications.emplace_back(fallback.substr(0, fallback.rfind(',')), g);
    }
    s.providerIPX = GuidSetting("ProviderIPX", kDefaultIPX, file);
    s.providerModem = GuidSetting("ProviderModem", kDefaultModem, file);
    s.providerTCPIP = GuidSetting("ProviderTCPIP", QyGuidText(DPSPGUID_UDP), file);
    return s;
}

DPGuid QyDPlaySettings::ApplicationId(const char* data) const
{
    const std::string text = data != nullptr ? data : "";
    for (const auto& [name, id] : applications)
        if (name == text)
            return id;
    DPGuid g;
    if (QyParseGuidText(text, g))
        return g;
    return applications.front().second;
}

// A false result leaves id untouched.
bool QyDPlaySettings::ProviderFor(uint8_t transport, DPGuid& id) const
{
    switch (transport) {
    case 4: id = providerIPX; return true;
    case 1: id = providerModem; return true;
    case 2: id = providerTCPIP; return true;
    default: return false;
    }
}
