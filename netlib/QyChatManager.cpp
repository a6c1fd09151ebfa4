/*
 * Looks up the keyword of a typed line in a command table and runs its handler, which sends chat
 * packets, changes blocking or filtering, or writes a text to show. A line that matches no command
 * is run as "/say". On the receiving side the flag bits that the handlers set choose the wording
 * of the displayed line, so both directions must agree on them. Names of recipients are resolved
 * through the player list, which has to be set before whispering or blocking by name can find
 * anyone. The sixteen built-ins stay at the front of the table, and several checks rely on that.
 */
#include "netlib/QyChatManager.h"

#include "netlib/QyMulti.h"
#include "netlib/QyPacket.h"
#include "netlib/QyPlayerList.h"

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

// Registered commands are numbered from 16 on, process-wide, never reused.
std::atomic<int32_t> g_nextCommandIndex{16};

constexpr size_t kMaxKeyword = 39;
constexpr size_t kMaxText = 255;
constexpr size_t kMaxName = 63;
// Bounds a line before "/say " is put in front of it; TextFrom then cuts the message itself to 255
// characters.
constexpr size_t kMaxSaidLine = 394;
constexpr size_t kMaxPacketText = 4096;

// These bits are combined in the packet's flags at offset 8. ProcessRcvdPacket tests private
// before public, and question before emote before possessive, so the first match decides the
// wording.
constexpr uint32_t kFlagText = 0x1;
constexpr uint32_t kFlagPrivate = 0x10000;
constexpr uint32_t kFlagPublicOld = 0x20000;
constexpr uint32_t kFlagPublic = 0x40000;
constexpr uint32_t kFlagQuestion = 0x100000;
constexpr uint32_t kFlagEmote = 0x200000;
constexpr uint32_t kFlagPossessive = 0x400000;
constexpr uint32_t kFlagWhisper = 0x800000;

// The context must be the manager itself. ValidateCommandParameters and ProcessUserText pass it
// for the built-ins; registered commands get their own context instead.
CQyChatManager& Manager(void* context)
{
    return *static_cast<CQyChatManager*>(context);
}

// Cuts the text to the buffer size and terminates it, so each buffer passed in must hold
// QY_CHAT_OUTPUT_SIZE bytes. A null output is skipped.
void Output(char* output, const std::string& text)
{
    if (output)
        std::snprintf(output, QY_CHAT_OUTPUT_SIZE, "%s", text.c_str());
}

// The text from the given position of the line, cut to 255 characters.
std::string TextFrom(const char* line, size_t position)
{
    size_t n = std::strlen(line);
    if (position >= n)
        return {};
    return std::string(line + position, std::min(n - position, kMaxText));
}

// The packet has a 20-byte header and 4 zero bytes behind the text, which terminate it. Gives -1
// when the manager has no session object.
int SendChat(CQyChatManager& m, uint32_t from, uint32_t to, uint32_t flags, const std::string& text)
{
    std::vector<uint8_t> packet(text.size() + 24, 0);
    QyPutLong(packet.data(), QYM_KIND_CHAT_TEXT);
    QyPutLong(packet.data() + 8, flags | kFlagText);
    std::memcpy(packet.data() + 20, text.data(), text.size());
    return m.Multi() ? m.Multi()->Send(from, to, packet.data(), uint32_t(packet.size()), 0, 0) : -1;
}

struct Recipients {
    std::vector<uint32_t> ids;
    size_t end = 0;        // just behind the list's last non-blank character
    size_t textStart = 0;  // the message text behind the list
};

// Reads one name or a bracketed list from the given position. For "/whisper [ann bob] hi" and
// start 9, the list ends at 18 and the text starts at 19. Names that the player list does not know
// are skipped, so the ids can be empty although names were typed.
Recipients ReadRecipients(const char* line, size_t start, CQyPlayerList* list)
{
    Recipients r;
    size_t n = std::strlen(line);
    size_t p = std::min(start, n);
    while (p < n && line[p] == ' ')
        ++p;
    r.end = r.textStart = p;
    if (p == n)
        return r;
    // Moves q behind the whole word even when the name is cut to 63 characters. In a list it is
    // called on a character that is neither a blank nor a bracket end, so each call advances and
    // the loop ends.
    auto readName = [&](size_t& q) {
        size_t begin = q;
        while (q < n && line[q] != ' ' && line[q] != ']')
            ++q;
        std::string name(line + begin, std::min(q - begin, kMaxName));
        QyMPlayer_Struct* player = list ? list->FindPlayer(name.c_str()) : nullptr;
        if (player)
            r.ids.push_back(player->id);
    };
    if (line[p] == '[') {
        ++p;
        for (;;) {
            while (p < n && line[p] == ' ')
                ++p;
            if (p == n) {
                // A list that is never closed names nobody.
                r.ids.clear();
                r.end = r.textStart = n;
                return r;
            }
            if (line[p] == ']') {
                ++p;
                break;
            }
            readName(p);
        }
    } else {
        readName(p);
    }
    r.end = p;
    while (p < n && line[p] == ' ')
        ++p;
    r.textStart = p;
    return r;
}

