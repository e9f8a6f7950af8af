// The keyboard interface of dialogs: IsDialogMessage with Tab and Shift+Tab
// over WS_TABSTOP controls, the arrow keys inside a WS_GROUP group, Enter for
// the focused or the default push button (IDOK when there is none), Escape for
// IDCANCEL, and mnemonics ("&X" in a control's text, with Alt or, where the
// focused control takes no characters, without).
#include <cctype>

#include "platform/win/internal.h"

namespace win::detail {

namespace {

// Looks only at the control's own style bits, so a control inside a hidden or disabled parent
// still counts as usable here.
bool usable(const Window& w) { return (w.style & WS_VISIBLE) && !(w.style & WS_DISABLED); }

// Hands out a copy of the child list, so a loop over it stays valid when a message sent on the way
// creates or destroys controls. The handles may go stale, which is why callers look each one up
// again. An unknown dialog gives an empty list.
std::vector<HWND> controls_of(HWND dialog) {
  Window* d = find_window(dialog);
  return d ? d->children : std::vector<HWND>{};
}

// Returns the mnemonic in upper case, or 0 when there is none. "&&" stands for a literal ampersand
// and is stepped over whole: in "A&&B&C" the pair is skipped and the result is 'C'. An ampersand
// at the very end marks nothing.
int mnemonic_of(const std::string& text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return std::toupper(static_cast<unsigned char>(text[i + 1]));
  }
  return 0;
}

void focus_control(HWND control) {
  LRESULT code = SendMessage(control, WM_GETDLGCODE, 0, 0);
  SetFocus(control);
  // Start 0 with end -1 selects the whole text, so typing replaces what the field held.
  if (code & DLGC_HASSETSEL) SendMessage(control, EM_SETSEL, 0, -1);
}

bool has_mnemonic(HWND control, int ch) {
  Window* w = find_window(control);
  // Low style bits mean different things in different classes, so SS_NOPREFIX counts only for a
  // STATIC. The caller must pass ch already in upper case.
  if (!w || !usable(*w) || ((w->style & SS_NOPREFIX) && iequals(w->class_name, "STATIC"))) return false;
  return mnemonic_of(w->text) == ch;
}

// A mnemonic: buttons are clicked (push buttons) or focused and clicked (check
// boxes, radio buttons); a static text passes to the next control that takes
// the focus. A letter that more than one control of the dialog has only moves
// the focus to the next of them, so that the key never does what another
// control with the same letter says.
bool activate_mnemonic(HWND dialog, int ch) {
  ch = std::toupper(ch);
  auto kids = controls_of(dialog);
  if (kids.empty()) return false;
  HWND focus = GetFocus();
  std::size_t start = 0;
  // The search begins after the focused control and wraps round to it last: with four controls and
  // the focus on index 1 the order is 2, 3, 0, 1. Repeated presses of a shared letter thus walk
  // through all its owners.
  for (std::size_t i = 0; i < kids.size(); ++i)
    if (kids[i] == focus) start = i + 1;
  for (std::size_t k = 0; k < kids.size(); ++k) {
    HWND c = kids[(start + k) % kids.size()];
    if (!has_mnemonic(c, ch)) continue;
    LRESULT code = SendMessage(c, WM_GETDLGCODE, 0, 0);
    // A label is handled before the test for shared letters, and the key counts as used even if no
    // control can take the focus.
    if (code & DLGC_STATIC) {
      HWND next = GetNextDlgTabItem(dialog, c, FALSE);
      if (next) focus_control(next);
      return true;
    }
    bool shared = false;
    for (HWND other : kids) shared = shared || (other != c && has_mnemonic(other, ch));
    if (shared) {
      focus_control(c);
    } else if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
      // A push button is clicked without being given the focus here; the other buttons below get
      // it first.
      SendMessage(c, BM_CLICK, 0, 0);
    } else if (code & DLGC_BUTTON) {
      SetFocus(c);
      SendMessage(c, BM_CLICK, 0, 0);
    } else {
      focus_control(c);
    }
    return true;
  }
  return false;
}

// Sends WM_COMMAND as a clicked button would. The dialog need not have a control with this id, so
// Escape reports IDCANCEL even where there is no such button.
void send_command(HWND dialog, int id) {
  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
              reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void press_enter(HWND dialog) {
  HWND focus = GetFocus();
  Window* f = find_window(focus);
  // Only a direct child of the dialog qualifies; with the focus elsewhere the default button
  // decides.
  if (f && f->parent == dialog && is_push_button(*f) && usable(*f)) {
    send_command(dialog, f->id);
    return;
  }
  LRESULT def = SendMessage(dialog, DM_GETDEFID, 0, 0);
  if (HIWORD(static_cast<std::uintptr_t>(def)) == DC_HASDEFID) {
    int id = LOWORD(static_cast<std::uintptr_t>(def));
    HWND button = GetDlgItem(dialog, id);
    // A disabled default button swallows Enter, while a default id without a control is still
    // reported.
    if (!button || IsWindowEnabled(button)) send_command(dialog, id);
    return;
  }
  send_command(dialog, IDOK);
}

}  // namespace

}  // namespace win::detail

