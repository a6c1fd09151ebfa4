/*
 * Passes packets between the players and groups of one process through a single queue. Identify
 * builds the table that joining, sending and grouping need, and Destruct empties it again. Send
 * resolves a group to its members, and each copy goes through PlayerSend, Carry and Queue, which
 * signals the library to call ReceiveAll. Changes to players and groups post notices into the same
 * queue. m_tableLock guards the table and the session record, while the queue, the log and the
 * event are used outside its protection.
 */
#include "plugins/single/QyLoopback.h"

#include <cstring>
#include <new>

namespace {

// Keeps at most fieldSize - 1 characters, so the zero fill leaves a terminator: a 40-character
// name in a 32-byte field keeps 31. Null gives an empty field. The fill also matters because
// notices are queued as raw bytes of the whole struct.
void CopyText(char* field, size_t fieldSize, const char* text)
{
    std::memset(field, 0, fieldSize);
    if (text != nullptr)
        std::strncpy(field, text, fieldSize - 1);
}

}  // namespace

CQyLoopback::CQyLoopback(const char* serviceName, const char* createdText, uint32_t capsFlags)
    : m_serviceName(serviceName), m_createdText(createdText), m_capsFlags(capsFlags)
{
}

CQyLoopback::~CQyLoopback() = default;

// The log is stored and written to before the service check, so a call with a null service still
// registers the log but creates no table. A repeated call keeps the existing players and groups,
// because the table is built just when the flag is clear.
int32_t CQyLoopback::Identify(QyMService_Struct* service, QyLogObject* log)
{
    m_log.store(log);
    if (log != nullptr && log->Timed != nullptr)
        log->Timed(log->context, m_createdText);
    if (service == nullptr)
        return QYMERR_INVALIDPARAMS;
    CopyText(service->name, sizeof service->name, m_serviceName);
    service->number = 4;
    service->kind = 3;
    service->transport = 6;
    service->maxPacket = static_cast<uint16_t>(kMaxPacket);
    service->version = 1.2;

    std::lock_guard<std::mutex> lock(m_tableLock);
    if (!m_tableCreated) {
        try {
            CreateTable();
        } catch (const std::bad_alloc&) {
            return QYMERR_GENERIC;
        }
    }
    return QYM_OK;
}

int32_t CQyLoopback::InitService(QyRcvEvent** event)
{
    // The event is taken even though the call reports itself unsupported, so later signals go to
    // it. A null argument leaves the earlier event in place.
    if (event != nullptr)
        m_event.store(*event);
    return QYMERR_UNSUPPORTED;
}

int32_t CQyLoopback::InitAutoLch(QyRcvEvent** event)
{
    if (event != nullptr)
        m_event.store(*event);
    return QYM_AUTOLAUNCH_OK;
}

// Once the flag is cleared, calls that need the table fail until Identify builds it again. The
// session record is not reset here.
int32_t CQyLoopback::Destruct()
{
    {
        std::lock_guard<std::mutex> lock(m_tableLock);
        m_tableCreated = false;
        for (Slot& slot : m_players)
            slot = Slot{};
        for (GroupSlot& group : m_groups)
            group = GroupSlot{};
    }
    m_queue.Clear();
    m_log.store(nullptr);
    // The library closes its event after this call; a later signal must not reach it.
    m_event.store(nullptr);
    return QYM_OK;
}

int32_t CQyLoopback::New(const QyMSession_Struct* session)
{
    if (session == nullptr)
        return QYMERR_INVALIDPARAMS;
    std::lock_guard<std::mutex> lock(m_tableLock);
    m_session = *session;
    return QYM_CREATE_HOST;
}

int32_t CQyLoopback::CurrentSession(QyMSession_Struct* session)
{
    if (session == nullptr)
        return QYMERR_INVALIDPARAMS;
    std::lock_guard<std::mutex> lock(m_tableLock);
    *session = m_session;
    return QYM_OK;
}

