// vrrc: the resource compiler of the build.
//
//   vrrc INPUT.rc -o OUT.cpp --name SYMBOL --program PROGRAM [--depfile OUT.d]
//     compiles a resource script into a C++ source defining
//     `const win::res::ResourceTable SYMBOL`; the depfile lists the headers
//     and pictures read, for Ninja.
//   vrrc --embed SYMBOL -o OUT.cpp FILE...
//     writes `const machine::ShippedFile SYMBOL[]` and `SYMBOL_count` holding
//     the files' bytes under their DOS names.
// Errors go to stderr as "FILE:LINE: message"; the exit status is then 1 and
// no output file is written.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tools/vrrc/embed.h"
#include "tools/vrrc/emit.h"
#include "tools/vrrc/parser.h"

namespace {

int usage() {
  std::fputs(
      "usage: vrrc INPUT.rc -o OUT.cpp --name SYMBOL --program PROGRAM [--depfile OUT.d]\n"
      "       vrrc --embed SYMBOL -o OUT.cpp FILE...\n",
      stderr);
  return 1;
}

// Writes through a temporary file so that a failed run leaves no half file.
void write_file(const std::string& path, const std::string& text) {
  std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) throw vrrc::Error{path + ": cannot write file"};
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) throw vrrc::Error{path + ": cannot write file: " + ec.message()};
}

std::string depfile_escape(const std::string& path) {
  std::string s;
  for (char c : path) {
    if (c == ' ' || c == '#' || c == '\\') s += '\\';
    if (c == '$') s += '$';
    s += c;
  }
  return s;
}

bool valid_symbol(const std::string& s) {
  if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string input, output, symbol, program, depfile, embed;
  std::vector<std::string> files;
  bool embed_mode = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= args.size()) return false;
      into = args[++i];
      return true;
    };
    if (a == "-o") {
      if (!value(output)) return usage();
    } else if (a == "--name") {
      if (!value(symbol)) return usage();
    } else if (a == "--program") {
      if (!value(program)) return usage();
    } else if (a == "--depfile") {
      if (!value(depfile)) return usage();
    } else if (a == "--embed") {
      embed_mode = true;
      if (!value(embed)) return usage();
    } else if (!a.empty() && a[0] == '-') {
      return usage();
    } else {
      files.push_back(a);
    }
  }
  if (output.empty()) return usage();

  try {
    if (embed_mode) {
      if (!valid_symbol(embed)) return usage();
      std::vector<vrrc::EmbeddedFile> shipped;
      std::set<std::string> names;
      for (const std::string& f : files) {
        shipped.push_back(vrrc::read_embedded(f));
        if (!names.insert(shipped.back().dos_name).second)
          throw vrrc::Error{f + ": a second file named " + shipped.back().dos_name};
      }
      write_file(output, vrrc::emit_embedded(shipped, embed));
      return 0;
    }
    if (files.size() != 1 || !valid_symbol(symbol) || program.empty()) return usage();
    input = files[0];
    vrrc::Script script = vrrc::compile_file(input);
    write_file(output, vrrc::emit_resources(script, symbol, program));
    if (!depfile.empty()) {
      std::string deps = depfile_escape(output) + ":";
      for (const std::string& f : script.files_read)
        deps += " " + depfile_escape(std::filesystem::absolute(f).lexically_normal().string());
      write_file(depfile, deps + "\n");
    }
  } catch (const vrrc::Error& e) {
    std::fprintf(stderr, "%s\n", e.message.c_str());
    return 1;
  }
  return 0;
}
