#pragma once
// Messages that start a game, move the clients from phase to phase, name the databases to open,
// and carry the loads and saves that the hosting client does for the server.
//
// The load and save requests name server objects by 32-bit handles of the process-wide handle
// table, never by address; they go only to the hosting client, which shares the server's process.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model/core/MsgObject.h"
#include "model/db/UserArray.h"

class CStartGameMsg_server : public CMsgObject {
    DECLARE_NET_MSG(CStartGameMsg_server)
};

// At server start: hand the rules catalogue over to the server.
class CLoadGlobalServerMsg : public CMsgObject {
    DECLARE_NET_MSG(CLoadGlobalServerMsg)
};

class CArmyPhaseMsg : public CMsgObject {
    DECLARE_NET_MSG(CArmyPhaseMsg)
};

class CArmyAcceptedMsg : public CMsgObject {
    DECLARE_NET_MSG(CArmyAcceptedMsg)
};

class CStartGameMsg_client : public CMsgObject {
    DECLARE_NET_MSG(CStartGameMsg_client)

    static constexpr uint32_t maxUsers = 5;

    // 0 new campaign, 1 loaded campaign, 2 skirmish, 3 death match.
    explicit CStartGameMsg_client(uint32_t gameType = 0) : m_gameType(gameType) {}

    void encode(MSG_net& stream) const override;
    void decode(MSG_net& stream) override;

    // False when 5 users are in; the copy kept has its password block zeroed.
    bool add_user(const UserInfo& user);
    bool get_user(int index, UserInfo& user) const;
    uint32_t get_game_type() const { return m_gameType; }
    int get_count() const { return int(m_users.size()); }

private:
    uint32_t m_gameType;
    std::vector<UserInfo> m_users;
};

// The body of the messages that name a database or an animation: one 260-byte text.
class CNamedDatabaseMsg : public CMsgObject {
public:
    static constexpr uint32_t nameSize = 260;

    // Names of 260 characters or more are cut to the 259 that the field holds.
    explicit CNamedDatabaseMsg(std::string name = {});

    void encode(MSG_net& stream) const override;
    void decode(MSG_net& stream) override;

    const std::string& get_name() const { return m_name; }

protected:
    std::string m_name;
};

// The host client builds the server's colony from the database and hands its handle back.
class CLoadColonyServerMsg : public CNamedDatabaseMsg {
    DECLARE_NET_MSG(CLoadColonyServerMsg)
    using CNamedDatabaseMsg::CNamedDatabaseMsg;
};

class CLoadColonyClientMsg : public CNamedDatabaseMsg {
    DECLARE_NET_MSG(CLoadColonyClientMsg)
    using CNamedDatabaseMsg::CNamedDatabaseMsg;
};

class CLoadScenarioServerMsg : public CNamedDatabaseMsg {
    DECLARE_NET_MSG(CLoadScenarioServerMsg)
    using CNamedDatabaseMsg::CNamedDatabaseMsg;
};

class CLoadScenarioClientMsg : public CNamedDatabaseMsg {
    DECLARE_NET_MSG(CLoadScenarioClientMsg)

    CLoadScenarioClientMsg() = default;
    CLoadScenarioClientMsg(std::string name, uint16_t width, uint16_t height)
        : CNamedDatabaseMsg(std::move(name)), m_width(width), m_height(height) {}

    void encode(MSG_net& stream) const override;
    void decode(MSG_net& stream) override;

    // Width and height of the server scenario's map.
    std::pair<uint16_t, uint16_t> get_map_size() const { return {m_width, m_height}; }

private:
    uint16_t m_width = 0;
    uint16_t m_height = 0;
};

class CAnimPhaseMsg : public CNamedDatabaseMsg {
    DECLARE_NET_MSG(CAnimPhaseMsg)

    static constexpr uint16_t noKind = 32767;

    CAnimPhaseMsg() = default;

    void encode(MSG_net& stream) const override;
    void decode(MSG_net& stream) override;

    void set_name(const std::string& name);
    void set_kind(uint16_t kind) { m_kind = kind; }
    uint16_t get_kind() const { return m_kind; }

private:
    uint16_t m_kind = noKind;
};

