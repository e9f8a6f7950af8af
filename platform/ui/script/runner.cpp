// The script runner: a front end that plays a script's steps while the
// program pumps its messages, and ui::run_script.
//
// Every step is looked at in on_pump, which the windowing layer calls at each
// GetMessage and PeekMessage. Waits (window, msgbox, expect-*) and actions
// that the program refuses for now (a click on a disabled button) are tried
// again at the next pump until the timeout. After an action the runner lets
// the program take the input, and what the input posted, before it looks at
// the next step: a click that opens a dialog is followed by a step that sees
// the dialog, not the window the click was made in. A run is stopped by
// throwing RunStop out of on_pump; run() catches it.
#include <chrono>
#include <sstream>

#include "platform/machine/machine.h"
#include "platform/ui/program_start.h"
#include "platform/ui/script/script.h"
#include "platform/ui/ui.h"
#include "platform/win/frontend.h"
#include "platform/win/windows.h"

namespace ui::script {
namespace {

namespace fe = win::frontend;
using Clock = std::chrono::steady_clock;

struct RunStop {
  bool failed;
};

enum class Outcome { done, wait, fail };

std::string without_ampersands(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size() && text[i + 1] != '&') continue;
    if (text[i] == '&') ++i;
    out += text[i];
  }
  return out;
}

class Runner : public fe::FrontEnd {
 public:
  Runner(const std::vector<Step>& steps, std::ostream& log, const Options& options)
      : steps_(steps), log_(log), options_(options) {
    for (const Step& s : steps_) {
      if (s.op == Op::when) triggers_.push_back(Trigger{&s, false});
    }
    step_start_ = Clock::now();
  }

  void on_pump() override {
    if (in_pump_) return;  // a hook that pumps does not re-enter the script
    in_pump_ = true;
    struct Leave {
      bool& flag;
      ~Leave() { flag = false; }
    } leave{in_pump_};
    Clock::time_point now = Clock::now();
    if (settling_) {
      // A program that keeps posting to itself is looked at again after a while.
      if (fe::messages_waiting() && now - settle_start_ < kSettleLimit) return;
      settling_ = false;
    }
    // Looking at the window tree costs; a long run pumps very often. Steps and
    // triggers are looked at again when something visible changed, when a new
    // step begins, and at least every 50 ms (waits still time out).
    bool changed = fe::change_count() != seen_changes_ || now - last_look_ > std::chrono::milliseconds(50);
    if (!changed && step_tried_) {
      if (pc_ < steps_.size() && elapsed() > timeout_) {
        changed = true;  // one last look before the step fails
      } else {
        return;
      }
    }
    seen_changes_ = fe::change_count();
    last_look_ = now;
    tree_valid_ = false;
    check_triggers();
    advance();
  }

  void on_idle(int) override { idle_ = true; }

  // After WinMain returned by itself: the exit code the run reports.
  int finish(int exit_code) {
    skip_settings();
    if (pc_ < steps_.size() && steps_[pc_].op == Op::end) {
      const Step& s = steps_[pc_];
      if (exit_code != s.code) {
        fail(s, "the program ended with exit code " + std::to_string(exit_code) + ", expected " +
                    std::to_string(s.code));
      }
      ++pc_;
      skip_settings();
    }
    if (pc_ < steps_.size()) {
      fail(steps_[pc_], "the program ended (exit code " + std::to_string(exit_code) + ") before this step");
    }
    return exit_code;
  }

 private:
  struct Trigger {
    const Step* step;
    bool was_true;
  };

  // Steps that only change the runner's settings, taken at once.
  void skip_settings() {
    while (pc_ < steps_.size() && (steps_[pc_].op == Op::when || steps_[pc_].op == Op::timeout)) {
      if (steps_[pc_].op == Op::timeout) timeout_ = steps_[pc_].seconds;
      ++pc_;
    }
  }

  void advance() {
    for (;;) {
      skip_settings();
      if (pc_ >= steps_.size()) {
        // The script is done: let the program take the last input, then stop it.
        if (!reached_end_) {
          reached_end_ = true;
          idle_ = false;
          step_tried_ = false;
          step_start_ = Clock::now();
          return;
        }
        if (idle_ || elapsed() > timeout_) throw RunStop{false};
        return;
      }
      const Step& s = steps_[pc_];
      std::string why;
      step_tried_ = true;
      Outcome outcome = perform(s, nullptr, why);
      if (outcome == Outcome::fail) fail(s, why);
      if (outcome == Outcome::wait) {
        if (elapsed() > timeout_) {
          fail(s, why.empty() ? "timed out after " + seconds_text() + " s" : why + " (after " + seconds_text() + " s)");
        }
        return;
      }
      ++pc_;
      acted_ = false;
      step_tried_ = false;
      step_start_ = Clock::now();
      if (is_action(s.op)) {
        settling_ = true;
        settle_start_ = Clock::now();
        return;
      }
    }
  }

