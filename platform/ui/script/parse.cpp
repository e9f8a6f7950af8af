// The script language's parser: words and texts of a line, then each step
// with its arguments checked.
#include <cctype>
#include <cstdlib>
#include <string_view>

#include "platform/ui/script/script.h"

namespace ui::script {
namespace {

// Turns the text of a script into a list of steps. parse cuts it into lines, tokenize splits a
// line into tokens, and parse_step looks up the first token and checks the others against what
// that step takes. For when, parse_step calls itself on both halves, and is_condition and
// is_action limit what each half may be. The first bad line ends the parse with its number and a
// message. Tokens remember their quotes because 5 is a number or id, while "5" is a text.
struct Token {
  std::string text;
  bool quoted = false;
};

// Splits one line into words and texts; false with a message on a bad quote.
bool tokenize(const std::string& line, std::vector<Token>& out, std::string& error) {
  std::size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    // A comment runs to the end of the line. A # inside quotes never gets here, since the branches
    // below consume a text whole.
    if (c == '#') break;
    Token token;
    if (c == '"') {
      token.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d != '\\') {
          token.text += d;
          continue;
        }
        // A backslash at the very end of the line has nothing to escape; closed stays false and
        // the text is reported as unclosed.
        if (i >= line.size()) break;
        char e = line[i++];
        switch (e) {
          case '"': token.text += '"'; break;
          case '\\': token.text += '\\'; break;
          case 'r': token.text += '\r'; break;
          case 'n': token.text += '\n'; break;
          // Refused rather than kept as written, so a path such as "C:\DOS" stops at \D with a
          // hint instead of losing its backslash.
          default:
            error = std::string("unknown escape \\") + e + " (a backslash is written \\\\, or use single quotes)";
            return false;
        }
      }
      if (!closed) {
        error = "text not closed by \"";
        return false;
      }
    } else if (c == '\'') {
      token.quoted = true;
      // Nothing is escaped between single quotes, so 'C:\DOS' keeps its backslash, but such a text
      // cannot contain a single quote.
      std::size_t end = line.find('\'', i + 1);
      if (end == std::string::npos) {
        error = "text not closed by '";
        return false;
      }
      token.text = line.substr(i + 1, end - i - 1);
      i = end + 1;
    } else {
      // A # also ends a word: ok#note gives the word ok, and the outer loop then stops at the #.
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#') {
        if (line[i] == '"' || line[i] == '\'') {
          error = "quote inside a word";
          return false;
        }
        token.text += line[i++];
      }
    }
    if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#' && token.quoted) {
      error = "blank expected after a text";
      return false;
    }
    // An empty text still makes a token, so expect 5 "" can ask for an empty control.
    out.push_back(std::move(token));
  }
  return true;
}

