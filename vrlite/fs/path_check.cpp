// check_path: the drive, root, wildcard, trailing-backslash and DOS-name
// checks of a typed path, with network paths checked behind their share.
#include "vrlite/fs/path_check.h"

#include <cstdio>
#include <cstring>

#include "vrlite/app/app.h"
#include "vrlite/fs/network.h"
#include "vrlite/fs/text.h"

namespace {

// The 13 characters that no DOS name may hold. The wildcards are not among
// them: only NO_WILDCARDS refuses those.
constexpr char FORBIDDEN[] = "\"/\\[]:<>+=;|,";

constexpr int DRIVE_MESSAGE = 47;
constexpr int NAME_MESSAGE = 48;
constexpr int WILDCARD_MESSAGE = 49;
constexpr int BACKSLASH_MESSAGE = 50;

// "%s%s" of the path as typed and a numbered string, after a beep.
void path_message(HWND owner, const char* typed, int id) {
  char text[STRING_SLOT_SIZE];
  std::snprintf(text, sizeof text, "%s%s", typed, load_string(id, 0));
  MessageBeep(0);
  MessageBox(owner, text, nullptr, MB_OK | MB_ICONINFORMATION);
}

// The drive notice: OK goes on with the checks, Cancel refuses the path.
bool accept_missing_drive(HWND owner, char letter) {
  char text[STRING_SLOT_SIZE];
  std::snprintf(text, sizeof text, "%s%c:%s%s", load_string(13, 0), letter, load_string(14, 1), load_string(15, 2));
  MessageBeep(0);
  return MessageBox(owner, text, "Notice", MB_OKCANCEL | MB_ICONINFORMATION) != IDCANCEL;
}

bool has_forbidden(const char* name, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    if (name[i] != 0 && std::strchr(FORBIDDEN, name[i]) != nullptr) return true;
  }
  return false;
}

// A name behind a backslash: at most 8 characters, or at most 8 before its
// first point and at most 3 after it (a second point counts as one of those).
bool valid_component(const char* name, std::size_t length) {
  if (has_forbidden(name, length)) return false;
  const void* point = std::memchr(name, '.', length);
  if (point == nullptr) return length <= 8;
  std::size_t before = static_cast<std::size_t>(static_cast<const char*>(point) - name);
  return before <= 8 && length - before - 1 <= 3;
}

// A path without any backslash is one name: something before its point,
// or up to 13 characters when it has none.
bool valid_lone_name(const char* name) {
  std::size_t length = std::strlen(name);
  if (has_forbidden(name, length)) return false;
  const char* point = std::strchr(name, '.');
  if (point == nullptr) return length <= 13;
  std::size_t before = static_cast<std::size_t>(point - name);
  return before >= 1 && before <= 8 && length - before - 1 <= 3;
}

bool ends_with_backslash_beyond_root(const char* path) {
  std::size_t length = std::strlen(path);
  return length > 3 && path[length - 1] == '\\';
}

// The CHECK_NAMES rules; the message to show, or 0 when the names are valid.
int name_problem(const char* path) {
  const char* first_point = std::strchr(path, '.');
  bool valid = !(first_point != nullptr && first_point > path && first_point[-1] == '\\');
  if (ends_with_backslash_beyond_root(path)) return BACKSLASH_MESSAGE;
  const char* backslash = std::strchr(path, '\\');
  if (backslash == nullptr) {
    valid = valid && valid_lone_name(path);
  } else {
    // Every name behind a backslash; what stands before the first one is the drive.
    for (const char* name = backslash + 1; valid; name = backslash + 1) {
      backslash = std::strchr(name, '\\');
      std::size_t length = backslash != nullptr ? static_cast<std::size_t>(backslash - name) : std::strlen(name);
      valid = valid_component(name, length);
      if (backslash == nullptr) break;
    }
  }
  return valid ? 0 : NAME_MESSAGE;
}

// The checks after the network step, on the path as it stands on a drive.
int check_drive_path(HWND owner, const char* typed, const char* path, unsigned options, bool connected) {
  if ((options & (NEED_DRIVE | NEED_ROOT)) && !connected) {
    if (path[0] == 0 || path[1] != ':') {
      path_message(owner, typed, DRIVE_MESSAGE);
      return PATH_REFUSED;
    }
    if (GetDriveType(path[0] - 'A') == 0 && !accept_missing_drive(owner, path[0])) return PATH_REFUSED;
  }
  if ((options & NEED_ROOT) && !connected && path[2] != '\\') {
    path_message(owner, typed, DRIVE_MESSAGE);
    return PATH_REFUSED;
  }
  if ((options & NO_WILDCARDS) && std::strpbrk(path, "*?") != nullptr) {
    path_message(owner, typed, WILDCARD_MESSAGE);
    return PATH_REFUSED;
  }
  if ((options & NO_TRAILING_BACKSLASH) && ends_with_backslash_beyond_root(path)) {
    path_message(owner, typed, BACKSLASH_MESSAGE);
    return PATH_REFUSED;
  }
  if (options & CHECK_NAMES) {
    int problem = name_problem(path);
    if (problem != 0) {
      path_message(owner, typed, problem);
      return PATH_REFUSED;
    }
  }
  return PATH_OK;
}

}  // namespace

int check_path(HWND owner, const char* path, unsigned options) {
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  // Every message names the path as it was typed.
  Text<128> typed;
  if (!typed.copy(path)) {
    // Far longer than any DOS path: no name in it can be valid.
    lstrcpyn(typed.chars, path, sizeof typed.chars);
    SetCursor(previous);
    path_message(owner, typed.c_str(), NAME_MESSAGE);
    return PATH_REFUSED;
  }
  Text<128> drive_path;
  bool connected = false;
  if (options & ALLOW_NETWORK) {
    if (is_network_path(typed.c_str())) {
      SetCursor(previous);
      if (!(options & NO_PASSWORD_PROMPT)) ask_network_password(owner);
      SetCursor(LoadCursor(nullptr, IDC_WAIT));
      const char* connection = connect_network_path(owner, typed.c_str());
      if (connection == nullptr) {
        SetCursor(previous);
        return PATH_NO_NETWORK;
      }
      drive_path.copy(connection);
      connected = true;
    } else {
      networkPassword.clear();
    }
  }
  int result = check_drive_path(owner, typed.c_str(), connected ? drive_path.c_str() : typed.c_str(), options,
                                connected);
  if (connected) disconnect_network_path(owner, drive_path.chars, typed.c_str());
  SetCursor(previous);
  return result;
}
