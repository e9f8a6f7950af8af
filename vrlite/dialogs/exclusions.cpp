// The exclusion list dialogs WNOTLIST and WHATNOT over the exclusion list of
// configRoot. The list's first node is never removed: an emptied list is one
// node with an empty pattern, and the lines of the list box always show the
// patterns up to the first empty one, in list order.
#include "vrlite/dialogs/exclusions.h"

#include <cstdio>
#include <cstring>

#include "vrlite/app/app.h"
#include "vrlite/dialogs/navigate.h"
#include "vrlite/fs/network.h"
#include "vrlite/fs/path_check.h"
#include "vrlite/resources/vrlite_ids.h"

// Two modal dialogs edit one linked list in place while a list box mirrors it line by line. Add
// and Edit set the current entry, the add flag and the selected line, and only then open the
// editor, which works from that shared state. When adding, the editor links an empty node as soon
// as it opens, so OK has only to fill it and Cancel has to unlink it again. OK also brings the
// list box up to date through the window handle kept while the list dialog is open.
ExclusionEntry* currentExclusion = nullptr;
short addingExclusion = 0;
short exclusionSelection = -1;
HWND exclusionListBox = nullptr;

namespace {

constexpr int TEXT_CHARS = EXCL_TEXT_SIZE - 1;  // 79
// A pattern with one of these names a drive or a directory and gets the whole
// path check; others are names and get the name check only.
constexpr char PATH_CHARACTERS[] = "\"/'{}&^%$#@!\\[]:<>+=;|,";
constexpr unsigned PATH_PATTERN_CHECK = CHECK_NAMES | NEED_ROOT | NO_TRAILING_BACKSLASH | NEED_DRIVE;  // 0x0F
constexpr unsigned NAME_PATTERN_CHECK = CHECK_NAMES;                                                 // 0x01

void beep_and_tell(HWND owner, int id, UINT icon) {
  MessageBeep(0);
  MessageBox(owner, load_string(id, 0), nullptr, MB_OK | icon);
}

int selected_line(HWND dialog) {
  return static_cast<int>(SendDlgItemMessage(dialog, IDC_WNOT_LIST, LB_GETCURSEL, 0, 0));
}

// The entry `steps` nodes along from the first, or the last node when the
// list is shorter; *position, when given, gets the number of steps taken.
ExclusionEntry* walk_to(int steps, int* position = nullptr) {
  ExclusionEntry* entry = configRoot->exclusionList;
  int taken = 0;
  // Negative steps run to the end: with three nodes, -1 returns the third and reports 2. Stopping
  // at the last node means the result is never null, provided the list holds at least one.
  while ((steps < 0 || taken < steps) && entry->next != nullptr) {
    entry = entry->next;
    ++taken;
  }
  if (position != nullptr) *position = taken;
  return entry;
}

void open_editor(HWND dialog) { DialogBox(hInstance, "VRWHATNOT", dialog, WHATNOT); }

void on_add(HWND dialog) {
  int line = selected_line(dialog);
  int position = 0;
  if (line == LB_ERR) {
    // With no line selected the new entry goes behind the last one. For an empty list this finds
    // the single empty node at position 0.
    currentExclusion = walk_to(-1, &position);
  } else {
    currentExclusion = walk_to(line, &position);
  }
  exclusionSelection = static_cast<short>(position);
  // A new entry follows a filled one; an empty one is filled in itself.
  addingExclusion = currentExclusion->pattern[0] != 0 ? 1 : 0;
  open_editor(dialog);
}

void on_delete(HWND dialog) {
  int line = selected_line(dialog);
  if (line == LB_ERR) {
    beep_and_tell(dialog, 1, MB_ICONINFORMATION);
    return;
  }
  ExclusionEntry* entry = walk_to(line);
  SendDlgItemMessage(dialog, IDC_WNOT_LIST, LB_DELETESTRING, static_cast<WPARAM>(line), 0);
  int now = line;
  if (SendDlgItemMessage(dialog, IDC_WNOT_LIST, LB_SETCURSEL, static_cast<WPARAM>(now), 0) == LB_ERR) {
    now = line - 1;
    SendDlgItemMessage(dialog, IDC_WNOT_LIST, LB_SETCURSEL, static_cast<WPARAM>(now), 0);
  }
  exclusionSelection = static_cast<short>(now);
  // The sole node is emptied instead of freed, because walk_to reads the first node without
  // testing it for null.
  if (entry->next != nullptr || entry->prev != nullptr) {
    currentExclusion = remove_exclusion_entry(entry);
  } else {
    entry->pattern[0] = 0;
    entry->comment[0] = 0;
    currentExclusion = entry;
  }
}

void on_edit(HWND dialog) {
  int line = selected_line(dialog);
  if (line == LB_ERR) {
    beep_and_tell(dialog, 2, MB_ICONINFORMATION);
    return;
  }
  exclusionSelection = static_cast<short>(line);
  currentExclusion = walk_to(line);
  addingExclusion = 0;
  open_editor(dialog);
}

BOOL init_list(HWND dialog) {
  exclusionListBox = GetDlgItem(dialog, IDC_WNOT_LIST);
  for (ExclusionEntry* e = configRoot->exclusionList; e != nullptr && e->pattern[0] != 0; e = e->next) {
    SendMessage(exclusionListBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e->pattern));
  }
  currentExclusion = configRoot->exclusionList;
  addingExclusion = 0;
  exclusionSelection = SendMessage(exclusionListBox, LB_SETCURSEL, 0, 0) == LB_ERR ? -1 : 0;
  SetFocus(GetDlgItem(dialog, IDC_WNOT_EDIT));
  // FALSE tells the dialog manager to leave the focus where it was just set.
  return FALSE;
}

