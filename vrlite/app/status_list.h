// The list of a status window that shows the last few files a run handled,
// newest at the bottom. One line count serves whichever such list is on
// screen: the backup's, the purge's or the move's.
#pragma once

#include <cstdint>

#include "platform/win/windows.h"

// Lines the status list on screen holds. A run sets it to 0 when it opens its
// status window; a run inside another run (the purge of a diskette during a
// backup) keeps the outer value and puts it back afterwards.
extern short linesListed;

// Appends text as the bottom line of list list_id of status; when the list
// already holds `most` lines, its top line goes first.
void list_status_line(HWND status, int list_id, const char* text, int most);

// The control `id` of status window `status`, looked up once for the window
// instead of among all its controls at every change: a status window keeps
// the controls its template made while it is open, and one made anew has a
// handle of its own. Null when the window has no such control.
HWND status_item(HWND status, int id);

// Shows value in decimal as the text of control `id` of status; nothing when
// status is null or has no such control. Without a format to parse: a run
// shows its byte counts many times for every file.
void show_status_number(HWND status, int id, std::uint32_t value);
