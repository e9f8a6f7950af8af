// Tokenizer and the small preprocessor of resource scripts: // and /* */
// comments, "..." strings with the script's escapes, #define of object-like
// names, #include "file.h", #pragma, and #ifdef/#ifndef/#else/#endif so that
// header guards in shared id headers work.
#include "tools/vrrc/lexer.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace vrrc {

// Turns the text of a resource script into one flat list of tokens closed by an end token.
// tokenize_file reads the script and passes it to tokenize_text, which starts Preprocessor::run;
// that pulls tokens from a Scanner, carries out directives itself and sends the rest through emit,
// which replaces defined names. An #include calls run again on the same defines and the same
// output list, so its tokens land where the directive stood. Errors in the text end the work by
// throwing from fail, with file and line in front.
void fail(const Place& at, const std::string& message) {
  throw Error{at.file + ":" + std::to_string(at.line) + ": " + message};
}

namespace {

// Stops a file that includes itself without a guard. The script is depth 0, so sixteen levels of
// includes can lie below it.
constexpr int max_include_depth = 16;

// State shared by the nested run calls: a name defined in an included file stays defined in the
// file that included it. files_read belongs to the caller and must be set before run, which adds
// to it without testing the pointer.
struct Preprocessor {
  // Values are kept as unexpanded tokens. Names inside them are looked up at each use, so a value
  // may mention a name that is defined later.
  std::map<std::string, std::vector<Token>> defines;
  std::vector<std::string>* files_read = nullptr;
  std::vector<Token> out;

