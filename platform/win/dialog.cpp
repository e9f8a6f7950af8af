// Dialogs: creation from the program's templates (DialogBox, DialogBoxParam,
// CreateDialog and CreateDialogParam share one routine), the modal loop and
// EndDialog, DefDlgProc, the default push button and the dialog item helpers.
//
// Dialog units become pixels with the system font's base units, 8 × 16
// pixels: x · 8 / 4 and y · 16 / 8, whatever FONT the template names.
// Messages of a dialog's creation, in order: WM_NCCREATE, WM_CREATE, WM_SIZE,
// WM_MOVE (these the dialog procedure does not see), WM_SETFONT (templates
// with a FONT), the controls' creation, WM_INITDIALOG, then the showing.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/win/internal.h"

namespace win::detail {

namespace {

// Multiplies before dividing, so that the whole-number division loses as little as possible:
// du_x(3) is 3 * 8 / 4 = 6 and du_y(14) is 14 * 16 / 8 = 28.
int du_x(int x) { return x * kCharWidth / 4; }
int du_y(int y) { return y * kCharHeight / 8; }

HWND first_tab_item(HWND dialog) { return GetNextDlgTabItem(dialog, nullptr, FALSE); }

// Gives the focus to a dialog control; an edit field gets all its text selected.
void set_dialog_focus(HWND control) {
  if (!control) return;
  LRESULT code = SendMessage(control, WM_GETDLGCODE, 0, 0);
  SetFocus(control);
  // The range 0 to -1 means the whole text. Only a control that says it understands EM_SETSEL is
  // sent it.
  if (code & DLGC_HASSETSEL) SendMessage(control, EM_SETSEL, 0, -1);
}

// What a modal window disables while it runs: the top-level window of its
// owner, or with task modality every enabled top-level window. Disabled when
// the guard is made (before the window, as Windows does), enabled again with
// the window destroyed on every way out: the window could not be made, it
// ended or was destroyed, WM_QUIT came, or the front end threw.
class ModalGuard {
 public:
  ModalGuard(HWND owner, Modality modality) {
    if (modality == Modality::task) {
      // Works on a copy of the list, since disabling a window sends messages, and program code run
      // by them may create or destroy windows.
      for (HWND h : std::vector<HWND>(kernel().top_level)) disable(h);
    } else if (owner) {
      // The owner may be a control inside a window; it is the window around it that has to be
      // disabled.
      disable(top_level_of(owner));
    }
  }
  ~ModalGuard() {
    try {
      // The windows are enabled before the dialog is destroyed, so that one of them can become
      // active when it goes.
      for (HWND h : disabled)
        if (find_window(h)) EnableWindow(h, TRUE);
      if (dialog && find_window(dialog)) DestroyWindow(dialog);
    } catch (...) {
      // Unwinding already: the program run is being torn down.
    }
  }
  // A copy would enable the windows and destroy the dialog a second time.
  ModalGuard(const ModalGuard&) = delete;
  ModalGuard& operator=(const ModalGuard&) = delete;

  HWND dialog = nullptr;
  std::vector<HWND> disabled;

