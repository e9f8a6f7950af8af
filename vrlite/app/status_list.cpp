// The scrolling list of the files a run has handled, in its status window.
#include "vrlite/app/status_list.h"

#include <charconv>
#include <cstddef>

// Updates a status window's controls through handles that status_item looks up once and keeps for
// one window at a time. Both the number display and the file list get their control from it.
short linesListed = 0;

HWND status_item(HWND status, int id) {
  struct Known {
    int id;
    HWND hwnd;
  };
  static HWND known_for = nullptr;
  static Known known[16];
  static std::size_t count = 0;
  if (known_for != status) {
    known_for = status;
    // Handles of the former window must not be given out for the new one.
    count = 0;
  }
  for (std::size_t i = 0; i < count; ++i)
    if (known[i].id == id) return known[i].hwnd;
  HWND hwnd = GetDlgItem(status, id);
  // A full table still answers, only without remembering the handle.
  if (count < sizeof known / sizeof known[0]) known[count++] = Known{id, hwnd};
  return hwnd;
}

void show_status_number(HWND status, int id, std::uint32_t value) {
  if (status == nullptr) return;
  HWND item = status_item(status, id);
  if (item == nullptr) return;
  char text[16];
  *std::to_chars(text, text + sizeof text - 1, value).ptr = 0;
  SetWindowText(item, text);
}

void list_status_line(HWND status, int list_id, const char* text, int most) {
  HWND list = status_item(status, list_id);
  if (linesListed >= most) {
    SendMessage(list, LB_DELETESTRING, 0, 0);
  } else {
    ++linesListed;
  }
  SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}
