// The installer's start-up and main flow: find and load the setup script,
// ask for the destination, check its free space, copy the files, build the
// Program Manager groups.
#include <cctype>
#include <cstring>

#include "install/copy/copy.h"
#include "install/inf/inf.h"
#include "install/install.h"
#include "install/progman/progman.h"
#include "install/resources/install_ids.h"
#include "platform/dos/dos.h"

HINSTANCE hInstWS = nullptr;
HWND hwndWS = nullptr;
char szSetupPath[SETUP_PATH_SIZE];
char szDiskPath[DISK_PATH_SIZE];
char szSetupInf[DISK_PATH_SIZE];
const char szCaption[] = "Setup Application";
BOOL fMono = FALSE;
int capsScreen = 0;
int dxChar = 8, dyChar = 16;
BOOL fExit = FALSE;
LPCSTR pErrMsg = nullptr;
char bufTmp[TMP_SIZE];

namespace {

const char* const MAIN_CLASS = "wsInstallClass";
// The program ends by returning from WinMain: the main window's destruction
// then posts no quit message (Program Manager may go on after it).
BOOL fEnding = FALSE;

void startup_box(UINT id) {
  char text[512];
  if (LoadString(hInstWS, id, text, sizeof text) == 0) text[0] = 0;
  MessageBox(nullptr, text, szCaption, MB_OK | MB_ICONEXCLAMATION);
}

// Bytes the script asks for: the leading decimal digits of needed.space.minspace.
long required_space() {
  char name[TMP_SIZE];
  char value[TMP_SIZE];
  INFLOOKUP(WSLOADSZ(434, name), value, sizeof value);
  long long n = 0;
  for (const char* p = value; *p >= '0' && *p <= '9'; ++p) {
    n = n * 10 + (*p - '0');
    if (n > 0x7FFFFFFF) n = 0x7FFFFFFF;
  }
  return static_cast<long>(n);
}

// Free bytes on the destination's drive (a lower-case letter counts as its
// upper-case one, a path without a drive as the current drive); 0 when the
// drive cannot be asked.
long available_space() {
  unsigned drive = 0;
  if (std::isalpha(static_cast<unsigned char>(szSetupPath[0])) && szSetupPath[1] == ':')
    drive = static_cast<unsigned>(std::toupper(static_cast<unsigned char>(szSetupPath[0])) - 64);
  dos::diskfree_t free{};
  if (dos::_dos_getdiskfree(drive, &free) != 0) return 0;
  unsigned long long bytes =
      static_cast<unsigned long long>(free.avail_clusters) * free.sectors_per_cluster * free.bytes_per_sector;
  return bytes > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<long>(bytes);
}

void end_main_window() {
  fEnding = TRUE;
  close_progress_now();
  DDEEND();
  if (hwndWS && IsWindow(hwndWS)) DestroyWindow(hwndWS);
  hwndWS = nullptr;
  if (pinfDefault) INFCLOSE(pinfDefault);
}

}  // namespace

LRESULT CALLBACK APPWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wParam) == CMD_STOP) {
        if (FNERRORMSG(432)) {
          close_progress_now();
          DestroyWindow(hwnd);
        }
        return 0;
      }
      break;
    case WM_DESTROY:
      if (hwnd == hwndWS) hwndWS = nullptr;
      if (!fEnding) PostQuitMessage(0);
      return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

BOOL AppInit(HINSTANCE instance, HINSTANCE previous) {
  hInstWS = instance;
  WSSTARTWAIT();
  char name[TMP_SIZE];
  WSLOADSZ(436, name);
  OFSTRUCT found;
  // An empty diskette drive on the way is passed over, not asked about.
  UINT mode = SetErrorMode(SEM_FAILCRITICALERRORS);
  HFILE search = OpenFile(name, &found, OF_EXIST);
  SetErrorMode(mode);
  if (search == HFILE_ERROR) {
    WSENDWAIT();
    startup_box(372);
    return FALSE;
  }
  GlobalCompact(static_cast<DWORD>(-1));
  LPINF image = INFOPEN(found.szPathName);
  WSENDWAIT();
  if (!image) {
    startup_box(393);
    return FALSE;
  }

  HDC dc = GetDC(nullptr);
  fMono = GetDeviceCaps(dc, NUMCOLORS) == 2;
  capsScreen = GetDeviceCaps(dc, RASTERCAPS);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  dxChar = tm.tmAveCharWidth;
  dyChar = tm.tmHeight;
  ReleaseDC(nullptr, dc);

  if (!previous) {
    WNDCLASS wc{};
    wc.lpfnWndProc = APPWNDPROC;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = MAIN_CLASS;
    if (!RegisterClass(&wc)) return FALSE;
  }
  hwndWS = CreateWindow(MAIN_CLASS, "", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
  if (!hwndWS) return FALSE;
  if (!previous && !register_gauge_classes(instance)) return FALSE;
  if (!DDEINIT(instance)) return FALSE;

  fExit = FALSE;
  if (!dos::_getcwd(szDiskPath, sizeof szDiskPath)) szDiskPath[0] = 0;
  lstrcpyn(szSetupInf, szDiskPath, sizeof szSetupInf);
  return TRUE;
}

int PASCAL WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show) {
  // The state of a fresh start (a test process runs the program many times).
  hwndWS = nullptr;
  pinfDefault = nullptr;
  szSetupPath[0] = 0;
  pErrMsg = nullptr;
  fEnding = FALSE;
  reset_yield();
  if (!AppInit(instance, previous)) {
    end_main_window();
    return 0;
  }
  for (;;) {
    if (fDialog(DLG_DESTINATION, hwndWS, wsInstallDlg) <= 0) {
      end_main_window();
      return 1;
    }
    if (available_space() >= required_space()) break;
    FNOKMSGBOX(435);
  }
  PROOPEN(hwndWS, 0);
  char section[TMP_SIZE];
  if (!WSCOPY(WSLOADSZ(332, section))) {
    end_main_window();
    return 0;
  }
  WSPROGMAN(hwndWS);
  end_main_window();
  return 1;
}