// The list starts behind the first blank, whatever the keyword's length; without a blank it cannot
// tell and gives 0. One known name is enough to be valid.
int RecipientValidator(const char* line, uint32_t, int* prefixLength, int* valid, void* context, uint32_t)
{
    const char* blank = std::strchr(line, ' ');
    if (!blank)
        return 0;
    Recipients r = ReadRecipients(line, size_t(blank - line) + 1, Manager(context).PlayerList());
    if (prefixLength)
        *prefixLength = int(r.end);
    if (valid)
        *valid = r.ids.empty() ? 0 : 1;
    return 1;
}

int NeverValid(const char*, uint32_t, int*, int*, void*, uint32_t)
{
    return 0;
}

// Drops one trailing "?", because the receiver adds it again for the question flag.
int Ask(CQyChatManager& m, uint32_t player, std::string text)
{
    if (!text.empty() && text.back() == '?')
        text.pop_back();
    SendChat(m, player, QYM_ID_ALL, kFlagPublic | kFlagQuestion, text);
    return 0;
}

// Position 5 is just behind "/say ". A trailing "?" turns the line into a question. A trailing "."
// is dropped because the receiver adds one: "/say Hi." is sent as "Hi" and shown as: Ann says,
// "Hi."
int SayHandler(const char* line, uint32_t player, void* context, uint32_t, char*)
{
    std::string text = TextFrom(line, 5);
    if (!text.empty() && text.back() == '?')
        return Ask(Manager(context), player, text);
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    SendChat(Manager(context), player, QYM_ID_ALL, kFlagPublic, text);
    return 0;
}

int AskHandler(const char* line, uint32_t player, void* context, uint32_t, char*)
{
    return Ask(Manager(context), player, TextFrom(line, 5));
}

// Sends a separate packet to each recipient. With no known recipient nothing is sent, and 1 tells
// the caller to show the output.
int WhisperHandler(const char* line, uint32_t player, void* context, uint32_t, char* output)
{
    CQyChatManager& m = Manager(context);
    Recipients r = ReadRecipients(line, 9, m.PlayerList());
    if (r.ids.empty()) {
        Output(output, "No recepients for the whisper\n");
        return 1;
    }
    std::string text = TextFrom(line, r.textStart);
    for (uint32_t id : r.ids)
        SendChat(m, player, id, kFlagPrivate | kFlagWhisper, text);
    return 0;
}

int EmoteHandler(const char* line, uint32_t player, void* context, uint32_t, char*)
{
    SendChat(Manager(context), player, QYM_ID_ALL, kFlagPublic | kFlagEmote, TextFrom(line, 7));
    return 0;
}

int PossessiveHandler(const char* line, uint32_t player, void* context, uint32_t, char*)
{
    SendChat(Manager(context), player, QYM_ID_ALL, kFlagPublic | kFlagPossessive, TextFrom(line, 8));
    return 0;
}

int NothingHandler(const char*, uint32_t, void*, uint32_t, char*)
{
    return 0;
}

int WhoHandler(const char*, uint32_t, void* context, uint32_t, char* output)
{
    CQyPlayerList* list = Manager(context).PlayerList();
    std::string text = "Chat: ";
    int present = 0;
    for (int i = 0; list && i < list->PlayerCount(); ++i) {
        QyMPlayer_Struct* p = list->GetPlayer(i);
        if (p->id == QYM_ID_ALL)
            continue;
        ++present;
        text += p->shortName;
        text += ", ";
    }
    // Cuts the last ", ". When nobody was listed it cuts the ": " of the heading, which leaves
    // "Chat.".
    text.resize(text.size() - 2);
    text += ".\n";
    text += "Total Present: " + std::to_string(present) + ".";
    Output(output, text);
    return 1;
}

int FilterOnHandler(const char*, uint32_t, void* context, uint32_t, char*)
{
    Manager(context).FilterChat(1);
    return 0;
}

