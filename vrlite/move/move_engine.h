// The move engine: copies the files below a directory that match a file
// pattern and whose last-write stamps lie inside a date window to a
// destination directory, gives each copy the source's stamp and attributes,
// and deletes the source once its copy is complete. Subdirectories are walked
// depth first and recreated below the destination as files are written into
// them; emptied source subdirectories can be removed. A destination that runs
// out of room, and files larger than the whole medium, are reported to the
// caller (the Move dialog), which lets the user change disks and walks again.
// Progress shows in the modeless Move Status window (MOVESTAT), whose Cancel
// stops the run.
//
// A source file is deleted only when its copy has been written whole under a
// temporary name, closed, found at its full size, compared with the source
// when the DOS verify flag is on, and has then taken its own name; an older
// file of that name on the destination is replaced only at that moment.
#pragma once

#include <cstdint>

#include "platform/win/windows.h"
#include "vrlite/fs/date_window.h"

// The state of the move in progress (one for the program). The status window
// is statusWindow (vrlite/app/app.h); anyFileFound (vrlite/fs/selection.h)
// and linesListed (vrlite/app/status_list.h) serve the move as every walk.
struct MoveProgress {
  short spaceShortage;        // a file could not be placed for lack of room on the destination
  short tooLarge;             // a file was skipped: it is larger than the whole destination medium
  unsigned short filesMoved;  // shown in 1150
  std::uint32_t bytesMoved;   // shown in 1145
  short keptSourceTold;       // the user has been told that a copied file stays on the source
};
extern MoveProgress moveProgress;

// Lines the list of the Move Status window keeps.
inline constexpr int MOVE_LIST_LINES = 10;
// The copy buffer the Move dialog supplies.
inline constexpr unsigned MOVE_BUFFER_SIZE = 61440;

// Creates the Move Status window (MOVESTAT with MOVEDISPLAY) owned by owner;
// null when it cannot be made.
HWND create_move_status(HWND owner);

// Starts a move: totals, flags and the list of copied files that stayed on
// the source all cleared, and 0 shown in the four number fields of status.
void begin_move(HWND status);
// Ends a move: forgets the files that stayed on the source.
void end_move();

// Tells that the drive of path is not ready: "Sourcedrive D is not ready."
// for a source, "Destination drive A: is not ready." for a destination, with
// buttons (MB_OK, MB_RETRYCANCEL) and the warning icon; the box's answer.
int tell_drive_not_ready(const char* path, bool destination, UINT buttons);

// Asks whether source is to be moved to destination ("Do you want to
// move: ..."), Yes/No/Cancel; Cancel also sets cancelFlag. True at once when
// verify is off; true only for Yes otherwise.
bool confirm_move_file(HWND owner, const char* source, const char* destination, int verify);

// Moves the files of source_pattern ("C:\DATA\*.TXT", whose text after the
// last backslash is file_pattern) to destination ("A:\DATA\", ending with a
// backslash), then, with include_subdirectories, each subdirectory's files to
// the same-named directory below destination, depth first; with
// delete_empty, every source subdirectory the walk leaves empty is removed
// (the top directory of source_pattern never is). Each file is copied through
// buffer (buffer_size bytes), asked about first when verify is set. The
// caller has made the status window and called begin_move; results are in
// moveProgress and anyFileFound. Stops at the next file once cancelFlag is set.
void move_tree(const char* source_pattern, const char* destination, int include_subdirectories,
               const char* file_pattern, char* buffer, unsigned buffer_size, const DateWindow& window, int verify,
               int delete_empty);
