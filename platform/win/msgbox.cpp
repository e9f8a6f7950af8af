// MessageBox as a real modal window (class "#32770", flagged as a message box
// for the front end): the text in a static of id 0xFFFF, the icon, and the
// buttons of the type with their usual ids and texts; MessageBeep; and the
// system's Retry/Cancel box for critical errors of the DOS layer.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/dos/drive.h"
#include "platform/win/internal.h"

namespace win::detail {

namespace {

// Builds a message box as an in-memory dialog template and runs it modally. MessageBox picks the
// buttons, measures the wrapped text, lays everything out in pixels and halves the results into
// dialog units; run_modal then drives the box through message_box_proc, whose EndDialog call
// supplies the result. The critical error handler is a client of the same path and turns the
// chosen button into an answer for the DOS layer. The strings and the control list live in
// MessageBox's locals, which stay alive until run_modal returns.
constexpr int kTextId = 0xFFFF;
constexpr int kIconId = 0x0440;

struct ButtonSpec {
  int id;
  const char* text;
};

// The order here is the order on the screen and the index that MB_DEFMASK selects. Types without a
// case get a lone OK, so the list is never empty.
std::vector<ButtonSpec> buttons_for(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
    default: return {{IDOK, "OK"}};
  }
}

BOOL message_box_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      Window* w = find_window(hwnd);
      if (w && w->dialog && w->dialog->def_id) {
        HWND def = GetDlgItem(hwnd, w->dialog->def_id);
        // A box that is not visible yet does not take the focus; the default button is noted in
        // saved_focus instead.
        if (IsWindowVisible(hwnd)) SetFocus(def);
        else w->dialog->saved_focus = def;
      }
      // FALSE tells the dialog manager that the focus has been dealt with, so it does not move it
      // to the first control.
      return FALSE;
    }
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      // The dialog manager sends IDCANCEL for Escape even when the box has no such button.
      if (id == IDCANCEL && !GetDlgItem(hwnd, IDCANCEL)) {
        // Escape closes a lone OK box with IDOK and does nothing elsewhere.
        if (GetDlgItem(hwnd, IDOK) && !GetDlgItem(hwnd, IDYES) && !GetDlgItem(hwnd, IDRETRY)) EndDialog(hwnd, IDOK);
        return TRUE;
      }
      // Only an id that belongs to a button actually in the box may end it, so the icon and text
      // statics cannot.
      if (id >= IDOK && id <= IDNO && GetDlgItem(hwnd, id)) EndDialog(hwnd, id);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// Lines of the text as a static control shows them, wrapped at max_chars.
int text_lines(const std::string& text, int max_chars, int* widest) {
  int lines = 0;
  *widest = 0;
  std::string para;
  // Measures one paragraph without storing its lines: only the count and the widest length are
  // updated.
  auto flush = [&](const std::string& p) {
    int len = static_cast<int>(p.size());
    if (len <= max_chars) {
      ++lines;
      *widest = std::max(*widest, len);
      return;
    }
    // Word wrapping, as DrawText with DT_WORDBREAK; a word longer than a
    // line (a deep path) is cut into lines of its own, so that the box stays
    // on the screen.
    int line = 0;
    std::size_t i = 0;
    while (i < p.size()) {
      std::size_t j = p.find(' ', i);
      if (j == std::string::npos) j = p.size();
      int word = static_cast<int>(j - i);
      // The 1 is the space before the word. With max_chars 20, a line of 12 and a word of 10 need
      // 23, so the 12 is closed as a line and the word starts the next.
      if (line > 0 && line + 1 + word > max_chars) {
        ++lines;
        *widest = std::max(*widest, line);
        line = word;
      } else {
        line += (line > 0 ? 1 : 0) + word;
      }
      // Only a word that starts a line can exceed the limit here. With max_chars 20, a word of 45
      // counts two full lines and leaves 5 for the words that follow.
      for (; line > max_chars; line -= max_chars) {
        ++lines;
        *widest = max_chars;
      }
      i = j + 1;
    }
    // The loop counts a line only when a later word pushes it out, so the last one is added here.
    ++lines;
    *widest = std::max(*widest, std::min(line, max_chars));
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      flush(para);
      para.clear();
      // CR LF is one break, while a lone CR or LF is a break of its own.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      para += c;
    }
  }
  // The last paragraph has no break after it. Empty text therefore counts as one line, and "Hi\n"
  // as two.
  flush(para);
  return lines;
}

}  // namespace

void install_critical_error_handler() {
  dos::detail::set_critical_error_handler([](char drive, int error, bool writing) {
    std::string letter(1, drive);
    std::string text;
    switch (error) {
      case dos::ERROR_NOT_READY: text = "The drive is not ready.\nInsert a disk in drive " + letter + ": and choose Retry."; break;
      case dos::ERROR_WRITE_PROTECT: text = "The disk in drive " + letter + ": is write-protected."; break;
      case dos::ERROR_NOT_DOS_DISK: text = "The disk in drive " + letter + ": cannot be read."; break;
      default:
        text = std::string("Cannot ") + (writing ? "write to" : "read from") + " drive " + letter + ":.";
        break;
    }
    std::string caption = "Drive " + letter + ":";
    int answer = MessageBox(GetActiveWindow(), text.c_str(), caption.c_str(), MB_RETRYCANCEL | MB_ICONHAND | MB_SYSTEMMODAL);
    // Cancel and a box that could not be opened (result 0) both become fail, so only an explicit
    // Retry repeats the operation.
    return answer == IDRETRY ? dos::detail::CriticalAnswer::retry : dos::detail::CriticalAnswer::fail;
  });
}

}  // namespace win::detail

