#pragma once
// The plug-in's settings, section "QyDP15" of "QyDP15.ini" in the plug-in's folder (or of the file
// named by the environment variable QYDP15_INI):
//   Port=47624            the host's UDP port
//   BindAddress=0.0.0.0   numeric address the sockets bind to
//   Hosts=127.0.0.1       addresses asked for sessions ("addr" or "addr:port", blank or comma apart)
//   PeerTimeout=10000     ms of silence after which a peer is gone
//   DataFolder=           folder of the per-player data files (default: the plug-in's folder)
//   Application1=Name,GUID ... Application16   application names and identifiers; the first
//                          row's identifier is the default
//   ProviderIPX= ProviderModem= ProviderTCPIP=   service-provider identifiers per transport
#include "platform/dplay/DPlay.h"

#include <string>
#include <utility>
#include <vector>

struct QyDPlaySettings {
    DPlayConfig network;
    std::string dataFolder;
    std::vector<std::pair<std::string, DPGuid>> applications;
    DPGuid providerIPX;
    DPGuid providerModem;
    DPGuid providerTCPIP;

    // The settings file's path.
    static std::string FileName();
    static QyDPlaySettings Load();
    // The application identifier of a data text: a row's name (exact), else a GUID text, else the
    // first row's identifier.
    DPGuid ApplicationId(const char* data) const;
    // The provider identifier for a transport code (4 IPX, 1 modem, 2 TCP/IP); false for others.
    bool ProviderFor(uint8_t transport, DPGuid& id) const;
};

// The folder of the plug-in's file, with a trailing slash.
std::string QyPlugInFolder();