// Base 0 takes the C forms, so 0x10 is 16 and 010 is 8. Anything left after the number, as in 12x,
// refuses the token, and so does a value beyond plus or minus 2147483647.
bool to_int(const Token& t, int& value) {
  if (t.quoted || t.text.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(t.text.c_str(), &end, 0);
  if (*end != 0 || v < -2147483647L || v > 2147483647L) return false;
  value = static_cast<int>(v);
  return true;
}

// Takes exactly a letter and a colon and stores the letter in upper case, so a: and A: name the
// same drive. The casts matter because isalpha and toupper are undefined for negative char values.
bool to_drive(const Token& t, char& drive) {
  if (t.quoted || t.text.size() != 2 || t.text[1] != ':' || !std::isalpha(static_cast<unsigned char>(t.text[0]))) {
    return false;
  }
  drive = static_cast<char>(std::toupper(static_cast<unsigned char>(t.text[0])));
  return true;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Key names: enter, escape, tab, space, backspace, delete, insert, home, end,
// pageup, pagedown, left, right, up, down, f1-f12, a letter or a digit, with
// optional alt+ and shift+ in front.
bool to_key(const Token& t, Step& step) {
  // Lowered before the prefixes are cut, so Alt+Shift+F4 sets both flags and leaves f4. The loop
  // accepts the prefixes in either order.
  std::string name = lower(t.text);
  for (;;) {
    if (name.rfind("alt+", 0) == 0) {
      step.alt = true;
      name = name.substr(4);
    } else if (name.rfind("shift+", 0) == 0) {
      step.shift = true;
      name = name.substr(6);
    } else {
      break;
    }
  }
  static const std::map<std::string, unsigned> keys = {
      {"enter", 0x0D},  {"return", 0x0D}, {"escape", 0x1B}, {"esc", 0x1B},   {"tab", 0x09},
      {"space", 0x20},  {"backspace", 0x08}, {"delete", 0x2E}, {"insert", 0x2D}, {"home", 0x24},
      {"end", 0x23},    {"pageup", 0x21}, {"pagedown", 0x22}, {"left", 0x25}, {"up", 0x26},
      {"right", 0x27},  {"down", 0x28},
  };
  if (auto it = keys.find(name); it != keys.end()) {
    step.virtual_key = it->second;
    return true;
  }
  if (name.size() >= 2 && name[0] == 'f') {
    int n = std::atoi(name.c_str() + 1);
    // Comparing with the rebuilt name refuses what atoi lets pass: f05 and f5x both read as 5 but
    // are not f5. For f5 the key is 0x70 + 4 = 0x74.
    if (n >= 1 && n <= 12 && name == "f" + std::to_string(n)) {
      step.virtual_key = 0x70 + static_cast<unsigned>(n - 1);
      return true;
    }
  }
  // Letters and digits have their upper-case ASCII code as virtual key, so a gives 0x41. A lone f
  // also ends up here.
  if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
    step.virtual_key = static_cast<unsigned>(std::toupper(static_cast<unsigned char>(name[0])));
    return true;
  }
  return false;
}

const std::map<std::string, Op>& step_names() {
  static const std::map<std::string, Op> names = {
      {"window", Op::window},   {"msgbox", Op::msgbox},       {"click", Op::click},
      {"menu", Op::menu},       {"type", Op::type},           {"check", Op::check},
      {"select", Op::select},   {"dblclick", Op::dblclick},   {"key", Op::key},
      {"expect", Op::expect},   {"expect-has", Op::expect_has}, {"expect-list", Op::expect_list},
      {"expect-enabled", Op::expect_enabled}, {"expect-painted", Op::expect_painted},
      {"timeout", Op::timeout}, {"insert", Op::insert},       {"eject", Op::eject},
      {"protect", Op::protect}, {"when", Op::when},           {"end", Op::end},
      {"call", Op::call},
  };
  return names;
}

// One step from its tokens (the first is the step's name).
bool parse_step(const std::vector<Token>& t, Step& step, std::string& error) {
  // t must not be empty: parse skips lines without tokens, and when checks that both halves have
  // at least one.
  if (t[0].quoted) {
    error = "a step begins with its name, not a text";
    return false;
  }
  auto found = step_names().find(t[0].text);
  if (found == step_names().end()) {
    error = "unknown step '" + t[0].text + "'";
    return false;
  }
  step.op = found->second;
  const std::string& name = t[0].text;
  // The number of arguments, so t[1] to t[n] exist.
  std::size_t n = t.size() - 1;
  // Returns false itself, so that a case can report the expected form and fail in one statement.
  auto usage = [&](const char* form) {
    error = "usage: " + name + " " + form;
    return false;
  };
  auto text_at = [&](std::size_t i) { return i < t.size() && t[i].quoted; };
  // These checks also store: id_at fills step.id and on_off fills step.on when they succeed, so
  // the cases below do not assign them again.
  auto id_at = [&](std::size_t i) { return i < t.size() && to_int(t[i], step.id); };
  auto on_off = [&](std::size_t i, const char* yes, const char* no) {
    if (i >= t.size() || t[i].quoted) return false;
    std::string w = lower(t[i].text);
    if (w == yes) {
      step.on = true;
      return true;
    }
    if (w == no) {
      step.on = false;
      return true;
    }
    return false;
  };

  switch (step.op) {
    case Op::window:
    case Op::msgbox:
    case Op::expect_painted:
      if (n != 1 || !text_at(1)) return usage("\"TEXT\"");
      step.text = t[1].text;
      return true;
    case Op::click:
      if (n != 1) return usage("ID | \"LABEL\"");
      // Quotes decide, not the content: click 5 looks for the id, click "5" for a control labelled
      // 5.
      if (t[1].quoted) {
        step.by_label = true;
        step.text = t[1].text;
        return true;
      }
      if (!id_at(1)) return usage("ID | \"LABEL\"");
      return true;
    case Op::menu:
      if (n != 1 || !id_at(1)) return usage("ID");
      return true;
    case Op::type:
    case Op::expect:
    case Op::expect_has:
      if (n != 2 || !id_at(1) || !text_at(2)) return usage("ID \"TEXT\"");
      step.text = t[2].text;
      return true;
    case Op::check:
      if (n != 2 || !id_at(1) || !on_off(2, "on", "off")) return usage("ID on|off");
      return true;
    case Op::expect_enabled:
      if (n != 2 || !id_at(1) || !on_off(2, "yes", "no")) return usage("ID yes|no");
      return true;
    case Op::select:
      if (n < 2 || !id_at(1)) return usage("ID N... | all | none");
      // all and none count only as the sole argument after the id. In select 5 all 2 the word goes
      // to the loop below and fails as a number.
      if (n == 2 && !t[2].quoted && (t[2].text == "all" || t[2].text == "none")) {
        step.selection = t[2].text == "all" ? Step::Selection::all : Step::Selection::none;
        return true;
      }
      for (std::size_t i = 2; i < t.size(); ++i) {
        int index = 0;
        // Negative indexes must be stopped here, because the runner checks them only against the
        // end of the list.
        if (!to_int(t[i], index) || index < 0) return usage("ID N... | all | none");
        step.indexes.push_back(index);
      }
      return true;
    case Op::dblclick: {
      int index = 0;
      if (n != 2 || !id_at(1) || !to_int(t[2], index) || index < 0) return usage("ID N");
      // The runner reads indexes[0] for a double click, so there has to be exactly one.
      step.indexes.push_back(index);
      return true;
    }
    case Op::key:
      if (n != 1 || t[1].quoted) return usage("NAME");
      if (!to_key(t[1], step)) {
        error = "unknown key '" + t[1].text + "'";
        return false;
      }
      return true;
    case Op::expect_list:
      // An id without lines is valid and expects an empty list.
      if (n < 1 || !id_at(1)) return usage("ID \"LINE\"...");
      for (std::size_t i = 2; i < t.size(); ++i) {
        if (!t[i].quoted) return usage("ID \"LINE\"...");
        step.texts.push_back(t[i].text);
      }
      return true;
    case Op::timeout: {
      if (n != 1 || t[1].quoted) return usage("SECONDS");
      char* end = nullptr;
      step.seconds = std::strtod(t[1].text.c_str(), &end);
      // Written as a negation so that nan, which strtod accepts, is refused along with zero and
      // negative values.
      if (*end != 0 || !(step.seconds > 0)) return usage("SECONDS");
      return true;
    }
    case Op::insert:
      if (n != 2 || !to_drive(t[1], step.drive) || !text_at(2)) return usage("A: \"FILE\"");
      step.text = t[2].text;
      return true;
    case Op::eject:
      if (n != 1 || !to_drive(t[1], step.drive)) return usage("A:");
      return true;
    case Op::protect:
      if (n != 2 || !to_drive(t[1], step.drive) || !on_off(2, "on", "off")) return usage("A: on|off");
      return true;
    case Op::end:
      if (n != 1 || !to_int(t[1], step.code)) return usage("CODE");
      return true;
    case Op::call:
      if (n != 1 || t[1].quoted) return usage("NAME");
      // The name is not looked up here; the runner fails the step when it finds no hook of that
      // name.
      step.text = t[1].text;
      return true;
    case Op::when: {
      std::size_t then = 0;
      // Only a then without quotes splits the line. In when msgbox "Save?" then click 6 it is
      // token 3, so the condition is tokens 1 and 2 and the action tokens 4 and 5.
      for (std::size_t i = 1; i < t.size(); ++i) {
        if (!t[i].quoted && t[i].text == "then") {
          then = i;
          break;
        }
      }
      // 0 means that no then was found, 1 that no condition stands before it; the second test
      // catches a missing action.
      if (then < 2 || then + 1 >= t.size()) return usage("CONDITION then STEP");
      Step condition, action;
      condition.line = action.line = step.line;
      std::vector<Token> first(t.begin() + 1, t.begin() + static_cast<long>(then));
      std::vector<Token> second(t.begin() + static_cast<long>(then) + 1, t.end());
      if (!parse_step(first, condition, error) || !parse_step(second, action, error)) return false;
      // when is in neither list, so a when nested in either half parses but is refused here or
      // below.
      if (!is_condition(condition.op)) {
        error = "'" + first[0].text + "' cannot be a condition of when";
        return false;
      }
      if (!is_action(action.op)) {
        error = "'" + second[0].text + "' cannot follow then";
        return false;
      }
      // The order matters: the runner takes sub[0] as the condition and sub[1] as the action.
      step.sub.push_back(std::move(condition));
      step.sub.push_back(std::move(action));
      return true;
    }
  }
  return false;
}

}  // namespace

