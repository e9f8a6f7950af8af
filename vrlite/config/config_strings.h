// Numbered strings and the message box of the configuration store.
#pragma once

#include "platform/win/windows.h"
#include "vrlite/config/config_bytes.h"

inline constexpr int STR_MEMORY_ERROR = 16;  // "Memory allocation error.\r  Closing Vorlane Setup."
inline constexpr int STR_OPEN_ERROR = 17;    // "File error opening Vorlane.cfg ..."
inline constexpr int STR_READ_ERROR = 18;    // "File error reading Vorlane.cfg ..."
inline constexpr int STR_WRITE_ERROR = 19;   // "File error writing Vorlane.cfg ..."
inline constexpr int STR_DOS_DRIVERS = 20;   // "DOS DEVICE DRIVERS"
inline constexpr int STR_PROGRAMS = 21;      // "EXECUTABLE PROGRAMS"

inline constexpr char CONFIG_CAPTION[] = "Vorlane Lite";

// A beep, then string_id in a stop box (caption null: none).
void show_config_error(HWND owner, int string_id, LPCSTR caption, UINT modality);

// The allocators of config_records.h as the parser's node maker.
const ConfigNodeMaker& program_node_maker();
