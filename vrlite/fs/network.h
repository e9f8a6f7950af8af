// Network paths ("\\SERVER\SHARE\DIR\FILE"): connected to a free drive letter
// through the DOS redirector for as long as a command needs them, the
// password sent with the next connection and the dialog that asks for it,
// and the messages of the network errors.
#pragma once

#include "platform/win/windows.h"
#include "vrlite/fs/text.h"

// The password sent with the next connection, at most 8 characters. Set by
// the password dialog (and by utilities that keep passwords of their own);
// cleared by the path check for paths that are not network paths. It is
// never shown, logged or kept anywhere else.
extern Text<9> networkPassword;
// "\\SERVER\SHARE" of the last connection attempt (the Navigate dialog
// shows it beside the drive it connected).
extern Text<128> connectedShare;
// The drive path of the last successful connection: "F:\" and the rest of
// the network path behind the share.
extern Text<128> connectedPath;
// The role of the path being asked for ("Source", "Destination", "Purge",
// "What Not"), put here by a dialog before a path check or a Navigate
// dialog; also scratch text.
inline constexpr int VERB_BUFFER_SIZE = 250;
extern char verbBuffer[VERB_BUFFER_SIZE];

// True when path begins with two backslashes.
bool is_network_path(const char* path);

// Connects the share of a network path to the first free drive letter A:-Y:
// with networkPassword. Returns connectedPath ("F:\DIR" for
// "\\SERVER\SHARE\DIR"), or null when it cannot (the reason has been shown,
// in a box owned by owner).
const char* connect_network_path(HWND owner, const char* path);

// Ends the connection of drive_path: cuts drive_path to "F:" in place and
// cancels that redirection. 0, or 1 when the redirector refused (shown,
// naming shown_path).
int disconnect_network_path(HWND owner, char* drive_path, const char* shown_path);

// The password dialog PWORD: when it closes, networkPassword holds what was
// typed (at most 8 characters). The prompt names the role in verbBuffer.
void ask_network_password(HWND owner);
BOOL CALLBACK VR_PWORD(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The message of a DOS error number from the redirector, naming path where
// the message has a place for it.
void show_network_error(HWND owner, unsigned code, const char* path);