  void check_triggers() {
    for (Trigger& t : triggers_) {
      const Step& condition = t.step->sub[0];
      const Step& action = t.step->sub[1];
      HWND scope = nullptr;
      bool now = condition_anywhere(condition, scope);
      if (now && !t.was_true) {
        std::string why;
        bool saved_acted = acted_;
        acted_ = false;
        Outcome o = perform(action, scope, why);
        acted_ = saved_acted;
        if (o == Outcome::fail) fail(*t.step, why);
        t.was_true = o == Outcome::done;
      } else if (!now) {
        t.was_true = false;
      }
    }
  }

  double elapsed() const { return std::chrono::duration<double>(Clock::now() - step_start_).count(); }
  std::string seconds_text() const {
    std::ostringstream s;
    s << timeout_;
    return s.str();
  }

  // Logs the failed step and the window tree, and stops the run.
  [[noreturn]] void fail(const Step& s, const std::string& why) {
    log_ << "script line " << s.line << ": " << trimmed(s.source) << "\n  " << why << "\n";
    print_window_tree(log_);
    throw RunStop{true};
  }

  static std::string trimmed(const std::string& s) {
    std::size_t a = s.find_first_not_of(" \t");
    std::size_t b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
  }

  // ---- windows of the tree -------------------------------------------------
  // The window tree of this look, with each window's parent.
  const std::vector<fe::WindowInfo>& tree() {
    if (!tree_valid_) {
      tree_ = fe::window_tree();
      parents_.clear();
      for (const fe::WindowInfo& w : tree_) parents_[w.hwnd] = w.parent;
      tree_valid_ = true;
    }
    return tree_;
  }

  bool descends_from(HWND hwnd, HWND ancestor) {
    tree();
    for (int guard = 0; hwnd != nullptr && guard < 64; ++guard) {
      if (hwnd == ancestor) return true;
      auto parent = parents_.find(hwnd);
      hwnd = parent == parents_.end() ? nullptr : parent->second;
    }
    return false;
  }

  // The window the steps act on: the last one chosen by window/msgbox while it
  // exists, else the active window.
  HWND current_target() const {
    if (target_ != nullptr && fe::is_window(target_)) return target_;
    return fe::active_window();
  }

  // A control of scope (a top-level window) by id or label; null when none.
  HWND find_control(HWND scope, const Step& s) {
    if (scope == nullptr) return nullptr;
    for (const fe::WindowInfo& w : tree()) {
      if (w.hwnd == scope || !descends_from(w.hwnd, scope)) continue;
      if (s.by_label ? text_as_utf8(without_ampersands(w.text)) == s.text : w.id == s.id) return w.hwnd;
    }
    return nullptr;
  }

  // Top-level windows, topmost first.
  std::vector<HWND> top_levels() {
    std::vector<HWND> out;
    for (const fe::WindowInfo& w : tree()) {
      if (w.parent == nullptr && w.visible) out.insert(out.begin(), w.hwnd);
    }
    return out;
  }

  std::string message_text(HWND box) {
    std::string text;
    for (const fe::WindowInfo& w : tree()) {
      if (w.parent == box && w.class_name == "STATIC" && w.id == 0xFFFF) return w.text;
    }
    for (const fe::WindowInfo& w : tree()) {
      if (w.parent == box && w.class_name == "STATIC") text += w.text;
    }
    return text;
  }

