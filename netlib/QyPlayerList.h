#pragma once
// A copied list of the players of the open session, for lookups by id or name without asking
// the service each time. It is a snapshot: it changes only with UpdatePlayerList.
#include "netlib/QyExport.h"
#include "netlib/QyPlugin.h"

#include <vector>

class CQyMulti;

class QY_EXPORT CQyPlayerList {
public:
    CQyPlayerList() = default;
    ~CQyPlayerList();
    CQyPlayerList(const CQyPlayerList&) = delete;
    CQyPlayerList& operator=(const CQyPlayerList&) = delete;

    void ClearPlayerList();
    // Refills the list from the library's players; 0 whatever the enumeration returned.
    int UpdatePlayerList(CQyMulti* multi);
    QyMPlayer_Struct* FindPlayer(uint32_t id);
    // By short name, ignoring case.
    QyMPlayer_Struct* FindPlayer(const char* name);
    int PlayerCount();
    // Null for an index outside 0..count-1.
    QyMPlayer_Struct* GetPlayer(int index);
    // Appends a copy of the record.
    void AddPlayer(const QyMPlayer_Struct& player);

private:
    std::vector<QyMPlayer_Struct*> m_players;
};
