/*
 * Holds heap copies of player records, owned by the list and freed together when it is cleared,
 * refilled or destroyed. Pointers from FindPlayer and GetPlayer point at these copies, so they
 * must not be used after that.
 */
#include "netlib/QyPlayerList.h"

#include "netlib/QyMulti.h"

#include <strings.h>

#include <cstring>

CQyPlayerList::~CQyPlayerList()
{
    ClearPlayerList();
}

void CQyPlayerList::ClearPlayerList()
{
    for (QyMPlayer_Struct* p : m_players)
        delete p;
    m_players.clear();
}

void CQyPlayerList::AddPlayer(const QyMPlayer_Struct& player)
{
    QyMPlayer_Struct* copy = new QyMPlayer_Struct(player);
    // The last byte is forced to zero so that a name filling its whole array still ends inside it.
    copy->shortName[sizeof copy->shortName - 1] = 0;
    copy->longName[sizeof copy->longName - 1] = 0;
    m_players.push_back(copy);
}

int CQyPlayerList::UpdatePlayerList(CQyMulti* multi)
{
    // Clearing comes first, so a null multi leaves an empty list, not the old one.
    ClearPlayerList();
    if (!multi)
        return 0;
    multi->EnumPlayers(
        0,
        [](QyMPlayer_Struct* player, void* context, uint32_t) -> int32_t {
            if (player)
                static_cast<CQyPlayerList*>(context)->AddPlayer(*player);
            return 1;
        },
        this, 0);
    return 0;
}

QyMPlayer_Struct* CQyPlayerList::FindPlayer(uint32_t id)
{
    for (QyMPlayer_Struct* p : m_players)
        if (p->id == id)
            return p;
    return nullptr;
}

QyMPlayer_Struct* CQyPlayerList::FindPlayer(const char* name)
{
    if (!name)
        return nullptr;
    for (QyMPlayer_Struct* p : m_players)
        if (strncasecmp(p->shortName, name, sizeof p->shortName) == 0)
            return p;
    return nullptr;
}

int CQyPlayerList::PlayerCount()
{
    return int(m_players.size());
}

QyMPlayer_Struct* CQyPlayerList::GetPlayer(int index)
{
    if (index < 0 || index >= PlayerCount())
        return nullptr;
    return m_players[size_t(index)];
}
