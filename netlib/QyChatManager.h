#pragma once
// Chat commands: turns a typed line ("/say ...", "/whisper [a b] ...", "/who") into chat packets or
// a text to show, and a received chat packet into a line of text.
#include "netlib/QyExport.h"
#include "netlib/QyPlugin.h"

#include <cstdint>
#include <string>
#include <vector>

class CQyMulti;
class CQyPlayerList;

// The output buffer of a command or of a formatted packet holds at least this many bytes.
constexpr size_t QY_CHAT_OUTPUT_SIZE = 4400;

// Checks a command line: sets the length of its command prefix and whether its parameters are
// valid. Returns 0 when it cannot tell.
typedef int (*QyChatValidator)(const char* line, uint32_t player, int* prefixLength, int* valid, void* context,
                               uint32_t user);
// Runs a command; 1 when the output holds a text to show to the user.
typedef int (*QyChatHandler)(const char* line, uint32_t player, void* context, uint32_t user, char* output);

struct QyChatCommand {
    int32_t index;
    std::string keyword;
    QyChatValidator validator;
    QyChatHandler handler;
    void* context;
    uint32_t user;
};

class QY_EXPORT CQyChatManager {
public:
    explicit CQyChatManager(CQyMulti* multi);
    ~CQyChatManager();
    CQyChatManager(const CQyChatManager&) = delete;
    CQyChatManager& operator=(const CQyChatManager&) = delete;

    void SetPlayerList(CQyPlayerList* list);
    // The new command's index, or -1 when the keyword is taken.
    int RegisterCommandCallback(const char* keyword, QyChatValidator validator, QyChatHandler handler, void* context,
                                uint32_t user);
    // -1 for a built-in or an unknown command, else 0.
    int UnregisterCommandCallback(int index);
    int UnregisterCommandCallback(const char* keyword);
    // The keyword's index, or -1.
    int CommandCallbackRegistered(const char* keyword);
    int IsSystemKeyword(const char* word);
    int ValidateCommandParameters(const char* line, uint32_t player, int* prefixLength, int* valid);
    // Runs the line's command (a line that is no command is said); 1 when the output holds a text.
    int ProcessUserText(const char* line, uint32_t player, CQyPlayerList* list, char* output);
    // Formats a received chat text packet into the output; 0, or -1.
    int ProcessRcvdPacket(const QyGameChat_Struct* packet, uint32_t ownId, uint32_t sender, uint32_t addressee,
                          CQyPlayerList* list, char* output);
    int ToggleChat(uint32_t player);
    int BlockChat(uint32_t player, int on);
    int ChatBlocked(uint32_t player);
    int FilterChat(int mode);

    // For the built-in commands.
    CQyMulti* Multi() { return m_multi; }
    CQyPlayerList* PlayerList() { return m_list; }

private:
    const QyChatCommand* FindCommand(const char* line) const;

    CQyMulti* m_multi;
    CQyPlayerList* m_list = nullptr;
    std::vector<QyChatCommand> m_commands;
};
