// The "EDIT" class (single-line fields): text, selection and caret, the
// upper-case, lower-case, password, read-only and auto-scroll styles, the
// length limit, and EN_UPDATE/EN_CHANGE after every change of the text.
//
// Without ES_AUTOHSCROLL a field takes no more text than fits its width, as
// Windows does; with it the first visible character follows the caret.
// ES_UPPERCASE and ES_LOWERCASE convert typed text and text set with
// WM_SETTEXT or EM_REPLACESEL alike.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/win/internal.h"

namespace win::detail {

namespace {

constexpr int kMaxLimit = 30000;

// If both styles are set, upper case wins.
std::string convert_case(const Window& w, std::string text) {
  if (w.style & ES_UPPERCASE) return upper(std::move(text));
  if (w.style & ES_LOWERCASE) return lower(std::move(text));
  return text;
}

// sel_start is the fixed end of the selection and sel_end the caret, so either may be the larger.
// An anchor at 5 with the caret at 2 selects characters 2 to 4.
int sel_min(const EditState& e) { return std::min(e.sel_start, e.sel_end); }
int sel_max(const EditState& e) { return std::max(e.sel_start, e.sel_end); }

// Counts whole character cells only, and at least one, so a very narrow field still has room for a
// character.
int visible_chars(HWND hwnd) {
  RECT r{};
  GetClientRect(hwnd, &r);
  return std::max(1, r.right / kCharWidth);
}

void keep_caret_visible(Window& w) {
  EditState& e = w.edit;
  if (!(w.style & ES_AUTOHSCROLL)) {
    e.scroll = 0;
    return;
  }
  int visible = visible_chars(w.handle);
  // Scrolls no further than needed. With 10 visible characters and scroll 0, a caret at 12 gives
  // scroll 2; moving it back to 1 then gives scroll 1.
  if (e.sel_end < e.scroll) e.scroll = e.sel_end;
  if (e.sel_end > e.scroll + visible) e.scroll = e.sel_end - visible;
  e.scroll = std::clamp(e.scroll, 0, static_cast<int>(w.text.size()));
}

void changed(HWND hwnd) {
  Window* w = find_window(hwnd);
  if (!w) return;
  notify_change();
  notify_parent(*w, EN_UPDATE);
  // The parent may destroy the field while handling EN_UPDATE, so it is looked up again before
  // EN_CHANGE. For the same reason callers must not use their Window pointer after this function.
  if ((w = find_window(hwnd))) notify_parent(*w, EN_CHANGE);
}

// Room left for typed text: the limit, and without ES_AUTOHSCROLL the width.
int room(const Window& w) {
  int cap = w.edit.limit;
  if (!(w.style & ES_AUTOHSCROLL) && !(w.style & ES_MULTILINE)) cap = std::min(cap, visible_chars(w.handle));
  // The selected characters count as already gone: limit 10, text of 8 and 3 selected leave room
  // for 5. WM_SETTEXT does not check the limit, so the text may exceed it, and the result is held
  // at 0.
  int after_delete = static_cast<int>(w.text.size()) - (sel_max(w.edit) - sel_min(w.edit));
  return std::max(0, cap - after_delete);
}

// Replaces the selection with text; typed: refuses what does not fit (beep,
// EN_MAXTEXT) instead of cutting it. Returns whether the text changed.
bool replace_selection(HWND hwnd, std::string text, bool typed) {
  Window* w = find_window(hwnd);
  if (!w) return false;
  text = convert_case(*w, std::move(text));
  int space = room(*w);
  if (static_cast<int>(text.size()) > space) {
    if (typed) {
      MessageBeep(0);
      notify_parent(*w, EN_MAXTEXT);
      return false;
    }
    text.resize(static_cast<std::size_t>(space));
  }
  EditState& e = w->edit;
  int a = sel_min(e), b = sel_max(e);
  // Nothing to delete and nothing to insert: the modified flag stays as it is and the parent hears
  // nothing.
  if (a == b && text.empty()) return false;
  w->text.replace(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a), text);
  // The caret ends up behind the new text with nothing selected: replacing "bcd" in "abcdef" with
  // "X" gives "aXef" and caret 2.
  e.sel_start = e.sel_end = a + static_cast<int>(text.size());
  e.modified = true;
  keep_caret_visible(*w);
  // Must come last, as w and e may be dangling once the parent has been told.
  changed(hwnd);
  return true;
}

// With extend the anchor stays and the selection grows or shrinks; without it both ends move.
// Out-of-range targets are clamped, so the arrow keys can pass one more or one less unchecked.
void move_caret(Window& w, int to, bool extend) {
  EditState& e = w.edit;
  to = std::clamp(to, 0, static_cast<int>(w.text.size()));
  if (!extend) e.sel_start = to;
  e.sel_end = to;
  keep_caret_visible(w);
  notify_change();
}

}  // namespace