  // `folder` is where the text's own #include files are looked for.
  void run(const std::string& name, const std::string& text, int depth, const std::string& folder);
  // Appends one token to `out`, or the full expansion of a defined name. `active` holds the names
  // being expanded at the moment.
  void emit(const Token& token, std::set<std::string>& active, const Place& at);
};

bool is_name_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Scans the tokens of one piece of text (a file, or the value of a #define)
// and hands directives, when `directives` is set, to the preprocessor.
class Scanner {
 public:
  // Keeps a reference to `text`, which must outlive the scanner; `first_line` lets the value of a
  // #define report the line of its directive.
  Scanner(const std::string& file, const std::string& text, int first_line)
      : text_(text) {
    at_.file = file;
    at_.line = first_line;
  }

  // Next token; with `directives`, a line starting with '#' comes back as a
  // directive token holding the rest of the line (continuations joined,
  // comments removed).
  Token next(bool directives) {
    skip_blanks();
    if (pos_ >= text_.size()) {
      Token t;
      t.kind = Token::Kind::end;
      t.at = at_;
      return t;
    }
    // The flag is saved before it is cleared. Blanks and comments leave it alone, so an indented
    // '#' still opens a directive, while one after another token on its line does not.
    bool line_start = line_start_;
    line_start_ = false;
    if (text_[pos_] == '#' && directives && line_start) return directive();
    return token(text_[pos_]);
  }

  const Place& at() const { return at_; }

 private:
  void skip_blanks() {
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c == '\n') {
        ++at_.line;
        ++pos_;
        line_start_ = true;
      } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
        ++pos_;
      } else if (c == '/' && peek(1) == '/') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else if (c == '/' && peek(1) == '*') {
        // An unterminated comment is reported where it opens, not at the end of the text.
        Place start = at_;
        pos_ += 2;
        for (;;) {
          if (pos_ >= text_.size()) fail(start, "unterminated comment");
          if (text_[pos_] == '*' && peek(1) == '/') {
            pos_ += 2;
            break;
          }
          if (text_[pos_] == '\n') ++at_.line;
          ++pos_;
        }
      } else {
        return;
      }
    }
  }

  char peek(std::size_t ahead) const {
    // Past the end this gives a zero character, so tests for the second character of a pair simply
    // fail there.
    return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
  }

  // Stops in front of the line feed, so skip_blanks counts that line and marks the start of the
  // next. The token keeps the place of the '#', even when continuations move the line count on.
  Token directive() {
    Token t;
    t.kind = Token::Kind::directive;
    t.at = at_;
    ++pos_;  // '#'
    std::string line;
    while (pos_ < text_.size() && text_[pos_] != '\n') {
      char c = text_[pos_];
      if (c == '\\' && (peek(1) == '\n' || (peek(1) == '\r' && peek(2) == '\n'))) {
        // Skips the backslash with its line end, three characters for CR LF and two for LF alone.
        // The space added next keeps the words on both sides apart.
        pos_ += peek(1) == '\r' ? 3 : 2;
        ++at_.line;
        line += ' ';
        continue;
      }
      if (c == '/' && peek(1) == '/') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
        break;
      }
      // A block comment may run over several lines; the directive goes on after it.
      if (c == '/' && peek(1) == '*') {
        pos_ += 2;
        while (pos_ < text_.size() && !(text_[pos_] == '*' && peek(1) == '/')) {
          if (text_[pos_] == '\n') ++at_.line;
          ++pos_;
        }
        if (pos_ >= text_.size()) fail(t.at, "unterminated comment");
        pos_ += 2;
        line += ' ';
        continue;
      }
      line += c;
      ++pos_;
    }
    t.text = line;
    return t;
  }

  Token token(char c) {
    Token t;
    t.at = at_;
    if (c == '"') {
      t.kind = Token::Kind::string;
      t.text = string_literal();
      return t;
    }
    if (std::isdigit(static_cast<unsigned char>(c))) {
      t.kind = Token::Kind::number;
      std::size_t start = pos_;
      int base = 10;
      if (c == '0' && (peek(1) == 'x' || peek(1) == 'X')) {
        base = 16;
        pos_ += 2;
      }
      std::int64_t value = 0;
      std::size_t digits = 0;
      while (pos_ < text_.size() && std::isxdigit(static_cast<unsigned char>(text_[pos_]))) {
        char d = text_[pos_];
        int v = std::isdigit(static_cast<unsigned char>(d)) ? d - '0' : (std::tolower(d) - 'a' + 10);
        // The loop accepts hex digits for both bases, so a decimal number ends here at a letter:
        // "12AB" stops at 'A' and is then refused as malformed '12A'.
        if (v >= base) break;
        value = value * base + v;
        // Tested after each digit, so the 64-bit value stays far from overflow while the limit is
        // 32 bits.
        if (value > 0xFFFFFFFFll) fail(t.at, "number too large");
        ++pos_;
        ++digits;
      }
      // Reached by "0x" with no hex digit after it.
      if (digits == 0) fail(t.at, "malformed number");
      while (pos_ < text_.size() && (text_[pos_] == 'L' || text_[pos_] == 'l' ||
                                     text_[pos_] == 'U' || text_[pos_] == 'u'))
        ++pos_;
      if (pos_ < text_.size() && is_name_char(text_[pos_]))
        fail(t.at, "malformed number '" + text_.substr(start, pos_ - start + 1) + "'");
      t.value = value;
      t.text = text_.substr(start, pos_ - start);
      return t;
    }
    if (is_name_start(c)) {
      t.kind = Token::Kind::name;
      std::size_t start = pos_;
      while (pos_ < text_.size() && is_name_char(text_[pos_])) ++pos_;
      t.text = text_.substr(start, pos_ - start);
      return t;
    }
    // Each of these is a token of its own. A minus sign is never part of a number token, so number
    // values are not negative here.
    static const std::string puncts = ",|+-(){}~.";
    if (puncts.find(c) != std::string::npos) {
      t.kind = Token::Kind::punct;
      t.text = std::string(1, c);
      ++pos_;
      return t;
    }
    // A byte that cannot be printed is shown in hex; the mask there keeps a negative char from
    // showing as a long value such as ffffffe9.
    std::ostringstream m;
    if (std::isprint(static_cast<unsigned char>(c)))
      m << "unexpected character '" << c << "'";
    else
      m << "unexpected byte 0x" << std::hex << (static_cast<unsigned>(c) & 0xFF);
    // fail throws, so control does not run off the end without a token.
    fail(t.at, m.str());
  }

  // "..." with \r \n \t \\ \" \ooo and "" for a quote; the text may not
  // cross a line.
  std::string string_literal() {
    Place start = at_;
    ++pos_;
    std::string s;
    for (;;) {
      // Since a string cannot hold a raw line feed, the line count needs no care in this loop.
      if (pos_ >= text_.size() || text_[pos_] == '\n') fail(start, "unterminated string");
      char c = text_[pos_++];
      if (c == '"') {
        // "a""b" is one string, a"b. Two separate strings therefore need something between them.
        if (pos_ < text_.size() && text_[pos_] == '"') {
          s += '"';
          ++pos_;
          continue;
        }
        return s;
      }
      if (c != '\\') {
        s += c;
        continue;
      }
      if (pos_ >= text_.size()) fail(start, "unterminated string");
      char e = text_[pos_++];
      switch (e) {
        case 'r': s += '\r'; break;
        case 'n': s += '\n'; break;
        case 't': s += '\t'; break;
        case '\\': s += '\\'; break;
        case '"': s += '"'; break;
        default:
          if (e >= '0' && e <= '7') {
            int v = e - '0';
            // Takes at most two more digits after the first: \101 is 64 + 0 + 1 = 65, the letter
            // A. \400 would be 256 and is refused, as it does not fit a byte.
            for (int i = 0; i < 2 && pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '7'; ++i)
              v = v * 8 + (text_[pos_++] - '0');
            if (v > 0xFF) fail(start, "octal escape out of range");
            s += static_cast<char>(v);
          } else {
            fail(start, std::string("unknown escape '\\") + e + "' in string");
          }
      }
    }
  }

  const std::string& text_;
  std::size_t pos_ = 0;
  Place at_;
  // True at the start, so a '#' that opens the text counts as a directive.
  bool line_start_ = true;
};

