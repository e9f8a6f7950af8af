// The main window's parts shared between its files.
#pragma once

#include "vrlite/app/app.h"

inline constexpr char MAIN_CLASS[] = "VRLiteWClass";
inline constexpr char MAIN_TITLE[] = "Vorlane Lite";
inline constexpr int MAIN_WIDTH = 480;
inline constexpr int MAIN_HEIGHT = 300;

// The main window's commands, from the menu or a button; each answers 1.
LRESULT main_command(HWND hwnd, int id);
// Tells the help program that the program's help is no longer needed.
void quit_help(HWND hwnd);