// The slot index is the player id, so ids run from 1 to 50 and the lowest free one is handed out,
// including one that DeletePlayer has just released.
int32_t CQyLoopback::Join(uint32_t* id, const char* shortName, const char* longName)
{
    if (id == nullptr)
        return QYMERR_INVALIDPARAMS;
    std::lock_guard<std::mutex> lock(m_tableLock);
    if (!m_tableCreated)
        return QYMERR_GENERIC;
    for (uint32_t i = 1; i < kPlayerSlots; ++i) {
        Slot& slot = m_players[i];
        if (slot.id != 0)
            continue;
        // Growing the member list may throw, so it comes before the slot is marked taken; a
        // failure then leaves the slot free and no half-made player.
        try {
            AddMember(m_groups[0], i);
        } catch (const std::bad_alloc&) {
            return QYMERR_CANTCREATEPLAYER;
        }
        slot.id = i;
        SetNames(slot, shortName, longName);
        PostNotice(QYM_SYS_PLAYER_CREATED, i, 0, slot.longName, slot.shortName, i);
        *id = i;
        return QYM_OK;
    }
    return QYMERR_CANTCREATEPLAYER;
}

int32_t CQyLoopback::EnumPlayers(QyPlayerCallback callback, void* context, uint32_t user)
{
    // Join enters each new player in the all-players group and DeletePlayer takes it out, so that
    // group's members are the player list.
    return EnumGroupPlayers(QYM_ID_ALL, callback, context, user);
}

// An empty packet may come with null data. The limit is inclusive: 2048 bytes pass, 2049 are
// refused.
int32_t CQyLoopback::Send(uint32_t from, uint32_t to, const void* data, uint32_t length)
{
    if (data == nullptr && length > 0)
        return QYMERR_INVALIDPARAMS;
    if (length > kMaxPacket)
        return QYMERR_SENDTOOBIG;
    std::lock_guard<std::mutex> lock(m_tableLock);
    if (!m_tableCreated)
        return QYMERR_GENERIC;
    GroupSlot* group = FindGroup(to);
    // An unknown sender falls through to PlayerSend, which refuses it, so a group send needs no
    // error path of its own.
    if (group != nullptr && IsPlayer(from)) {
        // The sender gets no copy. Each copy is addressed to the member, not to the group, and a
        // copy that fails does not stop the others or change the result.
        for (uint32_t member : group->members) {
            if (member != 0 && member != from)
                (void)PlayerSend(from, member, data, length);
        }
        return QYM_OK;
    }
    return PlayerSend(from, to, data, length);
}

int32_t CQyLoopback::ReceiveAll(uint32_t* from, uint32_t* to, void* buffer, uint32_t* length)
{
    if (from == nullptr || to == nullptr || length == nullptr)
        return QYMERR_INVALIDPARAMS;
    // A popped node belongs to this method until it is appended again or freed; each path below
    // must do one of the two.
    QyPacketNode* node = nullptr;
    if (m_queue.PopHead(&node) != 0 || node == nullptr)
        return QYMERR_NOMESSAGES;
    const uint32_t needed = node->key[3];
    // With A and B queued and A too large for the buffer, this call reports A's size, the next
    // receive gets B, and A follows. The from and to outputs stay untouched here.
    if (needed > *length || (buffer == nullptr && needed > 0)) {
        // The packet waits behind everything queued now for a receive with room for it.
        m_queue.Append(node);
        *length = needed;
        // The packet is pending again, so it is announced like a newly queued one.
        SignalEvent();
        return QYMERR_BUFFERTOOSMALL;
    }
    // An empty packet may be received with a null buffer, which must not reach memcpy.
    if (needed > 0)
        std::memcpy(buffer, node->data, needed);
    *length = needed;
    *from = node->key[1];
    *to = node->key[2];
    QyFreeNode(node);
    return QYM_OK;
}

