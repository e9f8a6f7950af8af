// Helpers of the Backup utility's tests: sources put on C: through the DOS
// layer with chosen stamps and attributes, vorlanel.cfg and vorlane.cfg
// written for a run, the script that opens the backup dialog and starts a
// run, and what the diskettes hold as mtools reads them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "tests/app/app_test_util.h"
#include "tests/compress/compress_test_util.h"
#include "tests/config/config_test_util.h"
#include "tests/purge/engine_test_util.h"
#include "tests/support/host_shell.h"
#include "tests/support/test_machine.h"

namespace butest {

using jobtest::Diskettes;
using jobtest::blank_diskettes;
using jobtest::mtools_read;
using jobtest::with_diskettes;

inline constexpr unsigned STAMP_DATE = dos::pack_date(1994, 3, 14);
inline constexpr unsigned STAMP_TIME = dos::pack_time(10, 20, 30);

// A file made through the DOS layer (its directories made first), with the
// stamp above and exactly the attributes given.
inline void put(const std::string& path, const std::string& bytes, unsigned attributes = dos::_A_ARCH) {
  enginetest::put_file(path, bytes, attributes, STAMP_DATE, STAMP_TIME);
  ASSERT_EQ(dos::_dos_setfileattr(path.c_str(), attributes), 0u) << path;
}

// Bytes that do not compress, different for every seed.
inline std::string noise(std::size_t size, unsigned seed) {
  std::string out(size, '\0');
  unsigned x = seed * 2654435761u + 1;
  for (char& c : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x >> 24);
  }
  return out;
}

// A source file of the fault sweeps.
struct SourceFile {
  std::string path;
  std::string bytes;
};

// The small tree the fault sweeps carry onto 360K diskettes: seven files
// below C:\DATA, text and noise, one of them empty; about 420000 bytes, more
// than one diskette holds.
inline std::vector<SourceFile> small_tree() {
  std::string text;
  for (int i = 0; i < 1500; ++i) text += "entry " + std::to_string(i * 37 % 101) + " of the ledger\r\n";
  return {
      {"C:\\DATA\\LEDGER.TXT", text},
      {"C:\\DATA\\PHOTO.BIN", noise(150000, 1)},
      {"C:\\DATA\\EMPTY.TXT", ""},
      {"C:\\DATA\\NOTE.TXT", "a short note\r\n"},
      {"C:\\DATA\\SUB\\SCAN.BIN", noise(120000, 2)},
      {"C:\\DATA\\SUB\\TABLE.TXT", text.substr(0, 20000)},
      {"C:\\DATA\\SUB\\DEEP\\LAST.BIN", noise(90000, 3)},
  };
}

inline unsigned attributes_of(const std::string& path) {
  unsigned attributes = 0xFFFF;
  dos::_dos_getfileattr(path.c_str(), &attributes);
  return attributes;
}
inline bool archived(const std::string& path) { return (attributes_of(path) & dos::_A_ARCH) != 0; }

// A file's bytes through the DOS layer ("<missing>" when it cannot be read).
inline std::string read_dos(const std::string& path) {
  int handle = -1;
  if (dos::_dos_open(path.c_str(), dos::O_ACCESS_READ, &handle) != 0) return "<missing>";
  std::string out;
  char block[8192];
  for (;;) {
    unsigned got = 0;
    if (dos::_dos_read(handle, block, sizeof block, &got) != 0 || got == 0) break;
    out.append(block, got);
  }
  dos::_dos_close(handle);
  return out;
}

// vorlanel.cfg with a destination and source entries (and a stamp line when given).
inline void settings(const vrtest::TestMachine& m, const std::string& destination,
                     const std::vector<std::string>& sources, const std::string& stamp = "") {
  std::string text = stamp.empty() ? "" : stamp + "\r\n";
  text += destination + "\r\n";
  for (const std::string& s : sources) text += s + "\r\n";
  m.write(apptest::SETTINGS, text);
}

// vorlane.cfg of a fresh configuration whose current diskette is `disk`.
inline void config_with_disk(const vrtest::TestMachine& m, short disk) {
  cfgtest::Root root = cfgtest::fresh_root();
  set_default_header(root->header);
  cfgtest::Bytes bytes = cfgtest::save(root.get(), disk);
  m.write(apptest::CONFIG, std::string(bytes.begin(), bytes.end()));
}

// Opens Backup, selects every source, sets the check boxes of `checks`
// ("check 1220 on\n" ...) and presses Start.
inline std::string start_backup(const std::string& checks = "") {
  return "window \"Vorlane Lite\"\nmenu 172\nwindow \"Backup Utility\"\nclick 25\n" + checks + "click 10\n";
}
// The first diskette's request and its OK.
inline const char* const FIRST_DISK = "msgbox \"Please insert a disk into drive A:.\"\nclick 1\n";

// The completion report: its caption and the four numbers, then back to
// the dialog, which is closed without saving.
inline std::string report(const std::string& caption, const std::string& files, const std::string& bytes,
                          const std::string& stored, const std::string& ratio) {
  return "window \"" + caption + "\"\nexpect 411 \"" + files + "\"\nexpect 412 \"" + bytes + "\"\nexpect 413 \"" +
         stored + "\"\nexpect 414 \"" + ratio + "\"\nclick 20\nwindow \"Backup Utility\"\n";
}

inline vrtest::RunResult run(const std::string& script, const ui::script::Options& options = {}) {
  return vrtest::run_program(apptest::vrlite_program(), script, options);
}

// The names in a diskette image's directory (mtools), upper case, without . and ..
inline std::vector<std::string> names_on(const std::string& image, const std::string& directory) {
  vrtest::Shell r = vrtest::run_shell("mdir -b -a -i " + image + " '::" + directory + "'");
  std::vector<std::string> names;
  std::size_t at = 0;
  while (at < r.out.size()) {
    std::size_t end = r.out.find('\n', at);
    if (end == std::string::npos) end = r.out.size();
    std::string line = r.out.substr(at, end - at);
    at = end + 1;
    while (!line.empty() && (line.back() == '/' || line.back() == '\r')) line.pop_back();  // directories end with '/'
    std::size_t slash = line.rfind('/');
    std::string name = slash == std::string::npos ? line : line.substr(slash + 1);
    if (!name.empty() && name != "." && name != "..") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline std::string stamp_line(const vrtest::TestMachine& m) {
  std::string text = m.read(apptest::SETTINGS);
  return text.empty() || text[0] != '$' ? "" : text.substr(0, text.find('\r'));
}

}  // namespace butest
