// Program Manager groups and items from the setup script: the window
// placement, one conversation for all groups, the items of each group, the
// groups without a marker minimised and the first marked one activated.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "install/copy/copy.h"
#include "install/inf/inf.h"
#include "install/install.h"
#include "install/progman/progman.h"

namespace {

// Turns script sections into Program Manager command strings and sends them over one DDE
// conversation. WSPROGMAN walks the group list, and for each group FMOPEN opens or reuses the
// conversation before the items are added. Later passes minimise and activate groups, and FMCLOSE
// ends the conversation. hWndProgman is the shared state: while it is null, send does nothing.
constexpr int COMMAND_SIZE = 512;

BOOL send(LPCSTR format, ...) __attribute__((format(printf, 1, 2)));
BOOL send(LPCSTR format, ...) {
  if (!hWndProgman) return FALSE;  // no conversation: nobody to answer
  char command[COMMAND_SIZE];
  va_list args;
  va_start(args, format);
  std::vsnprintf(command, sizeof command, format, args);
  va_end(args);
  return DDEEXEC(hWndProgman, command);
}

}  // namespace

void SETPROGMANSIZE() {
  HDC dc = GetDC(nullptr);
  int w = GetDeviceCaps(dc, HORZRES);
  int h = GetDeviceCaps(dc, VERTRES);
  ReleaseDC(nullptr, dc);
  char text[64];
  // Leaves a tenth of the screen free on each side: 640 by 480 gives "64 48 576 384 1".
  std::snprintf(text, sizeof text, "%d %d %d %d 1", w / 10, h / 10, w - w / 10, h - 2 * (h / 10));
  WritePrivateProfileString("Settings", "Window", text, "progman.ini");
}

HWND FMOPEN(LPCSTR group, BOOL delete_first) {
  if (!hWndProgman) {
    HWND server = DDEINITIATE("PROGMAN", "PROGMAN");
    if (!server) {
      WinExec("PROGMAN", SW_SHOWNORMAL);
      server = DDEINITIATE("PROGMAN", "PROGMAN");
    }
    if (!server) return nullptr;
    hWndProgman = server;
    BringWindowToTop(server);
    ShowWindow(server, SW_RESTORE);
    // Keeps the user's mouse and keyboard out of Program Manager while groups are built; FMCLOSE
    // enables it again.
    EnableWindow(server, FALSE);
  }
  if (delete_first) send("[deletegroup(%s)]", group);
  send("[creategroup(%s)]", group);
  return hWndProgman;
}

void FMADDITEM(LPCSTR description, LPCSTR program, LPCSTR icon, int index) {
  // A null icon becomes an empty field, so the index keeps its place as the fourth argument.
  send("[additem(%s,\"%s\",%s,%d)]", program, description, icon ? icon : "", index);
}

void FMMINIMIZE(LPCSTR group) { send("[showgroup(%s,2)]", group); }

// Creating a group that already exists just activates it.
void FMACTIVATE(LPCSTR group) { send("[creategroup(%s)]", group); }

void FMCLOSE() {
  if (!hWndProgman) return;
  if (IsWindow(hWndProgman)) EnableWindow(hWndProgman, TRUE);
  send("[exitprogman(1)]");
  // Cleared only after the exit command, because send needs the handle.
  hWndProgman = nullptr;
}

BOOL WSPROGMAN(HWND owner) {
  // Written before FMOPEN can start Program Manager, which reads its placement at start-up.
  SETPROGMANSIZE();
  char section[TMP_SIZE];
  LPSTR groups = INFFINDSECTION(nullptr, WSLOADSZ(354, section));
  if (!groups) return FALSE;
  PROOPEN(owner, 0);
  PROSETTEXT(ID_STATUS1, WSLOADSZ(431, nullptr));
  PROSETBARRANGE(INFLINECOUNT(groups));
  bool going = true;
  for (LPSTR line = groups; line && going; line = INFNEXTLINE(line)) {
    char name[TMP_SIZE];
    INFPARSEFIELD(line, 1, name, sizeof name);
    PROSETTEXT(ID_STATUS2, name);
    if (FMOPEN(name, FALSE)) {
      for (LPSTR item = INFFINDSECTION(nullptr, name); item; item = INFNEXTLINE(item)) {
        char description[TMP_SIZE];
        char file[TMP_SIZE];
        char number[TMP_SIZE];
        INFPARSEFIELD(item, 1, description, sizeof description);
        INFPARSEFIELD(item, 2, file, sizeof file);
        // A missing fourth field selects icon 0.
        int index = INFPARSEFIELD(item, 4, number, sizeof number) ? std::atoi(number) : 0;
        char program[DISK_PATH_SIZE];
        lstrcpyn(program, szSetupPath, sizeof program);
        // Only the file's name is kept from the script; the directory is the one the user chose.
        CATPATH(program, FILENAME(file), sizeof program);
        PROSETTEXT(ID_STATUS3, description);
        FMADDITEM(description, program, program[0] ? program : nullptr, index);
      }
    }
    PRODELTAPOS(1);
    // A quit message ends the loop after the current group and skips both passes below, but
    // FMCLOSE still runs and the result is still TRUE.
    going = WSYIELD() != FALSE;
  }
  if (going) {
    for (LPSTR line = groups; line; line = INFNEXTLINE(line)) {
      char name[TMP_SIZE];
      char marker[TMP_SIZE];
      INFPARSEFIELD(line, 1, name, sizeof name);
      // An absent marker and an empty one are treated alike.
      if (!INFPARSEFIELD(line, 2, marker, sizeof marker) || !marker[0]) FMMINIMIZE(name);
    }
    // A separate pass after all the minimising, so the activated group is the last one touched.
    // Only the first marked group is activated.
    for (LPSTR line = groups; line; line = INFNEXTLINE(line)) {
      char name[TMP_SIZE];
      char marker[TMP_SIZE];
      INFPARSEFIELD(line, 1, name, sizeof name);
      if (INFPARSEFIELD(line, 2, marker, sizeof marker) && marker[0]) {
        FMACTIVATE(name);
        break;
      }
    }
  }
  FMCLOSE();
  PROCLOSE();
  return TRUE;
}