  // ---- conditions ----------------------------------------------------------
  // Whether condition holds with scope as its window; why tells what is seen.
  bool condition_holds(const Step& s, HWND scope, std::string& why) {
    switch (s.op) {
      case Op::window: {
        HWND active = fe::active_window();
        std::string caption = active ? text_as_utf8(fe::window_info(active).text) : "";
        why = "the active window is " + (active ? "\"" + caption + "\"" : std::string("none"));
        return active != nullptr && caption == s.text && (scope == nullptr || scope == active);
      }
      case Op::msgbox: {
        HWND active = fe::active_window();
        if (active == nullptr || !fe::is_message_box(active)) {
          why = "no message box is active";
          return false;
        }
        std::string text = text_as_utf8(message_text(active));
        why = "the message box says \"" + text + "\"";
        return text.find(s.text) != std::string::npos;
      }
      case Op::expect_painted: {
        if (scope == nullptr) {
          why = "no target window";
          return false;
        }
        why = "the window's picture holds no such text";
        for (const fe::DrawOp& op : fe::window_info(scope).picture) {
          if (op.kind == fe::DrawOp::Kind::text && text_as_utf8(op.text).find(s.text) != std::string::npos) {
            return true;
          }
        }
        return false;
      }
      default:
        break;
    }
    HWND control = find_control(scope, s);
    if (control == nullptr) {
      why = "no control " + std::to_string(s.id);
      return false;
    }
    fe::WindowInfo info = fe::window_info(control);
    std::string text = text_as_utf8(info.text);
    switch (s.op) {
      case Op::expect:
        why = "control " + std::to_string(s.id) + " holds \"" + text + "\"";
        return text == s.text;
      case Op::expect_has:
        why = "control " + std::to_string(s.id) + " holds \"" + text + "\"";
        return text.find(s.text) != std::string::npos;
      case Op::expect_list: {
        std::vector<std::string> items;
        for (const std::string& item : info.items) items.push_back(text_as_utf8(item));
        why = "list " + std::to_string(s.id) + " holds " + std::to_string(items.size()) + " lines";
        return items == s.texts;
      }
      case Op::expect_enabled:
        why = std::string("control ") + std::to_string(s.id) + " is " + (info.enabled ? "enabled" : "disabled");
        return info.enabled == s.on;
      default:
        return false;
    }
  }

  // A trigger's condition in any top-level window; scope is where it held.
  bool condition_anywhere(const Step& s, HWND& scope) {
    std::string why;
    if (s.op == Op::window || s.op == Op::msgbox) {
      scope = fe::active_window();
      return condition_holds(s, nullptr, why);
    }
    for (HWND top : top_levels()) {
      if (condition_holds(s, top, why)) {
        scope = top;
        return true;
      }
    }
    return false;
  }

  // ---- steps ---------------------------------------------------------------
  // Performs s (scope: a trigger's window, else the target).
  Outcome perform(const Step& s, HWND scope, std::string& why) {
    HWND target = scope != nullptr ? scope : current_target();
    switch (s.op) {
      case Op::window:
      case Op::msgbox:
        if (!condition_holds(s, nullptr, why)) return Outcome::wait;
        target_ = fe::active_window();
        return Outcome::done;
      case Op::expect:
      case Op::expect_has:
      case Op::expect_list:
      case Op::expect_enabled:
      case Op::expect_painted:
        return condition_holds(s, target, why) ? Outcome::done : Outcome::wait;
      case Op::click: {
        HWND control = find_control(target, s);
        if (control == nullptr) {
          why = s.by_label ? "no control labelled \"" + s.text + "\"" : "no control " + std::to_string(s.id);
          return Outcome::wait;
        }
        why = "the click was refused (disabled or out of reach)";
        return fe::click(control) ? Outcome::done : Outcome::wait;
      }
      case Op::menu: {
        HWND owner = nullptr;
        if (target != nullptr && !fe::window_info(target).menu.empty()) owner = target;
        for (const fe::WindowInfo& w : tree()) {
          if (owner == nullptr && w.parent == nullptr && !w.menu.empty()) owner = w.hwnd;
        }
        if (owner == nullptr) {
          why = "no window with a menu";
          return Outcome::wait;
        }
        why = "the menu command was refused";
        return fe::choose_menu(owner, static_cast<unsigned>(s.id)) ? Outcome::done : Outcome::wait;
      }
      case Op::type: {
        HWND control = find_control(target, s);
        why = control == nullptr ? "no control " + std::to_string(s.id) : "typing was refused";
        return control != nullptr && fe::replace_text(control, s.text) ? Outcome::done : Outcome::wait;
      }
      case Op::check: {
        HWND control = find_control(target, s);
        if (control == nullptr) {
          why = "no control " + std::to_string(s.id);
          return Outcome::wait;
        }
        bool checked = fe::window_info(control).check != 0;
        if (checked == s.on) return Outcome::done;
        why = std::string("control ") + std::to_string(s.id) + " stays " + (checked ? "on" : "off");
        if (!acted_ && fe::click(control)) acted_ = true;
        return Outcome::wait;
      }
      case Op::select:
      case Op::dblclick:
        return perform_list(s, target, why);
      case Op::key: {
        HWND focus = fe::focus_window();
        if (focus == nullptr) focus = target;
        why = "the key was refused";
        return focus != nullptr && fe::key(focus, s.virtual_key, s.alt, s.shift) ? Outcome::done : Outcome::wait;
      }
      case Op::insert:
      case Op::eject:
      case Op::protect: {
        int error = s.op == Op::insert  ? machine::insert(s.drive, s.text)
                    : s.op == Op::eject ? machine::eject(s.drive)
                                        : machine::protect(s.drive, s.on);
        if (error == 0) return Outcome::done;
        why = "the drive action failed with DOS error " + std::to_string(error);
        return Outcome::fail;
      }
      case Op::call: {
        auto hook = options_.hooks.find(s.text);
        if (hook == options_.hooks.end()) {
          why = "no hook named " + s.text;
          return Outcome::fail;
        }
        HookContext context{target, log_};
        why = "the hook is not done";
        return hook->second(context) ? Outcome::done : Outcome::wait;
      }
      case Op::end: {
        // WinMain may have returned while Program Manager, which it started, goes on.
        int code = 0;
        if (ui::detail::main_ended(&code)) {
          if (code == s.code) return Outcome::done;
          why = "the program ended with exit code " + std::to_string(code) + ", expected " + std::to_string(s.code);
          return Outcome::fail;
        }
        why = "the program is still running";
        return Outcome::wait;
      }
      case Op::timeout:
      case Op::when:
        return Outcome::done;
    }
    return Outcome::fail;
  }