// Steps that only look at windows and can therefore be tested again and again by a trigger. An Op
// not listed is refused in front of then.
bool is_condition(Op op) {
  switch (op) {
    case Op::window:
    case Op::msgbox:
    case Op::expect:
    case Op::expect_has:
    case Op::expect_list:
    case Op::expect_enabled:
    case Op::expect_painted:
      return true;
    default:
      return false;
  }
}

// Besides checking what follows then, this tells the runner after which steps to let the program
// take its input. An action missing here would have the next step looked at before that input was
// handled.
bool is_action(Op op) {
  switch (op) {
    case Op::click:
    case Op::menu:
    case Op::type:
    case Op::check:
    case Op::select:
    case Op::dblclick:
    case Op::key:
    case Op::insert:
    case Op::eject:
    case Op::protect:
    case Op::call:
      return true;
    default:
      return false;
  }
}

bool parse(const std::string& text, std::vector<Step>& steps, ParseError& error) {
  steps.clear();
  std::size_t start = 0;
  int line_number = 0;
  // With <= an empty script, or the rest after a final newline, is still read as one empty line,
  // which adds no step.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    ++line_number;
    start = end + 1;

    std::vector<Token> tokens;
    std::string message;
    Step step;
    step.line = line_number;
    // Kept whole for the runner, which prints it when the step fails.
    step.source = line;
    // A blank or comment line has no tokens and must not reach parse_step, which reads t[0]. On an
    // error, steps still holds those of the lines before.
    if (!tokenize(line, tokens, message) || (!tokens.empty() && !parse_step(tokens, step, message))) {
      error.line = line_number;
      error.message = message;
      return false;
    }
    if (!tokens.empty()) steps.push_back(std::move(step));
    if (end == text.size()) break;
  }
  return true;
}

}  // namespace ui::script