std::string edit_display_text(const Window& w) {
  // One mask character for each real one keeps caret and scroll positions valid for the shown
  // text.
  if (w.style & ES_PASSWORD) return std::string(w.text.size(), w.edit.password_char ? w.edit.password_char : '*');
  return w.text;
}

LRESULT edit_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = find_window(hwnd);
  if (!w) return 0;
  // This reference points into the window, so it must not be used after a call that can destroy
  // the window.
  EditState& e = w->edit;
  bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  switch (message) {
    case WM_CREATE:
      w->text = convert_case(*w, w->text);
      if (w->style & ES_PASSWORD) e.password_char = '*';
      return 0;
    case WM_GETDLGCODE:
      // Tab is not claimed, so in a dialog it moves the focus on. Claiming characters keeps plain
      // letters from acting as mnemonics while the user types.
      return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_SETTEXT:
      w->text = convert_case(*w, lParam ? reinterpret_cast<const char*>(lParam) : "");
      e.sel_start = e.sel_end = 0;
      e.scroll = 0;
      // Text set by the program counts as unmodified, yet the parent still gets both
      // notifications.
      e.modified = false;
      changed(hwnd);
      return TRUE;
    case WM_GETTEXT:
      return copy_text(w->text, wParam, lParam);
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(w->text.size());
    case WM_CHAR: {
      if (w->style & ES_READONLY) return 0;
      unsigned char c = static_cast<unsigned char>(wParam);
      if (c == 0x08) {
        if (sel_min(e) == sel_max(e)) {
          if (e.sel_end == 0) return 0;
          // Backspace without a selection first selects the character before the caret, then
          // shares the path that deletes a selection. An empty replacement always fits, so it
          // never beeps.
          e.sel_start = e.sel_end - 1;
        }
        replace_selection(hwnd, "", true);
        return 0;
      }
      if (c < 0x20) return 0;
      replace_selection(hwnd, std::string(1, static_cast<char>(c)), true);
      return 0;
    }
    case WM_KEYDOWN:
      switch (wParam) {
        case VK_LEFT: move_caret(*w, e.sel_end - 1, shift); break;
        case VK_RIGHT: move_caret(*w, e.sel_end + 1, shift); break;
        case VK_HOME: move_caret(*w, 0, shift); break;
        case VK_END: move_caret(*w, static_cast<int>(w->text.size()), shift); break;
        case VK_DELETE:
          if (w->style & ES_READONLY) break;
          if (sel_min(e) == sel_max(e)) {
            if (e.sel_end >= static_cast<int>(w->text.size())) break;
            // Puts the anchor one past the caret, so the character after the caret is what gets
            // deleted.
            e.sel_start = e.sel_end + 1;
          }
          replace_selection(hwnd, "", true);
          break;
        default: break;
      }
      return 0;
    case WM_LBUTTONDOWN: {
      SetFocus(hwnd);
      // Focus messages may have destroyed the window, so w is fetched afresh and the old e is left
      // alone.
      if (!(w = find_window(hwnd))) return 0;
      // The signed cast keeps an x left of the client area negative.
      int x = static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lParam)));
      // Half a cell is added so that the caret goes to the nearer gap between characters: with
      // cells 8 wide, x = 11 gives position 1 and x = 13 gives position 2.
      move_caret(*w, w->edit.scroll + (x + kCharWidth / 2) / kCharWidth, false);
      return 0;
    }
    case WM_LBUTTONDBLCLK:
      e.sel_start = 0;
      e.sel_end = static_cast<int>(w->text.size());
      keep_caret_visible(*w);
      notify_change();
      return 0;
    case WM_SETFOCUS:
      notify_change();
      notify_parent(*w, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      notify_change();
      notify_parent(*w, EN_KILLFOCUS);
      return 0;
    case WM_ENABLE:
      notify_change();
      return 0;
    case EM_GETSEL: {
      DWORD a = static_cast<DWORD>(sel_min(e)), b = static_cast<DWORD>(sel_max(e));
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = a;
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = b;
      // The packed result holds only 16 bits for each end; the pointers receive the full values.
      return MAKELONG(static_cast<WORD>(a), static_cast<WORD>(b));
    }
    case EM_SETSEL: {
      int len = static_cast<int>(w->text.size());
      int start = static_cast<int>(static_cast<std::intptr_t>(wParam));
      int end = static_cast<int>(lParam);
      if (start == -1) {
        e.sel_start = e.sel_end;  // no selection, the caret stays
      } else {
        // An end of -1 or beyond the text means the end of the text, so 0 and -1 select
        // everything. An end below start is kept and puts the caret on the left.
        if (end < 0 || end > len) end = len;
        start = std::clamp(start, 0, len);
        e.sel_start = start;
        e.sel_end = end;
      }
      keep_caret_visible(*w);
      notify_change();
      return 0;
    }
    case EM_REPLACESEL:
      // Text that does not fit is cut rather than refused. ES_READONLY is not consulted here; it
      // stops only keyboard input.
      replace_selection(hwnd, lParam ? reinterpret_cast<const char*>(lParam) : "", false);
      return 0;
    case EM_LIMITTEXT:
      // Zero asks for the largest limit. Text already longer is not cut.
      e.limit = wParam ? std::min<int>(static_cast<int>(wParam), kMaxLimit) : kMaxLimit;
      return 0;
    case EM_GETMODIFY:
      return e.modified ? TRUE : FALSE;
    case EM_SETMODIFY:
      e.modified = wParam != 0;
      return 0;
    case EM_SETPASSWORDCHAR:
      e.password_char = static_cast<char>(wParam);
      // A zero character turns masking off by clearing the style, so the real text shows again.
      if (wParam) w->style |= ES_PASSWORD;
      else w->style &= ~ES_PASSWORD;
      notify_change();
      return 0;
    case EM_GETPASSWORDCHAR:
      return static_cast<unsigned char>(e.password_char);
    case EM_SETREADONLY:
      if (wParam) w->style |= ES_READONLY;
      else w->style &= ~ES_READONLY;
      notify_change();
      return TRUE;
    case EM_GETLINECOUNT:
      return 1;
    case EM_GETFIRSTVISIBLELINE:
      return 0;
    case EM_GETLINE: {
      // The buffer's first word holds its size.
      char* out = reinterpret_cast<char*>(lParam);
      if (!out) return 0;
      WORD size;
      // Copied bytewise because the buffer need not be aligned for a WORD. The size must be read
      // first, since the text overwrites it; no terminating zero is added.
      std::memcpy(&size, out, sizeof size);
      std::size_t n = std::min<std::size_t>(w->text.size(), size);
      std::memcpy(out, w->text.data(), n);
      return static_cast<LRESULT>(n);
    }
    case EM_CANUNDO:
    case EM_UNDO:
    case EM_EMPTYUNDOBUFFER:
      return 0;
    case EM_SCROLLCARET:
      keep_caret_visible(*w);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // Nothing is drawn here, but the pair validates the update region; without it WM_PAINT would
      // keep coming.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      // Nonzero reports the background as erased, so no default fill takes place.
      return 1;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace win::detail