class CStratResultPhaseMsg : public CMsgObject {
    DECLARE_NET_MSG(CStratResultPhaseMsg)

    static constexpr uint16_t noProvince = 32767;

    void encode(MSG_net& stream) const override;
    void decode(MSG_net& stream) override;

    void set_province(uint16_t province) { m_province = province; }
    uint32_t get_province() const { return m_province; }

private:
    uint16_t m_province = noProvince;
};

class CCampaignSaveMsg : public CMsgObject {
    DECLARE_NET_MSG(CCampaignSaveMsg)

    CCampaignSaveMsg() = default;
    CCampaignSaveMsg(std::string name, uint16_t slot);

    void encode(MSG_net& stream) const override;
    void decode(MSG_net& stream) override;

    uint16_t get_slot() const { return m_slot; }
    const std::string& get_name() const { return m_name; }

private:
    uint16_t m_slot = 0;
    std::string m_name;
};

// A load or save request: the handle of the server object to fill or write, and the slot.
class CSaveMsg : public CMsgObject {
public:
    explicit CSaveMsg(uint32_t object = 0, uint32_t slot = 0) : m_object(object), m_slot(slot) {}

    void encode(MSG_net& stream) const override;
    void decode(MSG_net& stream) override;

    uint32_t get_object() const { return m_object; }
    uint32_t get_slot() const { return m_slot; }

private:
    uint32_t m_object;
    uint32_t m_slot;
};

// Save of the campaign mode's game information.
class CGameInfoSaveMsg : public CSaveMsg {
    DECLARE_NET_MSG(CGameInfoSaveMsg)
    using CSaveMsg::CSaveMsg;
};

class CSavePlayerCityServerMsg : public CSaveMsg {
    DECLARE_NET_MSG(CSavePlayerCityServerMsg)
    using CSaveMsg::CSaveMsg;
};

class CSaveColonyServerMsg : public CSaveMsg {
    DECLARE_NET_MSG(CSaveColonyServerMsg)
    using CSaveMsg::CSaveMsg;
};

class CSaveScenarioServerMsg : public CSaveMsg {
    DECLARE_NET_MSG(CSaveScenarioServerMsg)
    using CSaveMsg::CSaveMsg;
};

// Fills the campaign mode from a savegame's game information.
class CGameInfoLoadMsg : public CSaveMsg {
    DECLARE_NET_MSG(CGameInfoLoadMsg)
    using CSaveMsg::CSaveMsg;
};

// The handle of the server's user list and the slot.
class CLoadUsersServerMsg : public CMsgObject {
    DECLARE_NET_MSG(CLoadUsersServerMsg)

    explicit CLoadUsersServerMsg(uint32_t users = 0, uint32_t slot = 0) : m_users(users), m_slot(slot) {}

    void encode(MSG_net& stream) const override;
    void decode(MSG_net& stream) override;

    uint32_t get_users() const { return m_users; }
    uint32_t get_slot() const { return m_slot; }

private:
    uint32_t m_users;
    uint32_t m_slot;
};

class CSaveUsersServerMsg : public CLoadUsersServerMsg {
    DECLARE_NET_MSG(CSaveUsersServerMsg)
    using CLoadUsersServerMsg::CLoadUsersServerMsg;
};

class CDescriptionSaveMsg : public CMsgObject {
    DECLARE_NET_MSG(CDescriptionSaveMsg)

    CDescriptionSaveMsg() = default;
    CDescriptionSaveMsg(std::string description, uint32_t slot);

    void encode(MSG_net& stream) const override;
    void decode(MSG_net& stream) override;

    const std::string& get_description() const { return m_description; }
    uint32_t get_slot() const { return m_slot; }

private:
    uint32_t m_slot = 0;
    std::string m_description;
};

class CConfirmSaveMsg : public CMsgObject {
    DECLARE_NET_MSG(CConfirmSaveMsg)

    explicit CConfirmSaveMsg(uint32_t success = 0) : m_success(success) {}

    void encode(MSG_net& stream) const override;
    void decode(MSG_net& stream) override;

    bool failed() const { return m_success == 0; }

private:
    uint32_t m_success;
};