// ---------------------------------------------------------------------------
// The editor.

void focus_pattern(HWND dialog, bool select_all) {
  // The range 0 to -1 selects the whole text; 0 to 0 puts the caret at the start.
  SendDlgItemMessage(dialog, IDC_WHATNOT_PATTERN, EM_SETSEL, 0, select_all ? -1 : 0);
  SetFocus(GetDlgItem(dialog, IDC_WHATNOT_PATTERN));
}

BOOL init_editor(HWND dialog) {
  // The limit holds for typing only. Text set by on_exclude can be longer, so on_editor_ok
  // measures the pattern again.
  SendDlgItemMessage(dialog, IDC_WHATNOT_PATTERN, EM_LIMITTEXT, TEXT_CHARS, 0);
  SendDlgItemMessage(dialog, IDC_WHATNOT_COMMENT, EM_LIMITTEXT, TEXT_CHARS, 0);
  if (addingExclusion) {
    ExclusionEntry* entry = new_exclusion_entry();
    if (entry == nullptr) {
      // Nothing has been linked yet, so the list stays as it was and only the flag needs
      // resetting.
      addingExclusion = 0;
      EndDialog(dialog, 1);
      return TRUE;
    }
    entry->prev = currentExclusion;
    entry->next = currentExclusion->next;
    // The old successor must be reached before currentExclusion->next is overwritten below;
    // otherwise its back link would still skip the new node.
    if (currentExclusion->next != nullptr) currentExclusion->next->prev = entry;
    currentExclusion->next = entry;
    currentExclusion = entry;
    focus_pattern(dialog, true);
    return FALSE;
  }
  // A sole node without a pattern stands for an empty list, so a comment left in it must not show
  // up beside a new pattern.
  if (currentExclusion->pattern[0] == 0 && currentExclusion->next == nullptr && currentExclusion->prev == nullptr) {
    currentExclusion->comment[0] = 0;
  }
  SetDlgItemText(dialog, IDC_WHATNOT_PATTERN, currentExclusion->pattern);
  SetDlgItemText(dialog, IDC_WHATNOT_COMMENT, currentExclusion->comment);
  focus_pattern(dialog, false);
  return FALSE;
}

void on_exclude(HWND dialog) {
  navigateWholeDirectory = 0;
  GetDlgItemText(dialog, IDC_WHATNOT_PATTERN, navigatePath.chars, sizeof navigatePath.chars);
  AnsiUpper(navigatePath.chars);
  SetDlgItemText(dialog, IDC_WHATNOT_PATTERN, navigatePath.c_str());
  // The question and the other shared navigate variables have to be set before navigate runs,
  // since its dialogs read them while open.
  std::snprintf(navigateQuestion, sizeof navigateQuestion, "%s%s%s", "Do you wish to ", load_string(161, 0),
                " the files with only this extension (i.e. *.ext) or only this file?");
  lstrcpyn(verbBuffer, load_string(160, 0), sizeof verbBuffer);
  navigateNoFiles = 0;
  if (!navigatePath.empty() && check_path(dialog, navigatePath.c_str(), PATH_PATTERN_CHECK) != PATH_OK) return;
  navigate(dialog);
  // Cancelling the Navigate dialog clears the path, so an empty result leaves the field alone.
  if (!navigatePath.empty()) {
    SetDlgItemText(dialog, IDC_WHATNOT_PATTERN, navigatePath.c_str());
    // Setting the text resets the control's modified flag; this turns it on again.
    SendDlgItemMessage(dialog, IDC_WHATNOT_PATTERN, EM_SETMODIFY, TRUE, 0);
  }
  focus_pattern(dialog, false);
}