using namespace win::detail;

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  auto& k = kernel();
  std::string body = text ? text : "";
  std::string title = caption ? caption : "Error";
  auto buttons = buttons_for(type);
  UINT icon = type & MB_ICONMASK;
  bool has_icon = system_icon(icon) != nullptr;

  // Layout in pixels, then in dialog units (2 pixels each way).
  int max_chars = std::max(20, k.screen_width * 5 / 8 / kCharWidth);
  int widest = 0;
  // On a 640 pixel screen the text may take 640 * 5 / 8 = 400 pixels, divided by kCharWidth to get
  // characters; the limit never drops below 20.
  int lines = text_lines(body, max_chars, &widest);
  int text_w = std::max(widest, 1) * kCharWidth;
  int text_h = lines * kCharHeight;
  int icon_w = has_icon ? 32 + 16 : 0;
  int button_w = 80, button_h = 28, gap = 8;
  // Gaps lie only between buttons: three need 3 * 80 + 2 * 8 = 256 pixels.
  int buttons_w = static_cast<int>(buttons.size()) * button_w + (static_cast<int>(buttons.size()) - 1) * gap;
  int client_w = std::max(16 + icon_w + text_w + 16, buttons_w + 32);
  int body_h = std::max(text_h, has_icon ? 32 : 0);
  int client_h = 16 + body_h + 16 + button_h + 12;
  // Sizes are halved into dialog units later, so an odd one would lose a pixel: 301 becomes 302,
  // then 151 units.
  client_w += client_w & 1;
  client_h += client_h & 1;

  // The default button is a zero-based index in bits 8 and up. MB_DEFBUTTON3 on an OK/Cancel box
  // gives 2, which is out of range and falls back to the first button.
  int def = static_cast<int>((type & MB_DEFMASK) >> 8);
  if (def >= static_cast<int>(buttons.size())) def = 0;

  std::vector<res::ControlTemplate> controls;
  if (has_icon)
    controls.push_back(res::ControlTemplate{"STATIC", "", kIconId, 8, 8, 16, 16, WS_CHILD | WS_VISIBLE | SS_ICON, 0});
  // Centres short text beside the icon: 16 pixels of text next to 32 of icon starts at 16 + (32 -
  // 16) / 2 = 24.
  int text_top = 16 + (body_h - text_h) / 2;
  controls.push_back(res::ControlTemplate{"STATIC", body.c_str(), kTextId, static_cast<std::int16_t>((16 + icon_w) / 2),
                                          static_cast<std::int16_t>(text_top / 2), static_cast<std::int16_t>((text_w + 1) / 2),
                                          static_cast<std::int16_t>(text_h / 2),
                                          WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0});
  int bx = (client_w - buttons_w) / 2;
  int by = 16 + body_h + 16;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (static_cast<int>(i) == def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    // The first button opens a control group, so the arrow keys move among the buttons.
    if (i == 0) style |= WS_GROUP;
    controls.push_back(res::ControlTemplate{"BUTTON", buttons[i].text, buttons[i].id,
                                            static_cast<std::int16_t>((bx + static_cast<int>(i) * (button_w + gap)) / 2),
                                            static_cast<std::int16_t>(by / 2), static_cast<std::int16_t>(button_w / 2),
                                            static_cast<std::int16_t>(button_h / 2), style, 0});
  }
  bool system_modal = (type & MB_MODEMASK) == MB_SYSTEMMODAL;
  res::DialogTemplate tpl{};
  tpl.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | (system_modal ? DS_SYSMODAL : 0);
  // The outer size is needed only to centre the box; the template's cx and cy describe the client
  // area.
  RECT frame{0, 0, client_w, client_h};
  AdjustWindowRectEx(&frame, tpl.style, FALSE, WS_EX_DLGMODALFRAME);
  int outer_w = frame.right - frame.left, outer_h = frame.bottom - frame.top;
  // Makes x and y screen coordinates instead of offsets from the owner.
  tpl.style |= DS_ABSALIGN;
  // A box wider than the screen is held at 0 so that its left edge stays visible. An outer width
  // of 300 on 640 gives 170 pixels, or 85 units.
  tpl.x = static_cast<std::int16_t>(std::max(0, (k.screen_width - outer_w) / 2) / 2);
  tpl.y = static_cast<std::int16_t>(std::max(0, (k.screen_height - outer_h) / 2) / 2);
  tpl.cx = static_cast<std::int16_t>(client_w / 2);
  tpl.cy = static_cast<std::int16_t>(client_h / 2);
  tpl.caption = title.c_str();
  // The template points into the vector's storage, so nothing may be added to controls after this.
  tpl.controls = controls.data();
  tpl.control_count = controls.size();

  // Who is disabled meanwhile: the owner, or with MB_TASKMODAL every top-level window.
  HWND top = owner ? top_level_of(owner) : nullptr;
  Modality modality = (type & MB_MODEMASK) == MB_TASKMODAL ? Modality::task : Modality::owner;
  // The callback receives the created window, which is needed before it can be flagged or its icon
  // static given an icon.
  int result = run_modal(tpl, top, message_box_proc, 0, modality, [&](HWND box) {
    if (Window* w = find_window(box)) {
      w->is_message_box = true;
      w->system_modal = system_modal;
      w->mb_icon = icon;
      if (has_icon) SendDlgItemMessage(box, kIconId, STM_SETICON, reinterpret_cast<WPARAM>(system_icon(icon)), 0);
    }
  });
  // A negative result from run_modal becomes 0, MessageBox's value for failure.
  return result < 0 ? 0 : result;
}

void MessageBeep(UINT type) {
  if (auto* fe = win::frontend::front_end()) fe->on_beep(type);
}