int FilterOffHandler(const char*, uint32_t, void* context, uint32_t, char*)
{
    Manager(context).FilterChat(0);
    return 0;
}

int FilterBlockHandler(const char*, uint32_t, void* context, uint32_t, char*)
{
    Manager(context).FilterChat(2);
    return 0;
}

// Mode 1 blocks, 0 unblocks and 2 toggles. Start is the length of the slash, the keyword and one
// blank, such as 9 for "/blockon ", so it must change together with the keyword in the table.
template <int Mode, size_t Start>
int BlockHandler(const char* line, uint32_t, void* context, uint32_t, char*)
{
    CQyChatManager& m = Manager(context);
    for (uint32_t id : ReadRecipients(line, Start, m.PlayerList()).ids) {
        if (Mode == 2)
            m.ToggleChat(id);
        else
            m.BlockChat(id, Mode);
    }
    return 0;
}

int HelpHandler(const char*, uint32_t, void*, uint32_t, char* output)
{
    Output(output, "This is a help string\n");
    return 1;
}

}  // namespace

CQyChatManager::CQyChatManager(CQyMulti* multi) : m_multi(multi)
{
    struct Builtin {
        const char* keyword;
        QyChatValidator validator;
        QyChatHandler handler;
    };
    // The position in this table becomes the command's index, 0 to 15. A null validator and
    // NeverValid both make ValidateCommandParameters return 0.
    static const Builtin builtins[16] = {
        {"say", nullptr, &SayHandler},
        {"ask", nullptr, &AskHandler},
        {"whisper", &RecipientValidator, &WhisperHandler},
        {"emote", nullptr, &EmoteHandler},
        {"emote'", nullptr, &PossessiveHandler},
        {"shout", nullptr, &NothingHandler},
        {"sendout", &NeverValid, &NothingHandler},
        {"who", nullptr, &WhoHandler},
        {"locate", &NeverValid, &NothingHandler},
        {"filteron", nullptr, &FilterOnHandler},
        {"filteroff", nullptr, &FilterOffHandler},
        {"filterblock", nullptr, &FilterBlockHandler},
        {"blockon", &RecipientValidator, &BlockHandler<1, 9>},
        {"blockoff", &RecipientValidator, &BlockHandler<0, 10>},
        {"blocktoggle", &RecipientValidator, &BlockHandler<2, 13>},
        {"help", nullptr, &HelpHandler},
    };
    for (int i = 0; i < 16; ++i)
        m_commands.push_back({i, builtins[i].keyword, builtins[i].validator, builtins[i].handler, nullptr, 0});
}

CQyChatManager::~CQyChatManager() = default;

// Keeps the pointer without owning it; the list must outlive its use by the built-ins.
void CQyChatManager::SetPlayerList(CQyPlayerList* list)
{
    m_list = list;
}

// Keywords are compared without case, so "SAY" is taken as well and a built-in cannot be replaced.
// A missing keyword or handler also gives -1; the validator may be null.
int CQyChatManager::RegisterCommandCallback(const char* keyword, QyChatValidator validator, QyChatHandler handler,
                                            void* context, uint32_t user)
{
    if (!keyword || !handler || CommandCallbackRegistered(keyword) != -1)
        return -1;
    int32_t index = g_nextCommandIndex++;
    m_commands.push_back({index, keyword, validator, handler, context, user});
    return index;
}

int CQyChatManager::UnregisterCommandCallback(int index)
{
    // Keeps the built-ins in the first sixteen places, and also catches the -1 that the keyword
    // overload passes on for an unknown keyword.
    if (index <= 15)
        return -1;
    auto it = std::find_if(m_commands.begin(), m_commands.end(), [index](const QyChatCommand& c) { return c.index == index; });
    if (it == m_commands.end())
        return -1;
    m_commands.erase(it);
    return 0;
}

int CQyChatManager::UnregisterCommandCallback(const char* keyword)
{
    return UnregisterCommandCallback(CommandCallbackRegistered(keyword));
}

int CQyChatManager::CommandCallbackRegistered(const char* keyword)
{
    if (!keyword)
        return -1;
    for (const QyChatCommand& c : m_commands)
        if (strcasecmp(c.keyword.c_str(), keyword) == 0)
            return c.index;
    return -1;
}

int CQyChatManager::IsSystemKeyword(const char* word)
{
    if (!word)
        return 0;
    for (int i = 0; i < 16; ++i)
        if (strcasecmp(m_commands[size_t(i)].keyword.c_str(), word) == 0)
            return 1;
    return 0;
}