using namespace win::detail;

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  auto kids = controls_of(dialog);
  if (kids.empty()) return nullptr;
  int n = static_cast<int>(kids.size());
  int at = -1;
  for (int i = 0; i < n; ++i)
    if (kids[static_cast<std::size_t>(i)] == control) at = i;
  // For a control that is not a child, the start is chosen so that the first step lands on the
  // first child going forward, or on the last going back.
  if (at < 0) at = previous ? 0 : n - 1;
  for (int k = 1; k <= n; ++k) {
    // Adding n * 2 keeps the dividend from going negative. With n = 4 and at = 1, going back
    // visits 0, 3, 2 and then 1, so a sole tab stop finds itself.
    int i = previous ? (at - k + n * 2) % n : (at + k) % n;
    Window* w = find_window(kids[static_cast<std::size_t>(i)]);
    if (w && usable(*w) && (w->style & WS_TABSTOP)) return w->handle;
  }
  return control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  auto kids = controls_of(dialog);
  int n = static_cast<int>(kids.size());
  int at = -1;
  for (int i = 0; i < n; ++i)
    if (kids[static_cast<std::size_t>(i)] == control) at = i;
  if (at < 0) return control;
  int start = at;
  // The group runs from the nearest WS_GROUP control at or before this one, or from the first
  // child, up to but not including the next WS_GROUP control.
  while (start > 0) {
    Window* w = find_window(kids[static_cast<std::size_t>(start)]);
    if (w && (w->style & WS_GROUP)) break;
    --start;
  }
  int end = at + 1;
  while (end < n) {
    Window* w = find_window(kids[static_cast<std::size_t>(end)]);
    if (w && (w->style & WS_GROUP)) break;
    ++end;
  }
  int size = end - start;
  for (int k = 1; k <= size; ++k) {
    // Steps are counted relative to start so that they wrap inside the group: with start 2 and end
    // 5, forward from index 4 gives 2 + (2 + 1) % 3 = 2.
    int i = start + (previous ? (at - start - k + size * 2) % size : (at - start + k) % size);
    Window* w = find_window(kids[static_cast<std::size_t>(i)]);
    if (w && usable(*w)) return w->handle;
  }
  return control;
}

// TRUE means the message has been dealt with, dispatching included, so the caller must not
// dispatch it again.
BOOL IsDialogMessage(HWND dialog, LPMSG msg) {
  if (!msg || !find_window(dialog)) return FALSE;
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  UINT m = msg->message;
  if (m != WM_KEYDOWN && m != WM_CHAR && m != WM_SYSCHAR) {
    TranslateMessage(msg);
    DispatchMessage(msg);
    return TRUE;
  }
  LRESULT code = SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
  // The control was shown the message itself and claims it, so none of the dialog keys below
  // apply.
  if (code & DLGC_WANTMESSAGE) {
    TranslateMessage(msg);
    DispatchMessage(msg);
    return TRUE;
  }
  if (m == WM_KEYDOWN) {
    switch (msg->wParam) {
      case VK_TAB:
        // Leaving the switch passes the key on to the control through the translation below.
        if (code & DLGC_WANTTAB) break;
        if (HWND next = GetNextDlgTabItem(dialog, GetFocus(), (GetKeyState(VK_SHIFT) & 0x8000) != 0))
          focus_control(next);
        return TRUE;
      case VK_LEFT:
      case VK_UP:
      case VK_RIGHT:
      case VK_DOWN: {
        if (code & DLGC_WANTARROWS) break;
        bool back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
        HWND next = GetNextDlgGroupItem(dialog, GetFocus(), back);
        if (next && next != GetFocus()) {
          focus_control(next);
          Window* nw = find_window(next);
          // Moving to an automatic radio button also checks it. The window is looked up again
          // because focus messages may have destroyed it.
          if (nw && is_button_class(*nw) && button_type(*nw) == BS_AUTORADIOBUTTON) SendMessage(next, BM_CLICK, 0, 0);
        }
        return TRUE;
      }
      case VK_RETURN:
        press_enter(dialog);
        return TRUE;
      case VK_ESCAPE:
        send_command(dialog, IDCANCEL);
        return TRUE;
      default:
        break;
    }
    TranslateMessage(msg);
    DispatchMessage(msg);
    return TRUE;
  }
  if (m == WM_CHAR) {
    // These keys were handled as WM_KEYDOWN, so their characters are dropped; only a control that
    // wants tabs gets '\t'.
    if ((msg->wParam == '\t' && !(code & DLGC_WANTTAB)) || msg->wParam == '\r' || msg->wParam == 0x1B) return TRUE;
    // Space is left out so that it still reaches the focused control.
    if (!(code & DLGC_WANTCHARS) && msg->wParam > ' ' && activate_mnemonic(dialog, static_cast<int>(msg->wParam)))
      return TRUE;
    DispatchMessage(msg);
    return TRUE;
  }
  // WM_SYSCHAR
  if (activate_mnemonic(dialog, static_cast<int>(msg->wParam))) return TRUE;
  DispatchMessage(msg);
  return TRUE;
}
