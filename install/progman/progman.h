// Program Manager groups: the window placement in PROGMAN.INI, the groups and
// items the setup script names, and the DDE conversation that makes them.
#pragma once

#include "platform/win/windows.h"

extern HWND hwndDDE;      // the installer's own hidden DDE window ("ddeClass")
extern HWND hwndServer;   // the window that answered the last initiate
extern HWND hWndProgman;  // the conversation's server, 0 when none
extern BOOL fInitiate;    // an initiate is in progress
extern BOOL fAck;         // the last acknowledgement was positive

// Builds every group of "progman.groups"; FALSE when there is no such section.
BOOL WSPROGMAN(HWND owner);
// Writes Program Manager's window placement from the screen size.
void SETPROGMANSIZE();
// Opens the conversation (starting Program Manager when none answers) and
// creates or activates the group; the server, or 0.
HWND FMOPEN(LPCSTR group, BOOL delete_first);
void FMADDITEM(LPCSTR description, LPCSTR program, LPCSTR icon, int index);
void FMMINIMIZE(LPCSTR group);
void FMACTIVATE(LPCSTR group);
void FMCLOSE();

// The DDE client.
BOOL DDEINIT(HINSTANCE instance);
HWND DDEINITIATE(LPCSTR application, LPCSTR topic);
BOOL DDEEXEC(HWND server, LPCSTR command);
BOOL DDEWAIT(HWND server);
void DDETERMINATE(HWND from);
LRESULT CALLBACK DDEWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Destroys the DDE window at the end of the program.
void DDEEND();