int32_t CQyLoopback::GetCaps(QyMCaps_Struct* caps)
{
    if (caps == nullptr)
        return QYMERR_INVALIDPARAMS;
    caps->maxPacket = kMaxPacket;
    caps->maxQueue = kMaxQueue;
    caps->flags = m_capsFlags;
    caps->latencyMs = 0;
    caps->speedBaud = 0;
    return QYM_OK;
}

int32_t CQyLoopback::DeletePlayer(uint32_t id)
{
    if (id == QYM_ID_HOST)
        return QYMERR_INVALIDPLAYER;
    std::lock_guard<std::mutex> lock(m_tableLock);
    if (!m_tableCreated)
        return QYMERR_GENERIC;
    // Deleting an unknown player counts as success and posts no notice.
    if (!IsPlayer(id))
        return QYM_OK;
    m_players[id] = Slot{};
    for (GroupSlot& group : m_groups) {
        if (group.id == 0)
            continue;
        // The scan runs through the whole list, because one id can fill several entries. The
        // all-players group is covered too, so the notice below no longer goes to the deleted
        // player.
        for (uint32_t& member : group.members) {
            if (member == id)
                member = 0;
        }
    }
    PostNotice(QYM_SYS_PLAYER_DELETED, id, 0, nullptr, nullptr, id);
    return QYM_OK;
}

int32_t CQyLoopback::NewGroup(uint32_t* id, const char* shortName, const char* longName)
{
    if (id == nullptr)
        return QYMERR_INVALIDPARAMS;
    std::lock_guard<std::mutex> lock(m_tableLock);
    if (!m_tableCreated)
        return QYMERR_GENERIC;
    for (int i = 1; i < kGroupSlots; ++i) {
        GroupSlot& group = m_groups[i];
        if (group.id != 0)
            continue;
        // Slot 1 gets id 52 and slot 20 gets id 71, clear of the player ids 1 to 50. FindGroup
        // reverses this sum, so both must change together.
        group.id = kFirstGroupId - 1 + static_cast<uint32_t>(i);
        SetNames(group, shortName, longName);
        group.members.clear();
        PostNotice(QYM_SYS_GROUP_CREATED, 0, group.id, group.longName, group.shortName, 0);
        *id = group.id;
        return QYM_OK;
    }
    return QYMERR_CANTCREATEGROUP;
}

int32_t CQyLoopback::DeleteGroup(uint32_t group)
{
    if (group == QYM_ID_ALL)
        return QYMERR_INVALIDPLAYER;
    std::lock_guard<std::mutex> lock(m_tableLock);
    if (!m_tableCreated)
        return QYMERR_GENERIC;
    GroupSlot* slot = FindGroup(group);
    if (slot == nullptr)
        return QYM_OK;
    *slot = GroupSlot{};
    // The slot is already reset, so the notice carries the id from the argument. The players
    // themselves stay; they lose just this group.
    PostNotice(QYM_SYS_GROUP_DELETED, 0, group, nullptr, nullptr, 0);
    return QYM_OK;
}

int32_t CQyLoopback::JoinGroup(uint32_t group, uint32_t player)
{
    std::lock_guard<std::mutex> lock(m_tableLock);
    GroupSlot* slot = m_tableCreated ? FindGroup(group) : nullptr;
    if (slot == nullptr)
        return QYMERR_GENERIC;
    // An empty entry holds 0, so 0 cannot be a member.
    if (player == 0)
        return QYMERR_INVALIDPLAYER;
    try {
        // The id is not looked up in the player table. Sending and listing check members with
        // IsPlayer later, so an id that is no player is passed over there.
        AddMember(*slot, player);
    } catch (const std::bad_alloc&) {
        return QYMERR_CANTADDPLAYER;
    }
    PostNotice(QYM_SYS_PLAYER_ADDED_TO_GROUP, player, group, nullptr, nullptr, player);
    return QYM_OK;
}