  Outcome perform_list(const Step& s, HWND target, std::string& why) {
    HWND list = find_control(target, s);
    if (list == nullptr) {
      why = "no control " + std::to_string(s.id);
      return Outcome::wait;
    }
    fe::WindowInfo info = fe::window_info(list);
    std::vector<int> indexes = s.indexes;
    if (s.selection == Step::Selection::all) {
      indexes.clear();
      for (std::size_t i = 0; i < info.items.size(); ++i) indexes.push_back(static_cast<int>(i));
    }
    for (int i : indexes) {
      if (i >= static_cast<int>(info.items.size())) {
        why = "list " + std::to_string(s.id) + " has " + std::to_string(info.items.size()) + " lines";
        return Outcome::wait;
      }
    }
    why = "the selection was refused";
    if (s.op == Op::select) return fe::list_select(list, indexes) ? Outcome::done : Outcome::wait;
    // A double click: select the line first (the list may scroll to it), then
    // double-click it where it is once the list has taken the selection.
    if (!acted_) {
      if (fe::list_select(list, indexes)) acted_ = true;
      return Outcome::wait;
    }
    why = "line " + std::to_string(indexes[0]) + " of list " + std::to_string(s.id) + " is not selected";
    if (info.selected != indexes) return Outcome::wait;
    RECT item{0, 0, 0, 0};
    if (SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(indexes[0]), reinterpret_cast<LPARAM>(&item)) ==
            LB_ERR ||
        item.bottom <= item.top) {
      item = RECT{0, 0, 8, 16};
    }
    int x = (item.left + item.right) / 2;
    int y = (item.top + item.bottom) / 2;
    why = "the double click was refused";
    if (!fe::mouse(list, WM_LBUTTONDBLCLK, x, y, MK_LBUTTON)) return Outcome::wait;
    fe::mouse(list, WM_LBUTTONUP, x, y, 0);
    return Outcome::done;
  }

  const std::vector<Step>& steps_;
  std::ostream& log_;
  const Options& options_;
  std::vector<Trigger> triggers_;
  std::size_t pc_ = 0;
  double timeout_ = 10;
  Clock::time_point step_start_;
  HWND target_ = nullptr;
  bool acted_ = false;
  bool idle_ = false;
  // After an action: waiting for the program to take the input it made.
  static constexpr std::chrono::seconds kSettleLimit{2};
  bool settling_ = false;
  Clock::time_point settle_start_;
  bool reached_end_ = false;
  bool in_pump_ = false;
  bool step_tried_ = false;
  std::uint64_t seen_changes_ = ~std::uint64_t{0};
  Clock::time_point last_look_{};
  bool tree_valid_ = false;
  std::vector<fe::WindowInfo> tree_;
  std::map<HWND, HWND> parents_;
};

}  // namespace

int run(const machine::Program& program, const std::string& script, std::ostream& log, const Options& options) {
  std::vector<Step> steps;
  ParseError error;
  if (!parse(script, steps, error)) {
    log << "script line " << error.line << ": " << error.message << "\n";
    return 1;
  }
  Runner runner(steps, log, options);
  fe::FrontEnd* previous = fe::front_end();
  fe::set_front_end(&runner);
  int result = 0;
  try {
    int code = ui::detail::run_win_main(program);
    fe::set_front_end(previous);
    result = runner.finish(code);
  } catch (const RunStop& stop) {
    result = stop.failed ? 1 : 0;
  }
  fe::set_front_end(previous);
  fe::end_program();
  return result;
}

}  // namespace ui::script

namespace ui {

int run_script(const machine::Program& program, const std::string& script, std::ostream& log) {
  return script::run(program, script, log, script::Options{});
}

}  // namespace ui
