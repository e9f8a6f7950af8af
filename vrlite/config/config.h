// Loading, defaulting and saving vorlane.cfg in the program directory.
#pragma once

#include "vrlite/config/config_records.h"

// The configuration from vorlane.cfg, the defaults when the file cannot be
// opened, or null when it cannot be read (the reason has been shown, in a
// box owned by main_window): the program must then end.
ConfigRoot* load_configuration(HWND main_window);
// A new configuration: default header and the three standard exclusions.
ConfigRoot* default_configuration(HWND main_window);
// Writes configRoot back to vorlane.cfg; failures are shown. The previous
// file stays as it was unless the whole new one has been written.
void save_configuration();