int32_t CQyLoopback::QuitGroup(uint32_t group, uint32_t player)
{
    if (group == QYM_ID_ALL)
        return QYMERR_INVALIDPLAYER;
    std::lock_guard<std::mutex> lock(m_tableLock);
    if (!m_tableCreated)
        return QYMERR_GENERIC;
    GroupSlot* slot = FindGroup(group);
    if (slot == nullptr || player == 0)
        return QYM_OK;
    // Clears the first matching entry and posts a notice just when there was one. The entry
    // becomes 0 instead of being erased, and AddMember can reuse it.
    for (uint32_t& member : slot->members) {
        if (member == player) {
            member = 0;
            PostNotice(QYM_SYS_PLAYER_REMOVED_FROM_GROUP, player, group, nullptr, nullptr, player);
            break;
        }
    }
    return QYM_OK;
}

int32_t CQyLoopback::EnumGroups(int32_t sessionId, QyPlayerCallback callback, void* context, uint32_t user)
{
    if (sessionId != -1)
        return QYMERR_UNSUPPORTED;
    if (callback == nullptr)
        return QYMERR_INVALIDPARAMS;
    std::vector<QyMPlayer_Struct> records;
    {
        std::lock_guard<std::mutex> lock(m_tableLock);
        if (!m_tableCreated)
            return QYMERR_GENERIC;
        for (int i = 1; i < kGroupSlots; ++i) {
            const GroupSlot& group = m_groups[i];
            if (group.id == 0)
                continue;
            QyMPlayer_Struct record{};
            record.id = group.id;
            // The size is that of the record's field, so the slot's field must be at least as
            // large.
            std::memcpy(record.shortName, group.shortName, sizeof record.shortName);
            std::memcpy(record.longName, group.longName, sizeof record.longName);
            records.push_back(record);
        }
    }
    // Called without the table lock, so that a callback may call the service again.
    for (QyMPlayer_Struct& record : records) {
        // A callback that returns 0 ends the listing early; the result is still QYM_OK.
        if (callback(&record, context, user) == 0)
            break;
    }
    return QYM_OK;
}

int32_t CQyLoopback::EnumGroupPlayers(uint32_t group, QyPlayerCallback callback, void* context, uint32_t user)
{
    if (callback == nullptr)
        return QYMERR_INVALIDPARAMS;
    std::vector<QyMPlayer_Struct> records;
    {
        std::lock_guard<std::mutex> lock(m_tableLock);
        GroupSlot* slot = m_tableCreated ? FindGroup(group) : nullptr;
        if (slot == nullptr)
            return QYMERR_GENERIC;
        // Copying the records under the lock lets the callbacks run after it is released, so they
        // may call the service again.
        records = MemberRecords(*slot);
    }
    for (QyMPlayer_Struct& record : records) {
        if (callback(&record, context, user) == 0)
            break;
    }
    return QYM_OK;
}

// The step a derived service overrides to delay, drop or alter packets. Notices do not pass
// through here.
int32_t CQyLoopback::Carry(uint32_t from, uint32_t to, const void* data, uint32_t length)
{
    return Queue(from, to, data, length);
}

int32_t CQyLoopback::Queue(uint32_t from, uint32_t to, const void* data, uint32_t length)
{
    QyPacketNode* node = QyNewNode(data, length);
    if (node == nullptr)
        return QYMERR_OUTOFMEMORY;
    node->key[1] = from;
    node->key[2] = to;
    node->key[3] = length;
    QueueNode(node);
    return QYM_OK;
}

void CQyLoopback::QueueNode(QyPacketNode* node)
{
    node->sortA = 0;
    node->sortB = 0;
    // Append comes before the signal, so a receiver woken by it can find the packet.
    m_queue.Append(node);
    SignalEvent();
}

// Sends and notices arrive here with m_tableLock held. The mutex is not recursive, so a Signal
// handler must not call back, on the same thread, into a method that takes it. The pointer is
// loaded once, so the null check and the call use the same value.
void CQyLoopback::SignalEvent()
{
    QyRcvEvent* event = m_event.load();
    if (event != nullptr && event->Signal != nullptr)
        event->Signal(event->context);
}