// The keyword runs from behind the slash to the first blank and is compared without case. The
// result points into m_commands, so it is valid only until a command is added or removed.
const QyChatCommand* CQyChatManager::FindCommand(const char* line) const
{
    if (!line || line[0] != '/' || line[1] == 0 || line[1] == ' ')
        return nullptr;
    const char* end = std::strchr(line + 1, ' ');
    size_t n = end ? size_t(end - line - 1) : std::strlen(line + 1);
    if (n > kMaxKeyword)
        return nullptr;
    std::string keyword(line + 1, n);
    for (const QyChatCommand& c : m_commands)
        if (strcasecmp(c.keyword.c_str(), keyword.c_str()) == 0)
            return &c;
    return nullptr;
}

int CQyChatManager::ValidateCommandParameters(const char* line, uint32_t player, int* prefixLength, int* valid)
{
    const QyChatCommand* c = FindCommand(line);
    if (!c || !c->validator)
        return 0;
    bool builtin = c->index < 16;
    return c->validator(line, player, prefixLength, valid, builtin ? this : c->context, builtin ? 0 : c->user);
}

int CQyChatManager::ProcessUserText(const char* line, uint32_t player, CQyPlayerList*, char* output)
{
    if (!line)
        return 0;
    std::string text = line;
    const QyChatCommand* c = FindCommand(line);
    if (!c) {
        // Unknown commands end here too: "/foo bar" becomes "/say /foo bar" and is said as typed.
        text = "/say " + std::string(line, std::min(std::strlen(line), kMaxSaidLine));
        c = FindCommand(text.c_str());
        if (!c)
            return 0;
    }
    char scratch[QY_CHAT_OUTPUT_SIZE];
    char* out = output ? output : scratch;
    bool builtin = c->index < 16;
    // Copied out of the table before the call: a handler that registers or unregisters commands
    // can move the entries and leave c dangling.
    QyChatHandler handler = c->handler;
    void* context = builtin ? this : c->context;
    uint32_t user = builtin ? 0 : c->user;
    return handler(text.c_str(), player, context, user, out);
}

// Sender and addressee must both be in the list, else -1. A packet addressed to QYM_ID_ALL
// therefore needs an entry with that id.
int CQyChatManager::ProcessRcvdPacket(const QyGameChat_Struct* packet, uint32_t ownId, uint32_t sender,
                                      uint32_t addressee, CQyPlayerList* list, char* output)
{
    if (!packet || !list)
        return -1;
    QyMPlayer_Struct* from = list->FindPlayer(sender);
    if (!from || !list->FindPlayer(addressee))
        return -1;
    // The length is bounded, so a text without a terminator is read for at most 4096 bytes.
    std::string text(packet->text, strnlen(packet->text, kMaxPacketText));
    std::string name(from->shortName, strnlen(from->shortName, sizeof from->shortName));
    uint32_t flags = packet->flags;
    std::string line;
    if (flags & kFlagPrivate) {
        if (sender == ownId)
            line = "You whispered, \"" + text + "\"";
        else
            line = name + ((flags & kFlagWhisper) ? " whispers to you \"" : " sends to say \"") + text + "\"";
    } else if (flags & (kFlagPublicOld | kFlagPublic)) {
        const char* opener = " says, \"";
        const char* closer = ".\"";
        if (flags & kFlagQuestion) {
            opener = " asks, \"";
            closer = "?\"";
        } else if (flags & kFlagEmote) {
            opener = " ";
            closer = "";
        } else if (flags & kFlagPossessive) {
            opener = "'s ";
            closer = "";
        }
        // An exclamation mark replaces the added full stop, as in: Ann says, "Stop!"
        if (!text.empty() && text.back() == '!')
            closer = "\"";
        line = name + opener + text + closer;
    } else {
        Output(output, "Unknown chat packet :-p");
        return -1;
    }
    Output(output, line);
    return 0;
}

int CQyChatManager::ToggleChat(uint32_t player)
{
    return BlockChat(player, ChatBlocked(player) ? 0 : 1);
}

int CQyChatManager::BlockChat(uint32_t player, int on)
{
    return m_multi ? m_multi->BlockChat(player, on) : -1;
}

int CQyChatManager::ChatBlocked(uint32_t player)
{
    return m_multi ? m_multi->ChatBlocked(player) : 0;
}

int CQyChatManager::FilterChat(int mode)
{
    return m_multi ? m_multi->FilterChat(mode) : -1;
}
