// Help buttons: the topic of vrlite.hlp that explains the dialog at hand.
#include "vrlite/app/app.h"

void open_help_topic(HWND owner, DWORD context) {
  char path[PATH_SIZE];
  if (program_file_path(path, "vrlite.hlp")) WinHelp(owner, path, HELP_CONTEXT, context);
}
