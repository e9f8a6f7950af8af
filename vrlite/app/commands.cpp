// The main window's commands: the four utilities, help and the About box.
#include "vrlite/app/main_window.h"
#include "vrlite/backup/backup.h"
#include "vrlite/move/move_dialog.h"
#include "vrlite/purge/purge_dialog.h"
#include "vrlite/resources/vrlite_ids.h"
#include "vrlite/restore/restore.h"

namespace {

// The four utilities, each a modal dialog. This table is where a utility's
// dialog is wired in: `open` runs it (null while it is not built yet, and
// the command then does nothing); `repaint` marks the utilities after which
// the panel's last-backup line may have changed.
struct UtilityCommand {
  int id;
  void (*open)(HWND main_window);
  bool repaint;
};

const UtilityCommand utilityCommands[] = {
    {IDM_BACKUP, open_backup_dialog, true},  // VRSTRTBU with START_BU
    {IDM_RESTORE, open_restore, false},      // RESTORE with RESTORE
    {IDM_PURGE, open_purge_dialog, false},   // VRPURGE with VRPURGE
    {IDM_MOVE, open_move_dialog, false},     // VRMOVE with MOVE
};

void open_help(HWND hwnd, LPCSTR file, UINT command, DWORD data) {
  char path[PATH_SIZE];
  if (program_file_path(path, file)) WinHelp(hwnd, path, command, data);
}

}  // namespace

void quit_help(HWND hwnd) { open_help(hwnd, "vrlite.hlp", HELP_QUIT, 0); }

LRESULT main_command(HWND hwnd, int id) {
  for (const UtilityCommand& command : utilityCommands) {
    if (command.id != id) continue;
    if (command.open != nullptr) command.open(hwnd);
    if (command.repaint) InvalidateRect(hwnd, nullptr, FALSE);
    return 1;
  }
  switch (id) {
    case IDM_HELP:
      open_help(hwnd, "vrlite.hlp", HELP_CONTEXT, HELP_CONTEXT_MAIN);
      break;
    case IDM_OTHER_PRODUCTS:
      open_help(hwnd, "upgrade.hlp", HELP_INDEX, 0);
      break;
    case IDM_HELP_ON_HELP:
      open_help(hwnd, "vrlite.hlp", HELP_HELPONHELP, 0);
      break;
    case IDM_ABOUT:
      DialogBox(hInstance, "AboutBox", hwnd, ABOUT);
      break;
    default:
      break;
  }
  return 1;
}
