// The state file beside the machine file: which medium is in each diskette
// drive and whether it is write-protected. Once it exists it wins over the
// machine file's [diskettes] lines, as a diskette stays in its drive.
#include <filesystem>

#include "platform/machine/ini.h"
#include "platform/machine/machine_internal.h"

namespace machine {

namespace fs = std::filesystem;
using namespace detail;

void apply_state_file(Machine& m) {
  if (m.file.empty()) return;
  std::string text;
  if (!read_file(state_file_of(m.file), text)) return;
  std::vector<IniLine> lines;
  if (!parse_ini(text, lines, nullptr)) return;  // a damaged state file is ignored, the machine file serves
  for (const IniLine& l : lines) {
    if (l.key.size() != 1) continue;
    char letter = upper(l.key)[0];
    const DriveSpec* d = find_drive(m, letter);
    if (!d || d->kind != DriveSpec::Kind::diskette) continue;
    if (l.section == "media") {
      if (l.value.empty())
        m.media.erase(letter);
      else
        m.media[letter] = fs::path(l.value).is_absolute() ? l.value : (fs::path(m.folder) / l.value).lexically_normal().string();
    } else if (l.section == "protect") {
      m.protect[letter] = lower(l.value) == "yes";
    }
  }
}

std::string state_text(const Machine& m) {
  std::string s = "; Which medium is in each diskette drive (kept by the machine; written at every change).\n[media]\n";
  for (const DriveSpec& d : m.drives) {
    if (d.kind != DriveSpec::Kind::diskette) continue;
    auto it = m.media.find(d.letter);
    std::string image = it == m.media.end() ? "" : it->second;
    if (!image.empty()) {
      fs::path rel = fs::path(image).lexically_relative(m.folder);
      if (!rel.empty() && rel.native().rfind("..", 0) != 0) image = rel.string();
    }
    s += std::string(1, d.letter) + " = " + image + "\n";
  }
  s += "[protect]\n";
  for (const DriveSpec& d : m.drives) {
    if (d.kind != DriveSpec::Kind::diskette) continue;
    auto it = m.protect.find(d.letter);
    s += std::string(1, d.letter) + " = " + (it != m.protect.end() && it->second ? "yes" : "no") + "\n";
  }
  return s;
}

}  // namespace machine
