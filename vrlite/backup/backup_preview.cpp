// The backup dialog's Preview: counts what a backup of the selected sources
// with the dialog's settings would take, in the scanning window, and shows
// the diskettes it would need.
#include <cstdio>
#include <cstring>

#include "vrlite/app/app.h"
#include "vrlite/backup/backup.h"
#include "vrlite/dialogs/preview_dialogs.h"
#include "vrlite/fs/pump.h"
#include "vrlite/fs/selection.h"
#include "vrlite/fs/text.h"
#include "vrlite/resources/vrlite_ids.h"

namespace {

// Dry run of a backup: the dialog's options and date window are read once, then each selected list
// entry is completed to a full source spec and walked by preview_tree. previewTotals and
// cancelFlag are zeroed on entry. Once cancelFlag is set the loop ends, yet the result is still
// shown.
constexpr int STR_NOT_FOUND = 126;
constexpr int STR_NOTHING_SELECTED = 308;
constexpr int MAX_SOURCES = 64;

void tell(HWND owner, const char* text, const char* caption, UINT flags) {
  MessageBeep(0);
  MessageBox(owner, text, caption, flags);
}

}  // namespace

void backup_preview(HWND dialog) {
  cancelFlag = 0;
  previewTotals = PreviewTotals{0, 0};
  int subdirectories = IsDlgButtonChecked(dialog, IDC_BU_SUBDIRECTORIES) == BST_CHECKED;
  int exclusions = IsDlgButtonChecked(dialog, IDC_BU_EXCLUSIONS) == BST_CHECKED;
  int incremental = IsDlgButtonChecked(dialog, IDC_BU_INCREMENTAL) == BST_CHECKED;
  DateWindow window = NO_DATE_LIMITS;
  // Leaving here or on an empty selection needs no cleanup, as the dialog is not yet disabled.
  if (!take_date_window(dialog, BACKUP_DATES, &window)) return;

  int selected[MAX_SOURCES];
  LRESULT count = SendDlgItemMessage(dialog, IDC_BU_SOURCES, LB_GETSELITEMS, MAX_SOURCES,
                                     reinterpret_cast<LPARAM>(selected));
  // LB_GETSELITEMS gives a negative LB_ERR on failure, so this covers more than an empty
  // selection.
  if (count <= 0) {
    tell(dialog, load_string(STR_NOTHING_SELECTED, 0), nullptr, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  EnableWindow(dialog, FALSE);
  HWND scanning = create_scanning_window(dialog, nullptr);
  statusWindow = scanning;
  SetFocus(scanning);
  for (LRESULT i = 0; i < count && cancelFlag == 0; ++i) {
    char text[256] = "";
    // The length excludes the terminating null: 255 characters still fit, while longer entries are
    // skipped without a message.
    if (SendDlgItemMessage(dialog, IDC_BU_SOURCES, LB_GETTEXTLEN, selected[i], 0) >= static_cast<LRESULT>(sizeof text)) {
      continue;
    }
    SendDlgItemMessage(dialog, IDC_BU_SOURCES, LB_GETTEXT, selected[i], reinterpret_cast<LPARAM>(text));
    char source[PathText::capacity + 1];
    std::snprintf(source, sizeof source, "%s", text);
    if (complete_source_spec(source) != 1) {
      // A source drive that is not ready: the count stops here.
      cancelFlag = 1;
      break;
    }
    // The part after the last backslash is the file pattern: C:\DATA\*.TXT gives *.TXT.
    const char* last = std::strrchr(source, '\\');
    // Cleared for each entry, so that an earlier entry's files cannot suppress this one's notice.
    anyFileFound = 0;
    preview_tree(source, subdirectories, scanning, last != nullptr ? last + 1 : source, window, exclusions,
                 incremental);
    if (!anyFileFound && cancelFlag == 0) {
      char message[STRING_SLOT_SIZE + PATH_SIZE];
      std::snprintf(message, sizeof message, "%s%s", source, load_string(STR_NOT_FOUND, 0));
      tell(scanning, message, "Notice", MB_OK);
    }
  }
  // Enabled before the scanning window is destroyed; otherwise Windows could not activate the
  // dialog and might bring another window forward.
  EnableWindow(dialog, TRUE);
  if (scanning != nullptr) DestroyWindow(scanning);
  statusWindow = nullptr;
  show_preview_result(dialog, "Backup Preview");
}
