#pragma once
// Messages of the menu: what game the server sets up and the players' log-in; and the chat line
// that the network object hands to its owner for every line the session library delivers, with
// the network object's history of the last lines.
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "model/core/MsgObject.h"
#include "model/db/UserArray.h"

// The set-up of a game as the menu fills it; travels whole.
struct ScenarioInfo {
    uint32_t m_gameKind = 4;      // 0 new campaign, 1 loaded campaign, 2 skirmish, 3 death match, 4 none
    uint32_t m_skirmishValue = 0; // 15 for a skirmish
    uint32_t m_reserved = 0;
    uint32_t m_difficulty = 0;    // of a new campaign
    uint32_t m_savegameSlot = 0;  // of a loaded campaign
    uint32_t m_deathMatch[3] = {}; // set-up values of a death match
    char m_scenarioName[260] = {}; // of a skirmish or death match, NUL-terminated
    uint8_t m_extra[100] = {};

    std::string scenarioName() const { return ReadFixedText(m_scenarioName, sizeof(m_scenarioName)); }
    void setScenarioName(const std::string& name) { WriteFixedText(m_scenarioName, sizeof(m_scenarioName), name); }
};
static_assert(sizeof(ScenarioInfo) == 392);
static_assert(std::is_trivially_copyable_v<ScenarioInfo>);

class CMenuScenarioInfo : public CMsgObject {
public:
    // A zeroed block of game kind 4, then the given block copied whole.
    explicit CMenuScenarioInfo(const ScenarioInfo* info = nullptr);

    void encode(MSG_net& stream) const override;
    void decode(MSG_net& stream) override;

    const ScenarioInfo& get_info() const { return m_info; }

private:
    ScenarioInfo m_info;
};

class CMenuScenarioInfo_Client : public CMenuScenarioInfo {
    DECLARE_NET_MSG(CMenuScenarioInfo_Client)
    using CMenuScenarioInfo::CMenuScenarioInfo;
};

// The server's echo of the block it now holds.
class CMenuScenarioInfo_Server : public CMenuScenarioInfo {
    DECLARE_NET_MSG(CMenuScenarioInfo_Server)
    using CMenuScenarioInfo::CMenuScenarioInfo;
};

class CMenuPlayerLogin : public CMsgObject {
public:
    // A zeroed record of colour 6 (none), then the given record copied whole.
    explicit CMenuPlayerLogin(const UserInfo* user = nullptr);

    void encode(MSG_net& stream) const override;
    void decode(MSG_net& stream) override;

    const UserInfo& get_user() const { return m_user; }

protected:
    void write_record(MSG_net& stream, bool withPassword) const;

    UserInfo m_user;
};

class CMenuPlayerLogin_Client : public CMenuPlayerLogin {
    DECLARE_NET_MSG(CMenuPlayerLogin_Client)
    using CMenuPlayerLogin::CMenuPlayerLogin;
};

// The accepted log-in as every client sees it: its password never leaves the server, neither in
// the message object nor on the wire.
class CMenuPlayerLogin_Server : public CMenuPlayerLogin {
    DECLARE_NET_MSG(CMenuPlayerLogin_Server)

    CMenuPlayerLogin_Server() = default;
    explicit CMenuPlayerLogin_Server(const UserInfo* user);

    void encode(MSG_net& stream) const override;
    void decode(MSG_net& stream) override;
};

class CMenuPlayerLoginFailed : public CMsgObject {
    DECLARE_NET_MSG(CMenuPlayerLoginFailed)

    // 0 unknown or already used name, 1 wrong password.
    explicit CMenuPlayerLoginFailed(uint32_t code = 0) : m_code(code) {}

    void encode(MSG_net& stream) const override;
    void decode(MSG_net& stream) override;

    uint32_t get_code() const { return m_code; }

private:
    uint32_t m_code;
};

// The automatic log-in of a client while a saved game is loaded.
class CMenuPlayerLoginAuto : public CMsgObject {
    DECLARE_NET_MSG(CMenuPlayerLoginAuto)
};

// Built by the network object with sender 0 and sent to its own address.
class CChatMsg : public CMsgObject {
    DECLARE_NET_MSG(CChatMsg)

    static constexpr uint32_t kTextSize = 256;

    CChatMsg() = default;
    // The text is kept to the 255 characters its field holds.
    CChatMsg(const std::string& text, uint32_t sender);

    void encode(MSG_net& stream) const override;
    void decode(MSG_net& stream) override;

    const std::string& GetText() const { return m_text; }
    uint32_t GetSender() const { return m_sender; }

private:
    std::string m_text;
    uint32_t m_sender = 0;
};

class CChatMsgStore {
public:
    struct internal_item {
        std::string text;
        uint32_t sender;
    };
    static constexpr std::size_t kLimit = 20;

    std::size_t GetCount() const { return m_items.size(); }
    // Appends the line, dropping the oldest while more than 20 are held.
    void Add(const std::string& text, uint32_t sender);
    // False with an empty text and sender 0 outside 0 .. count - 1.
    bool Get(std::size_t index, std::string& text, uint32_t& sender) const;

private:
    std::vector<internal_item> m_items;
};