void on_editor_ok(HWND dialog) {
  // One character more than an entry holds, to tell a pattern that does not fit.
  char pattern[EXCL_TEXT_SIZE + 1] = "";
  char comment[EXCL_TEXT_SIZE] = "";
  // At most 80 characters arrive here: a pattern of 79 passes the length test below, and a longer
  // one is cut to 80 and refused.
  GetDlgItemText(dialog, IDC_WHATNOT_PATTERN, pattern, sizeof pattern);
  GetDlgItemText(dialog, IDC_WHATNOT_COMMENT, comment, sizeof comment);
  if (pattern[0] == 0) {
    beep_and_tell(dialog, 48, MB_ICONEXCLAMATION);
    focus_pattern(dialog, true);
    return;
  }
  // vorlane.cfg ends a pattern at its first blank, and an entry holds 79
  // characters: such a pattern would not come back as it was stored.
  if (std::strchr(pattern, ' ') != nullptr || std::strlen(pattern) > static_cast<std::size_t>(TEXT_CHARS)) {
    char text[STRING_SLOT_SIZE];
    std::snprintf(text, sizeof text, "%s%s", pattern, load_string(48, 0));
    MessageBeep(0);
    MessageBox(dialog, text, nullptr, MB_OK | MB_ICONINFORMATION);
    focus_pattern(dialog, true);
    return;
  }
  // "C:\TEMP\*.TXT" contains a colon and backslashes and gets the path check; "*.TXT" contains
  // none of the listed characters and gets the name check.
  unsigned options = std::strpbrk(pattern, PATH_CHARACTERS) != nullptr ? PATH_PATTERN_CHECK : NAME_PATTERN_CHECK;
  if (check_path(dialog, pattern, options) != PATH_OK) {
    focus_pattern(dialog, true);
    return;
  }
  if (exclusionListBox != nullptr) {
    int line = exclusionSelection;
    if (addingExclusion) {
      ++line;
    } else {
      SendMessage(exclusionListBox, LB_DELETESTRING, static_cast<WPARAM>(line), 0);
    }
    SendMessage(exclusionListBox, LB_INSERTSTRING, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(pattern));
    SendMessage(exclusionListBox, LB_SETCURSEL, static_cast<WPARAM>(line), 0);
    exclusionSelection = static_cast<short>(line);
  }
  // The entry changes only after every check has passed, so a refused pattern leaves it untouched.
  // The length test guarantees that text and terminator fit in 80 bytes.
  std::memcpy(currentExclusion->pattern, pattern, std::strlen(pattern) + 1);
  std::memcpy(currentExclusion->comment, comment, std::strlen(comment) + 1);
  addingExclusion = 0;
  EndDialog(dialog, 1);
}

void on_editor_cancel(HWND dialog) {
  // Drops an entry that Add made and that was never filled.
  if (currentExclusion->pattern[0] == 0 && currentExclusion != configRoot->exclusionList) {
    // A node other than the first has a predecessor, so the entry that on_add picked becomes
    // current again.
    currentExclusion = remove_exclusion_entry(currentExclusion);
  }
  addingExclusion = 0;
  EndDialog(dialog, 1);
}

}  // namespace

void edit_exclusions(HWND owner) { DialogBox(hInstance, "VRWNOTLIST", owner, WNOTLIST); }

BOOL CALLBACK WNOTLIST(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      return init_list(dialog);
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_WNOT_LIST:
          if (HIWORD(wParam) == LBN_SELCHANGE) exclusionSelection = static_cast<short>(selected_line(dialog));
          if (HIWORD(wParam) == LBN_DBLCLK) on_edit(dialog);
          return TRUE;
        case IDC_WNOT_ADD:
          on_add(dialog);
          return TRUE;
        case IDC_WNOT_DELETE:
          on_delete(dialog);
          return TRUE;
        case IDC_WNOT_EDIT:
          on_edit(dialog);
          return TRUE;
        case IDC_WNOT_HELP:
          open_help_topic(dialog, HELP_CONTEXT_EXCLUSIONS);
          return TRUE;
        case IDC_WNOT_OK:
        // Escape closes just as OK does and undoes nothing, because each change is already in the
        // list.
        case IDCANCEL:  // Escape
          // Clearing the handle keeps the editor from sending messages to a list box that no
          // longer exists.
          exclusionListBox = nullptr;
          EndDialog(dialog, 1);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

BOOL CALLBACK WHATNOT(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      return init_editor(dialog);
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_WHATNOT_EXCLUDE:
          on_exclude(dialog);
          return TRUE;
        case IDC_WHATNOT_OK:
          on_editor_ok(dialog);
          return TRUE;
        case IDC_WHATNOT_CANCEL:
        case IDCANCEL:  // Escape
          on_editor_cancel(dialog);
          return TRUE;
        case IDC_WHATNOT_HELP:
          open_help_topic(mainWindow != nullptr ? mainWindow : dialog, HELP_CONTEXT_EXCLUSIONS);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}