 private:
  void disable(HWND h) {
    // Only windows that were enabled are noted, so one the program had disabled earlier stays
    // disabled afterwards.
    if (h && IsWindowEnabled(h)) {
      EnableWindow(h, FALSE);
      disabled.push_back(h);
    }
  }
};

}  // namespace

bool is_dialog(const Window& w) { return w.dialog != nullptr; }

// Makes the window, then its controls, then sends WM_INITDIALOG and shows the result. Nearly every
// step can run program code that destroys the dialog, so the handle is looked up again after each,
// and nullptr is returned if it has gone.
HWND create_dialog_indirect(const res::DialogTemplate& tpl, HWND owner, DLGPROC proc, LPARAM param, bool modal,
                            const std::string& class_override) {
  DWORD style = tpl.style;
  DWORD ex_style = tpl.ex_style;
  if (style & DS_MODALFRAME) ex_style |= WS_EX_DLGMODALFRAME;
  if (tpl.font_name) style |= DS_SETFONT;
  bool visible = (style & WS_VISIBLE) != 0;
  // Visibility is held back until the end, so the dialog does not appear before its controls exist
  // and WM_INITDIALOG has filled them.
  style &= ~WS_VISIBLE;
  bool child = (style & WS_CHILD) != 0;

  std::string cls = !class_override.empty() ? class_override : (tpl.class_name ? tpl.class_name : "#32770");
  HMENU menu = nullptr;
  // For a child window the menu argument of CreateWindowEx is the control id, so a child dialog
  // loads no menu.
  if (tpl.menu && !child) menu = LoadMenu(nullptr, tpl.menu);

  RECT r{0, 0, du_x(tpl.cx), du_y(tpl.cy)};
  // The template gives the size of the client area, and this adds the frame, which makes left and
  // top negative. A style with neither WS_POPUP nor WS_CHILD makes an overlapped window, which has
  // a caption even if the template asks for none.
  AdjustWindowRectEx(&r, child ? style : (style & (WS_POPUP | WS_CHILD) ? style : style | WS_CAPTION), menu != nullptr,
                     ex_style);
  int x = du_x(tpl.x), y = du_y(tpl.y);
  HWND top_owner = owner ? (child ? owner : top_level_of(owner)) : nullptr;
  // Template positions count from the owner's client area unless DS_ABSALIGN asks for screen
  // coordinates. A child's position is already relative to its parent.
  if (!child && owner && !(style & DS_ABSALIGN)) {
    POINT p{x, y};
    ClientToScreen(owner, &p);
    x = p.x;
    y = p.y;
  }
  auto& k = kernel();
  if (!child) {
    // Kept on the screen, as Windows moves a dialog that would leave it.
    int w = r.right - r.left, h = r.bottom - r.top;
    // The outer edge is clamped, then turned back into a client position. With a screen 640 wide,
    // w = 206, r.left = -3 and x = 500, left is 497 cut to 434 and x becomes 437. The max with 0
    // keeps the bounds of clamp in order when the dialog is wider than the screen.
    int left = std::clamp(x + r.left, 0, std::max(0, k.screen_width - w));
    int top = std::clamp(y + r.top, 0, std::max(0, k.screen_height - h));
    x = left - r.left;
    y = top - r.top;
  }
  // Raised for the dialog window alone and lowered before the controls are created.
  k.creating_dialog = true;
  HWND hwnd = CreateWindowEx(ex_style, cls.c_str(), tpl.caption ? tpl.caption : "", style, x + r.left, y + r.top,
                             r.right - r.left, r.bottom - r.top, child ? owner : top_owner,
                             child ? nullptr : menu, kProgramInstance, nullptr);
  k.creating_dialog = false;
  if (!hwnd) {
    // The menu passes to the window only when the window is made; after a failure it has to be
    // destroyed here.
    if (menu) DestroyMenu(menu);
    return nullptr;
  }
  Window* w = find_window(hwnd);
  if (!w->dialog) w->dialog = std::make_unique<DialogState>();
  // Set only now, which is why the dialog procedure misses the messages sent during
  // CreateWindowEx: DefDlgProc calls it only once proc is there.
  w->dialog->proc = proc;
  w->dialog->modal = modal;

  if (style & DS_SETFONT) SendMessage(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(SYSTEM_FONT)), FALSE);

