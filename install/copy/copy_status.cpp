// What the user sees of the copy: the status callback, the file-copy error box
// (template 19) and the insert-disk dialog (template 16).
#include <cstdio>
#include <cstring>

#include "install/copy/copy.h"
#include "install/inf/inf.h"
#include "install/install.h"
#include "install/resources/install_ids.h"
#include "platform/dos/dos.h"

namespace {

// Answers the questions a running copy asks of the user. WSCOPYSTATUS sorts them by kind: progress
// goes to the status line and bar, while errors and missing diskettes open a dialog whose
// EndDialog value travels back as the callback's answer. The dialog procedures get their data
// through file-level pointers, diskRequest and pErrMsg, which must be set before the dialog opens.
// CS_BEGIN has to come before CS_END, which puts back the error mode saved here.
UINT savedErrorMode = 0;

// The insert-disk dialog's request: the diskette and the caller's path buffer.
struct DiskRequest {
  char disk;
  LPSTR path;
  int size;
};
// Points at a local of WSINSERTDISK, so it holds only while that dialog runs.
DiskRequest* diskRequest = nullptr;

char errorText[512];

// The "disks" label of the diskette: field 2 of its line.
void disk_label(char disk, LPSTR out, int size) {
  out[0] = 0;
  char key[2] = {disk, 0};
  char field[16];
  for (LPSTR line = INFFINDSECTION(nullptr, "disks"); line; line = INFNEXTLINE(line)) {
    if (INFPARSEFIELD(line, 0, field, sizeof field) && lstrcmpi(field, key) == 0) {
      INFPARSEFIELD(line, 2, out, size);
      return;
    }
  }
}

}  // namespace

BOOL CALLBACK wsDiskDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      WSDLGINIT(dialog);
      MessageBeep(0);
      char label[TMP_SIZE];
      disk_label(diskRequest->disk, label, sizeof label);
      SetDlgItemText(dialog, IDC_DISK_LABEL, label);
      SendDlgItemMessage(dialog, IDC_DISK_PATH, EM_LIMITTEXT, 128, 0);
      SetDlgItemText(dialog, IDC_DISK_PATH, diskRequest->path);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK: {
          char path[DISK_PATH_SIZE];
          GetDlgItemText(dialog, IDC_DISK_PATH, path, sizeof path);
          // The confirmed path goes back to the caller for the retry and also into szDiskPath,
          // which outlives this request.
          lstrcpyn(diskRequest->path, path, diskRequest->size);
          lstrcpyn(szDiskPath, path, sizeof szDiskPath);
          EndDialog(dialog, 2);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dialog, 1);
          return TRUE;
      }
      break;
  }
  return FALSE;
}

int WSINSERTDISK(char disk, LPSTR path, int size) {
  DiskRequest request{disk, path, size};
  // The earlier request is put back afterwards, so a nested call does not leave the outer dialog
  // with a dead pointer.
  DiskRequest* outer = diskRequest;
  diskRequest = &request;
  int answer = fDialog(DLG_INSERTDISK, progress_dialog() ? progress_dialog() : hwndWS, wsDiskDlg);
  diskRequest = outer;
  // A negative dialog result counts as 0, which stops the copy.
  return answer < 0 ? 0 : answer;
}

BOOL CALLBACK wsErrorDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      WSDLGINIT(dialog);
      MessageBeep(MB_ICONEXCLAMATION);
      SetDlgItemText(dialog, IDC_ERROR_TEXT, pErrMsg);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_ERROR_RETRY:
          EndDialog(dialog, 2);
          return TRUE;
        case IDC_ERROR_IGNORE:
          EndDialog(dialog, 1);
          return TRUE;
        case IDC_ERROR_EXIT:
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
      }
      break;
  }
  return FALSE;
}

int WSCOPYERROR(int code, LPCSTR path) {
  char text[256];
  // Code 2 looks for string 20002. If there is none, a code up to 32 is put into the general
  // format, string 20000, and a higher one gets string 20032.
  if (LoadString(hInstWS, 20000 + static_cast<UINT>(code), text, sizeof text) == 0) {
    char format[64];
    if (code <= 32 && LoadString(hInstWS, 20000, format, sizeof format) > 0) {
      std::snprintf(text, sizeof text, format, code);
    } else {
      LoadString(hInstWS, 20032, text, sizeof text);
    }
  }
  std::snprintf(errorText, sizeof errorText, "%s\n", text);
  if (code == COPY_WRITE_ERROR) {
    dos::diskfree_t free{};
    if (dos::_dos_getdiskfree(0, &free) == 0 &&
        static_cast<unsigned long>(free.avail_clusters) * free.sectors_per_cluster * free.bytes_per_sector < 50000) {
      char low[256];
      LoadString(hInstWS, 359, low, sizeof low);
      std::strncat(errorText, low, sizeof errorText - std::strlen(errorText) - 1);
    }
  }
  std::strncat(errorText, path ? path : "", sizeof errorText - std::strlen(errorText) - 1);
  // wsErrorDlg reads this while it initialises, so it is set before fDialog.
  pErrMsg = errorText;
  int answer = fDialog(DLG_COPYERROR, progress_dialog() ? progress_dialog() : hwndWS, wsErrorDlg);
  pErrMsg = nullptr;
  return answer < 0 ? 0 : answer;
}

int WSCOPYSTATUS(int kind, int value, LPSTR text) {
  switch (kind) {
    case CS_ERROR:
      return WSCOPYERROR(value, text);
    case CS_FILE:
      // The notice before a copy only shows the entry's field 2; the one after it moves the bar
      // one step.
      if (value == 0) {
        char description[TMP_SIZE];
        INFPARSEFIELD(text, 2, description, sizeof description);
        ProPrintf(ID_STATUS2, WSLOADSZ(317, nullptr), description);
      } else {
        PRODELTAPOS(1);
      }
      // A 0 from here makes copy_entry stop the whole request.
      return WSYIELD();
    case CS_DISK:
      // The dialog writes the new path into text, so the caller's buffer must hold DISK_PATH_SIZE
      // bytes.
      return WSINSERTDISK(static_cast<char>(value), text, DISK_PATH_SIZE);
    case CS_QUERY: {
      char spec[DISK_PATH_SIZE];
      INFPARSEFIELD(text, 1, spec, sizeof spec);
      // An entry whose file name begins with '*' is skipped.
      return *FILENAME(spec) == '*' ? 0 : 1;
    }
    case CS_BEGIN:
      // With this mode an empty drive comes back to the copy as an error code instead of raising a
      // system box, so the insert-disk dialog can handle it.
      savedErrorMode = SetErrorMode(SEM_FAILCRITICALERRORS);
      return 1;
    case CS_END:
      SetErrorMode(savedErrorMode);
      return 1;
  }
  return 0;
}
