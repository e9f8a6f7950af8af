// The scrolling list of the files a run has handled, in its status window.
#include "vrlite/app/status_list.h"

short linesListed = 0;

void list_status_line(HWND status, int list_id, const char* text, int most) {
  if (linesListed >= most) {
    SendDlgItemMessage(status, list_id, LB_DELETESTRING, 0, 0);
  } else {
    ++linesListed;
  }
  SendDlgItemMessage(status, list_id, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}