  for (std::size_t i = 0; i < tpl.control_count; ++i) {
    const auto& c = tpl.controls[i];
    if (!find_window(hwnd)) return nullptr;
    HWND control = CreateWindowEx(c.ex_style | WS_EX_NOPARENTNOTIFY, c.class_name ? c.class_name : "STATIC",
                                  c.text ? c.text : "", c.style | WS_CHILD, du_x(c.x), du_y(c.y), du_x(c.cx),
                                  du_y(c.cy), hwnd, reinterpret_cast<HMENU>(static_cast<std::intptr_t>(c.id)),
                                  kProgramInstance, nullptr);
    // One control that cannot be made fails the whole dialog.
    if (!control) {
      DestroyWindow(hwnd);
      return nullptr;
    }
    Window* cw = find_window(control);
    Window* dw = find_window(hwnd);
    // The first default push button in the template sets the default id; later ones do not replace
    // it.
    if (cw && dw && !dw->dialog->def_id && is_button_class(*cw) && button_type(*cw) == BS_DEFPUSHBUTTON)
      dw->dialog->def_id = c.id;
  }
  if (!find_window(hwnd)) return nullptr;
  HWND first = first_tab_item(hwnd);
  if (SendMessage(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param)) {
    // The procedure may have enabled, disabled or hidden controls during WM_INITDIALOG, so the tab
    // stop is searched for again and the earlier one is not reused.
    if ((w = find_window(hwnd)) && w->dialog) {
      // The first tab stop, its text selected; a hidden dialog gives it the
      // focus once it is shown and active.
      HWND target = GetNextDlgTabItem(hwnd, nullptr, FALSE);
      if (IsWindowVisible(hwnd)) {
        set_dialog_focus(target);
      } else if (target) {
        if (SendMessage(target, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessage(target, EM_SETSEL, 0, -1);
        if ((w = find_window(hwnd)) && w->dialog) w->dialog->saved_focus = target;
      }
    }
  }
  if (!find_window(hwnd)) return nullptr;
  if (visible && !IsWindowVisible(hwnd)) ShowWindow(hwnd, SW_SHOWNORMAL);
  return find_window(hwnd) ? hwnd : nullptr;
}

HWND create_dialog(HINSTANCE, LPCSTR template_name, HWND owner, DLGPROC proc, LPARAM param, bool modal) {
  const res::DialogTemplate* tpl = find_dialog_template(template_name);
  if (!tpl) return nullptr;
  return create_dialog_indirect(*tpl, owner, proc, param, modal);
}

// Returns the value given to EndDialog, or -1 if the dialog could not be made, was destroyed
// without EndDialog, or WM_QUIT arrived.
int run_modal(const res::DialogTemplate& tpl, HWND owner, DLGPROC proc, LPARAM param, Modality modality,
              const std::function<void(HWND)>& made) {
  ModalGuard guard(owner, modality);
  guard.dialog = create_dialog_indirect(tpl, owner, proc, param, true);
  const HWND dialog = guard.dialog;
  if (!dialog) return -1;
  if (made) made(dialog);
  // EndDialog enables them at once, so that the owner becomes active again.
  Window* d = find_window(dialog);
  if (d && d->dialog) d->dialog->disabled = guard.disabled;
  // A dialog that ended during WM_INITDIALOG is never shown.
  if (d && d->dialog && !d->dialog->ended && !IsWindowVisible(dialog)) ShowWindow(dialog, SW_SHOWNORMAL);
  int result = -1;
  for (;;) {
    // Looked up on each turn, because a message handled in the last one may have destroyed the
    // dialog.
    Window* w = find_window(dialog);
    if (!w || !w->dialog) break;
    if (w->dialog->ended) {
      result = w->dialog->result;
      break;
    }
    MSG msg;
    if (!GetMessage(&msg, nullptr, 0, 0)) {
      // GetMessage has taken WM_QUIT off the queue. It is posted again so that the loops outside
      // this one end too.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    // Keys such as Tab and Enter are handled in here. Only messages it leaves alone are
    // dispatched, or they would be handled twice.
    if (!IsDialogMessage(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  return result;
}

// Keeps the default look on the button that Enter would press. With OK as def_id and Cancel beside
// it, focus on Cancel makes Cancel the default and OK plain; focus on an edit field gives it back
// to OK. def_id itself does not change.
void dialog_focus_changed(HWND dialog, HWND new_focus) {
  Window* d = find_window(dialog);
  Window* f = find_window(new_focus);
  if (!d || !d->dialog || !f || f->parent != dialog) return;
  bool focus_is_push = is_push_button(*f);
  for (HWND c : std::vector<HWND>(d->children)) {
    Window* cw = find_window(c);
    if (!cw || !is_button_class(*cw)) continue;
    UINT t = button_type(*cw);
    // BM_SETSTYLE overwrites the type, so an owner-drawn button or any type other than these two
    // must be passed over.
    if (t != BS_PUSHBUTTON && t != BS_DEFPUSHBUTTON) continue;
    bool should = focus_is_push ? c == new_focus : cw->id == d->dialog->def_id;
    // Sent only where the style has to change, which avoids needless redraws.
    if (should != (t == BS_DEFPUSHBUTTON))
      SendMessage(c, BM_SETSTYLE, should ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
  }
}

LRESULT dialog_class_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefDlgProc(hwnd, message, wParam, lParam);
}

}  // namespace win::detail

using namespace win::detail;

// Width in the low word and height in the high word: 8 and 16 give 0x00100008.
LONG GetDialogBaseUnits() { return MAKELONG(kCharWidth, kCharHeight); }

BOOL MapDialogRect(HWND, LPRECT rect) {
  if (!rect) return FALSE;
  rect->left = du_x(rect->left);
  rect->right = du_x(rect->right);
  rect->top = du_y(rect->top);
  rect->bottom = du_y(rect->bottom);
  return TRUE;
}

int DialogBoxParam(HINSTANCE, LPCSTR template_name, HWND owner, DLGPROC proc, LPARAM param) {
  const res::DialogTemplate* tpl = find_dialog_template(template_name);
  if (!tpl) return -1;
  return run_modal(*tpl, owner, proc, param, Modality::owner);
}

int DialogBox(HINSTANCE instance, LPCSTR template_name, HWND owner, DLGPROC proc) {
  return DialogBoxParam(instance, template_name, owner, proc, 0);
}

HWND CreateDialogParam(HINSTANCE instance, LPCSTR template_name, HWND owner, DLGPROC proc, LPARAM param) {
  return create_dialog(instance, template_name, owner, proc, param, false);
}

HWND CreateDialog(HINSTANCE instance, LPCSTR template_name, HWND owner, DLGPROC proc) {
  return CreateDialogParam(instance, template_name, owner, proc, 0);
}

// Only marks the dialog as ended and hides it. The window is destroyed later by the ModalGuard
// when run_modal returns, so the dialog procedure can go on using it after this call.
BOOL EndDialog(HWND dialog, int result) {
  Window* w = find_window(dialog);
  if (!w || !w->dialog) return FALSE;
  w->dialog->ended = true;
  w->dialog->result = result;
  // The owner comes back before the dialog goes, so that it becomes active.
  for (HWND h : w->dialog->disabled)
    if (find_window(h)) EnableWindow(h, TRUE);
  // Enabling the owner can run program code, so the dialog may have gone by now.
  if ((w = find_window(dialog))) {
    w->dialog->disabled.clear();
    ShowWindow(dialog, SW_HIDE);
  }
  // Wakes a modal loop that waits in GetMessage, so that it sees the flag.
  PostMessage(dialog, WM_NULL, 0, 0);
  return TRUE;
}

// The dialog procedure sees the message first; the default handling below runs only if it returns
// FALSE. For a handled message the result is msg_result, not the procedure's return value, with
// the exceptions listed in the switch.
LRESULT DefDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = find_window(hwnd);
  if (!w) return 0;
  if (w->dialog && w->dialog->proc) {
    // Cleared before the call so that a result left by an earlier message is not returned for this
    // one.
    w->dialog->msg_result = 0;
    DLGPROC proc = w->dialog->proc;
    BOOL handled = proc(hwnd, message, wParam, lParam);
    if (!(w = find_window(hwnd))) return handled;
    if (message == WM_INITDIALOG) return handled;  // FALSE: the procedure set the focus itself
    if (handled) {
      switch (message) {
        // For these the return value is itself the answer and not a mere yes or no.
        case WM_CTLCOLOR:
        case WM_VKEYTOITEM:
        case WM_CHARTOITEM:
          return handled;
        default:
          return w->dialog ? w->dialog->msg_result : handled;
      }
    }
  }
  // May be null for a window without dialog state, so the cases below test it before use.
  DialogState* d = w->dialog.get();
  switch (message) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_ACTIVATE:
      if (!d) break;
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND f = GetFocus();
        // Remembers which control had the focus, so that the dialog can give it back when it
        // becomes active again.
        if (f && IsChild(hwnd, f)) d->saved_focus = f;
      } else if (d->saved_focus && find_window(d->saved_focus) && IsChild(hwnd, d->saved_focus)) {
        SetFocus(d->saved_focus);  // as it was left, selection and all
      } else if (HWND first = GetNextDlgTabItem(hwnd, nullptr, FALSE)) {
        set_dialog_focus(first);
      } else {
        SetFocus(hwnd);
      }
      return 0;
    case WM_SETFOCUS:
      if (d) {
        HWND target = d->saved_focus && find_window(d->saved_focus) && IsChild(hwnd, d->saved_focus)
                          ? d->saved_focus
                          : GetNextDlgTabItem(hwnd, nullptr, FALSE);
        // When the dialog itself gets the focus it passes it on to a control. The test against
        // hwnd keeps it from handing the focus to itself over and over.
        if (target && target != hwnd) set_dialog_focus(target);
      }
      return 0;
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(hwnd, IDCANCEL);
      // Closing acts as a click on Cancel, so a disabled Cancel button blocks it. Without such a
      // button the command is still posted, with an lParam of 0.
      if (cancel && !IsWindowEnabled(cancel)) return 0;
      PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case DM_GETDEFID:
      if (d && d->def_id) return MAKELONG(static_cast<WORD>(d->def_id), DC_HASDEFID);
      return 0;
    case DM_SETDEFID: {
      if (!d) return FALSE;
      int old_id = d->def_id;
      d->def_id = static_cast<int>(wParam);
      // The old default loses its look before the new one gets it, so two are not shown at once.
      // Buttons of other types keep their style.
      if (HWND old = old_id ? GetDlgItem(hwnd, old_id) : nullptr) {
        Window* ow = find_window(old);
        if (ow && button_type(*ow) == BS_DEFPUSHBUTTON) SendMessage(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
      }
      if (HWND now = GetDlgItem(hwnd, static_cast<int>(wParam))) {
        Window* nw = find_window(now);
        if (nw && button_type(*nw) == BS_PUSHBUTTON) SendMessage(now, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
      }
      return TRUE;
    }
    case WM_NEXTDLGCTL: {
      // With a nonzero lParam, wParam is the control to go to. Otherwise it is a direction: 0 for
      // the next tab stop, anything else for the previous one.
      HWND target = lParam ? reinterpret_cast<HWND>(wParam) : GetNextDlgTabItem(hwnd, GetFocus(), wParam != 0);
      set_dialog_focus(target);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_GETDLGCODE:
      return 0;
    default:
      break;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// Searches direct children only; if two share an id, the first in the list is found.
HWND GetDlgItem(HWND dialog, int id) {
  Window* w = find_window(dialog);
  if (!w) return nullptr;
  for (HWND c : w->children) {
    Window* cw = find_window(c);
    if (cw && cw->id == id) return c;
  }
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
  Window* w = find_window(hwnd);
  return w && is_child_window(*w) ? w->id : 0;
}

BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SetWindowText(c, text) : FALSE;
}

UINT GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size) {
  // Emptied first, so the caller gets an empty string and not old contents when there is no such
  // control.
  if (buffer && size > 0) buffer[0] = 0;
  HWND c = GetDlgItem(dialog, id);
  return c ? static_cast<UINT>(GetWindowText(c, buffer, size)) : 0;
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL is_signed) {
  // The longest result, "-2147483648", takes 11 characters and the closing zero.
  char text[16];
  if (is_signed)
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  else
    std::snprintf(text, sizeof text, "%u", value);
  return SetDlgItemText(dialog, id, text);
}

// Reads a 16-bit number with optional spaces around it: 0 to 65535, or -32768 to 32767 when
// signed. Failure returns 0, which is also a valid value, so only translated tells the two apart.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL is_signed) {
  if (translated) *translated = FALSE;
  char text[64];
  if (!GetDlgItemText(dialog, id, text, sizeof text)) return 0;
  const char* p = text;
  while (*p == ' ') ++p;
  bool negative = false;
  if (is_signed && *p == '-') {
    negative = true;
    ++p;
  }
  if (*p < '0' || *p > '9') return 0;
  unsigned long v = 0;
  while (*p >= '0' && *p <= '9') {
    v = v * 10 + static_cast<unsigned long>(*p++ - '0');
    // Checked after each digit, so v stays small and cannot overflow however long the text is.
    if (v > (is_signed ? 32768ul : 65535ul)) return 0;
  }
  while (*p == ' ') ++p;
  if (*p) return 0;
  // 32768 passes the check above only for the sake of "-32768"; without the minus sign it is out
  // of range.
  if (is_signed && !negative && v > 32767) return 0;
  if (translated) *translated = TRUE;
  // A negative value comes back as its unsigned bit pattern, "-5" as 0xFFFFFFFB, and the caller
  // casts it to int.
  return negative ? static_cast<UINT>(-static_cast<long>(v)) : static_cast<UINT>(v);
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SendMessage(c, message, wParam, lParam) : 0;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) return FALSE;
  SendMessage(c, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND c = GetDlgItem(dialog, id);
  // A missing control gives 0, the same as an unchecked button.
  return c ? static_cast<UINT>(SendMessage(c, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
  Window* d = find_window(dialog);
  if (!d) return FALSE;
  for (HWND c : std::vector<HWND>(d->children)) {
    Window* cw = find_window(c);
    // Each child with an id in the range gets the message, whatever its group. If check lies
    // outside the range, all of them end up unchecked.
    if (cw && cw->id >= first && cw->id <= last) SendMessage(c, BM_SETCHECK, cw->id == check ? BST_CHECKED : 0, 0);
  }
  return TRUE;
}
