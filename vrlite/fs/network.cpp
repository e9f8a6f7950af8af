// Network paths: connection of a share to a free drive letter through the DOS
// redirector, its disconnection, the password dialog and the network errors.
#include "vrlite/fs/network.h"

#include <cstdio>
#include <cstring>

#include "platform/dos/dos.h"
#include "vrlite/app/app.h"
#include "vrlite/resources/vrlite_ids.h"

Text<9> networkPassword;
Text<128> connectedShare;
Text<128> connectedPath;
char verbBuffer[VERB_BUFFER_SIZE];

namespace {

constexpr unsigned DISK_DEVICE = 4;       // device type of a network disk
constexpr unsigned NO_DRIVE = 15;         // the probe's answer for a free letter
constexpr int LAST_REDIRECTED_DRIVE = 25; // Y:; Z: is never used
constexpr int PASSWORD_CHARS = 8;

// Clears a buffer that held a password so that the password does not stay
// behind in memory that is reused later.
void wipe(char* buffer, std::size_t size) {
  volatile char* p = buffer;
  for (std::size_t i = 0; i < size; ++i) p[i] = 0;
}

void network_message(HWND owner, const char* text) {
  MessageBeep(0);
  MessageBox(owner, text, load_string(40, 4), MB_OK | MB_ICONINFORMATION);
}

// Where the share part of a network path ends: at its fourth backslash, or
// at its end when it has fewer.
const char* end_of_share(const char* path) {
  int backslashes = 0;
  for (const char* p = path; *p != 0; ++p) {
    if (*p == '\\' && ++backslashes == 4) return p;
  }
  return path + std::strlen(path);
}

}  // namespace

bool is_network_path(const char* path) { return path[0] == '\\' && path[1] == '\\'; }

const char* connect_network_path(HWND owner, const char* path) {
  int drive = 1;
  for (; drive <= LAST_REDIRECTED_DRIVE; ++drive) {
    bool remote = false;
    unsigned result = dos::probe_drive(static_cast<unsigned>(drive), &remote);
    if (result == 0) continue;
    if (result == NO_DRIVE) break;
    show_network_error(owner, result, path);
    return nullptr;
  }
  if (drive > LAST_REDIRECTED_DRIVE) {
    char text[STRING_SLOT_SIZE];
    std::snprintf(text, sizeof text, "%s%s", path, load_string(39, 3));
    network_message(owner, text);
    return nullptr;
  }
  const char local_name[3] = {static_cast<char>(0x40 + drive), ':', 0};

  const char* share_end = end_of_share(path);
  std::size_t share_length = static_cast<std::size_t>(share_end - path);
  const char* rest = *share_end == '\\' ? share_end + 1 : share_end;
  // The network name as the redirector takes it: the name, a zero byte, the
  // password and another zero byte.
  char request[sizeof connectedShare.chars + sizeof networkPassword.chars + 1] = {};
  if (share_length > connectedShare.capacity) share_length = connectedShare.capacity;
  std::memcpy(request, path, share_length);
  std::memcpy(request + share_length + 1, networkPassword.c_str(), networkPassword.length());
  connectedShare.copy(request);

  unsigned result = dos::_dos_redirect_device(DISK_DEVICE, 0, local_name, request);
  wipe(request, sizeof request);
  if (result != 0) {
    show_network_error(owner, result, connectedShare.c_str());
    return nullptr;
  }
  Text<128> drive_path;
  drive_path.copy(local_name);
  drive_path.append('\\');
  if (!drive_path.append(rest)) {
    // Cannot happen for a path that fitted its buffer: the drive form is
    // shorter than the network form. Give the letter back all the same.
    dos::_dos_cancel_redirection(local_name);
    show_network_error(owner, dos::ERROR_PATH_NOT_FOUND, path);
    return nullptr;
  }
  connectedPath = drive_path;
  return connectedPath.c_str();
}

int disconnect_network_path(HWND owner, char* drive_path, const char* shown_path) {
  if (drive_path[0] != 0 && drive_path[1] == ':') drive_path[2] = 0;
  unsigned result = dos::_dos_cancel_redirection(drive_path);
  if (result != 0) {
    show_network_error(owner, result, shown_path);
    return 1;
  }
  return 0;
}

void show_network_error(HWND owner, unsigned code, const char* path) {
  int id = 0;
  switch (code) {
    case 1:
      network_message(owner, load_string(31, 3));
      return;
    case 5:
    case 65: id = 34; break;
    case 53: id = 32; break;
    case 55: id = 33; break;
    case 67: id = 35; break;
    case 70: id = 36; break;
    case 84: id = 37; break;
    case 86: id = 38; break;
    default: {
      char text[STRING_SLOT_SIZE];
      std::snprintf(text, sizeof text, "%s%s\n", load_string(41, 3), dos::error_text(code));
      network_message(owner, text);
      return;
    }
  }
  char text[STRING_SLOT_SIZE];
  std::snprintf(text, sizeof text, "%s%s", path, load_string(id, 3));
  network_message(owner, text);
}

void ask_network_password(HWND owner) { DialogBox(hInstance, "PWORD", owner, VR_PWORD); }

BOOL CALLBACK VR_PWORD(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      char prompt[STRING_SLOT_SIZE];
      std::snprintf(prompt, sizeof prompt, "%s%s%s", load_string(42, 0), verbBuffer, load_string(51, 1));
      SetDlgItemText(dialog, IDC_PWORD_PROMPT, prompt);
      SendDlgItemMessage(dialog, IDC_PWORD_FIELD, EM_LIMITTEXT, PASSWORD_CHARS, 0);
      SetFocus(GetDlgItem(dialog, IDC_PWORD_FIELD));
      return FALSE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDC_PWORD_OK) {
        char typed[PASSWORD_CHARS + 1] = {};
        GetDlgItemText(dialog, IDC_PWORD_FIELD, typed, sizeof typed);
        networkPassword.copy(typed);
        wipe(typed, sizeof typed);
        // The field goes with the dialog; empty it first so that its text
        // is gone with it.
        SetDlgItemText(dialog, IDC_PWORD_FIELD, "");
        EndDialog(dialog, 1);
        return TRUE;
      }
      // Escape (IDCANCEL) and every other command: the dialog ends only through OK.
      return TRUE;
    default:
      return FALSE;
  }
}