// Called with m_tableLock held. The flag is set last, so if AddMember throws, the table still
// counts as missing and a later Identify builds it afresh.
void CQyLoopback::CreateTable()
{
    for (Slot& slot : m_players)
        slot = Slot{};
    for (GroupSlot& group : m_groups)
        group = GroupSlot{};
    m_players[0].id = QYM_ID_HOST;
    m_groups[0].id = QYM_ID_ALL;
    AddMember(m_groups[0], QYM_ID_HOST);
    m_tableCreated = true;
}

bool CQyLoopback::IsPlayer(uint32_t id) const
{
    if (id == QYM_ID_HOST)
        return true;
    // The bounds are tested before the index is used. A free slot holds 0 and so matches no id
    // from 1 up.
    return id >= 1 && id < kPlayerSlots && m_players[id].id == id;
}

CQyLoopback::GroupSlot* CQyLoopback::FindGroup(uint32_t id)
{
    if (id == QYM_ID_ALL)
        return &m_groups[0];
    // Ids 52 to 71 map to slots 1 to 20; 72 is already out of range. A free slot holds id 0, so a
    // deleted group is not found.
    if (id < kFirstGroupId || id >= kFirstGroupId + kGroupSlots - 1)
        return nullptr;
    GroupSlot& group = m_groups[id - kFirstGroupId + 1];
    return group.id == id ? &group : nullptr;
}

void CQyLoopback::SetNames(Slot& slot, const char* shortName, const char* longName)
{
    CopyText(slot.shortName, sizeof slot.shortName, shortName);
    CopyText(slot.longName, sizeof slot.longName, longName);
}

// The id must not be 0, the mark of an empty entry. When 20 entries are full, the list grows to 40
// and the id lands at index 20. If the growth throws, the list is unchanged.
void CQyLoopback::AddMember(GroupSlot& group, uint32_t id)
{
    for (uint32_t& member : group.members) {
        if (member == 0) {
            member = id;
            return;
        }
    }
    const size_t first = group.members.size();
    group.members.resize(first + kMemberBlock, 0);
    group.members[first] = id;
}

std::vector<QyMPlayer_Struct> CQyLoopback::MemberRecords(const GroupSlot& group) const
{
    std::vector<QyMPlayer_Struct> records;
    for (uint32_t member : group.members) {
        // Only players have records; a group may hold an id that never was one.
        if (member == 0 || member == QYM_ID_HOST || !IsPlayer(member))
            continue;
        const Slot& slot = m_players[member];
        QyMPlayer_Struct record{};
        record.id = slot.id;
        std::memcpy(record.shortName, slot.shortName, sizeof record.shortName);
        std::memcpy(record.longName, slot.longName, sizeof record.longName);
        records.push_back(record);
    }
    return records;
}

int32_t CQyLoopback::PlayerSend(uint32_t from, uint32_t to, const void* data, uint32_t length)
{
    // Both ends are checked here, so Carry and its overrides need not do it again.
    if (!IsPlayer(from) || !IsPlayer(to))
        return QYMERR_INVALIDPLAYER;
    return Carry(from, to, data, length);
}

// The caller holds m_tableLock. When player 3 joins players 1 and 2, those two get the notice and
// 3, passed as leaveOut, does not. A notice that cannot be queued is dropped, and the change it
// reports stands.
void CQyLoopback::PostNotice(int32_t code, uint32_t player, uint32_t group, const char* longName,
                             const char* shortName, uint32_t leaveOut)
{
    QyMServer_Struct notice{};
    notice.code = code;
    notice.player = player;
    notice.group = group;
    CopyText(notice.longName, sizeof notice.longName, longName);
    CopyText(notice.shortName, sizeof notice.shortName, shortName);
    notice.extra = 0;
    // Notices are the service's own: they go straight into the queue, past any fault stage.
    for (uint32_t member : m_groups[0].members) {
        if (member != 0 && member != leaveOut && IsPlayer(member))
            (void)Queue(QYM_ID_HOST, member, &notice, sizeof notice);
    }
}
