// Answers message boxes and the password dialog at the program's pumps.
#include "tests/vrlite_fs/box_answers.h"

#include <algorithm>
#include <sstream>

#include "platform/ui/script/script.h"

namespace fstest {

namespace fe = win::frontend;

namespace {

// Compares the parent handle, so it finds direct children only. The first match in tree order
// wins, and a miss gives null, which the caller must test.
HWND child_with(HWND parent, int id) {
  for (const fe::WindowInfo& w : fe::window_tree()) {
    if (w.parent == parent && w.id == id) return w.hwnd;
  }
  return nullptr;
}

}  // namespace

void BoxAnswers::on_pump() {
  HWND active = fe::active_window();
  if (active == nullptr || active == answered_ || !fe::is_window(active)) return;
  fe::WindowInfo top = fe::window_info(active);
  if (top.is_message_box) {
    Box box;
    box.caption = top.text;
    box.icon = top.icon;
    std::vector<HWND> buttons;
    for (const fe::WindowInfo& w : fe::window_tree()) {
      if (w.parent != active) continue;
      if (w.class_name == "STATIC" && !w.text.empty()) box.text = w.text;
      if (w.class_name == "BUTTON") {
        box.buttons.push_back(w.text);
        buttons.push_back(w.hwnd);
      }
    }
    // Each box uses up one queued answer even when no button bears that text. The press then stays
    // on the first button, and the next box gets the next answer.
    std::string answer = answers.empty() ? "" : answers.front();
    if (!answers.empty()) answers.pop_front();
    HWND press = buttons.empty() ? nullptr : buttons.front();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      if (box.buttons[i] == answer) press = buttons[i];
    }
    boxes.push_back(box);
    // The box is noted and marked before the click, so a pump reached from inside the click finds
    // it already handled.
    answered_ = active;
    if (press != nullptr) fe::click(press);
    return;
  }
  if (top.text == "Vorlane Setup") {  // the password dialog: Escape, type, look, OK
    HWND field = child_with(active, 185);
    HWND ok = child_with(active, 20);
    HWND prompt = child_with(active, 190);
    if (field == nullptr || ok == nullptr) return;
    // A new dialog handle restarts the phases, so a dialog is counted once however many pumps it
    // takes.
    if (password_dialog_ != active) {
      password_dialog_ = active;
      password_phase_ = escape_first ? 0 : 1;
      ++password_prompts;
      if (prompt != nullptr) last_prompt = fe::window_info(prompt).text;
    }
    // One step per pump, which lets the program process the key or the text before the next step
    // looks at the field.
    switch (password_phase_) {
      case 0:
        fe::key(field, VK_ESCAPE);
        password_phase_ = 1;
        return;
      case 1:
        fe::replace_text(field, password);
        password_phase_ = 2;
        return;
      default: {
        fe::WindowInfo shown = fe::window_info(field);
        // At most 8 characters are expected on show: a password of 5 waits for 5, one of 12 waits
        // for 8. Until then nothing is marked, so the next pump looks again.
        if (shown.text.size() != std::min<std::size_t>(password.size(), 8)) return;  // still typing
        field_shown = shown.text;
        std::ostringstream dump;
        ui::script::print_window_tree(dump);
        tree_dump = dump.str();
        answered_ = active;
        fe::click(ok);
      }
    }
  }
}

}  // namespace fstest