// `ok` tells whether the file could be opened, which sets an empty file apart from a missing one;
// both return an empty string.
std::string read_whole_file(const std::string& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  ok = static_cast<bool>(in);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void Preprocessor::emit(const Token& token, std::set<std::string>& active, const Place& at) {
  if (token.kind == Token::Kind::name) {
    auto d = defines.find(token.text);
    // A name met inside its own expansion is output as it stands. With A defined as B and B as A,
    // a use of A goes to B, then to A again, and stops there.
    if (d != defines.end() && !active.count(token.text)) {
      active.insert(token.text);
      for (const Token& t : d->second) emit(t, active, at);
      // Removed again so that the name can be expanded anew later in the same value.
      active.erase(token.text);
      return;
    }
  }
  Token t = token;
  // Tokens from a #define get the place where the name is used, so later errors point at the
  // script line and not at the definition.
  t.at = at;
  out.push_back(t);
}

std::vector<std::string> split_words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> words;
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

void Preprocessor::run(const std::string& name, const std::string& text, int depth,
                       const std::string& folder) {
  Scanner scan(name, text, 1);
  // Conditional stack: each entry says whether its branch is being taken.
  struct Cond {
    bool taking;
    // Needed by #else: inside a skipped branch neither half of an inner condition may be taken.
    bool parent_taking;
    bool seen_else;
    Place at;
  };
  // Local to one run, so a condition must open and close in the same file.
  std::vector<Cond> conds;
  auto taking = [&] { return conds.empty() || conds.back().taking; };

  for (;;) {
    // Skipped branches are scanned too, so a bad number or an unterminated string in one still
    // stops the work.
    Token t = scan.next(true);
    if (t.kind == Token::Kind::end) break;
    if (t.kind != Token::Kind::directive) {
      if (taking()) {
        std::set<std::string> active;
        emit(t, active, t.at);
      }
      continue;
    }
    const std::string& line = t.text;
    std::size_t i = 0;
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    std::size_t j = i;
    while (j < line.size() && is_name_char(line[j])) ++j;
    std::string word = line.substr(i, j - i);
    std::string rest = line.substr(j);
    std::vector<std::string> args = split_words(rest);

    // Conditions are handled before the test for a skipped branch, because nested #ifdef and
    // #endif lines must stay paired there as well.
    if (word == "ifdef" || word == "ifndef") {
      if (args.size() != 1) fail(t.at, "#" + word + " needs one name");
      bool defined = defines.count(args[0]) != 0;
      bool cond = word == "ifdef" ? defined : !defined;
      bool parent = taking();
      conds.push_back({parent && cond, parent, false, t.at});
      continue;
    }
    if (word == "else") {
      if (conds.empty() || conds.back().seen_else) fail(t.at, "#else without #ifdef");
      conds.back().seen_else = true;
      // Flips the branch, but only when the surrounding text is itself being taken.
      conds.back().taking = conds.back().parent_taking && !conds.back().taking;
      continue;
    }
    if (word == "endif") {
      if (conds.empty()) fail(t.at, "#endif without #ifdef");
      conds.pop_back();
      continue;
    }
    // From here on directives have effects, so those in skipped branches are ignored, unknown ones
    // included.
    if (!taking()) continue;

    if (word == "define") {
      std::size_t k = 0;
      while (k < rest.size() && std::isspace(static_cast<unsigned char>(rest[k]))) ++k;
      std::size_t e = k;
      if (e >= rest.size() || !is_name_start(rest[e])) fail(t.at, "#define needs a name");
      while (e < rest.size() && is_name_char(rest[e])) ++e;
      std::string macro = rest.substr(k, e - k);
      // Only a parenthesis right after the name means parameters; "#define A (1)" has a space
      // first and is an ordinary value.
      if (e < rest.size() && rest[e] == '(') fail(t.at, "#define of a macro with parameters is not supported");
      std::string value = rest.substr(e);
      Scanner vs(name, value, t.at.line);
      std::vector<Token> tokens;
      for (;;) {
        // Directives are off, so a '#' inside the value is an unexpected character.
        Token v = vs.next(false);
        if (v.kind == Token::Kind::end) break;
        tokens.push_back(v);
      }
      // A second #define replaces the first without a message. A header guard has no tokens: it
      // counts as defined but leaves nothing in the output where it is used.
      defines[macro] = tokens;
    } else if (word == "undef") {
      if (args.size() != 1) fail(t.at, "#undef needs one name");
      defines.erase(args[0]);
    } else if (word == "pragma") {
      // #pragma once and the like: nothing to do for a file read once per include.
    } else if (word == "include") {
      std::string spec = rest;
      std::size_t a = spec.find_first_not_of(" \t");
      if (a == std::string::npos) fail(t.at, "#include needs a file name");
      char open = spec[a];
      char close = open == '"' ? '"' : open == '<' ? '>' : '\0';
      if (!close) fail(t.at, "#include needs \"file\"");
      std::size_t b = spec.find(close, a + 1);
      if (b == std::string::npos) fail(t.at, "#include: unterminated file name");
      if (spec.find_first_not_of(" \t\r", b + 1) != std::string::npos)
        fail(t.at, "#include: unexpected text after the file name");
      std::string file = spec.substr(a + 1, b - a - 1);
      if (open == '<') {
        // System headers (windows.h): their names are built into the compiler.
        continue;
      }
      if (depth >= max_include_depth) fail(t.at, "#include nested too deeply");
      // Looked for beside the including file, not in the working directory; an absolute name
      // replaces the folder.
      std::filesystem::path p = std::filesystem::path(folder) / file;
      bool ok = false;
      std::string included = read_whole_file(p.string(), ok);
      if (!ok) fail(t.at, "cannot open include file \"" + file + "\"");
      // Added once for each include that opens, so a file included twice is listed twice. The
      // script itself is not added.
      files_read->push_back(p.string());
      // The path becomes the name shown in errors, and its folder the base for the file's own
      // includes.
      run(p.string(), included, depth + 1, p.parent_path().string());
    } else if (word.empty()) {
      fail(t.at, "empty directive");
    } else {
      fail(t.at, "unsupported directive #" + word);
    }
  }
  // Names the innermost condition still open.
  if (!conds.empty()) fail(conds.back().at, "#ifdef without #endif");
}

}  // namespace

std::vector<Token> tokenize_text(const std::string& name, const std::string& text, const std::string& folder,
                                 std::vector<std::string>& files_read) {
  Preprocessor pp;
  pp.files_read = &files_read;
  pp.run(name, text, 0, folder);
  Token end;
  end.kind = Token::Kind::end;
  end.at.file = name;
  // The end token takes the line of the last token, or 1 when there is none, so an error about a
  // missing rest points near the end of the content.
  end.at.line = pp.out.empty() ? 1 : pp.out.back().at.line;
  pp.out.push_back(end);
  return pp.out;
}

std::vector<Token> tokenize_file(const std::string& path, std::vector<std::string>& files_read) {
  bool ok = false;
  std::string text = read_whole_file(path, ok);
  if (!ok) throw Error{path + ": cannot open file"};
  std::string folder = std::filesystem::path(path).parent_path().string();
  // A bare file name has no parent folder, so "." stands for it.
  return tokenize_text(path, text, folder.empty() ? "." : folder, files_read);
}

}  // namespace vrrc
