// Helpers of the Move utility's tests: the script that opens the Move dialog
// and starts a move, the completion report, and what a diskette or a folder
// holds afterwards (names, bytes, stamps and attributes through the DOS
// layer, which reads the image as mtools would).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/backup/backup_test_util.h"

namespace movetest {

using namespace butest;
using Names = std::vector<std::string>;

inline const char* const OPEN = "window \"Vorlane Lite\"\nmenu 176\nwindow \"Move Utility\"\n";

// Opens Move, types both paths, sets the check boxes of `checks` ("check 1005
// off\n" ...; Verify Before Deletion is turned off unless checks turns it on
// again) and presses Start.
inline std::string start_move(const std::string& source, const std::string& destination,
                              const std::string& checks = "") {
  return std::string(OPEN) + "type 1105 '" + source + "'\ntype 1110 '" + destination + "'\ncheck 1005 off\n" + checks +
         "click \"Start\"\n";
}
// The confirmation, answered Yes.
inline const char* const CONFIRM = "msgbox \"Do you want to copy and delete all files \"\nclick \"Yes\"\n";

// The completion report: caption, files and bytes, then back to the dialog.
inline std::string report(const std::string& caption, const std::string& files, const std::string& bytes) {
  return "window \"" + caption + "\"\nexpect 411 \"" + files + "\"\nexpect 412 \"" + bytes +
         "\"\nexpect 106 \"Bytes moved\"\nclick 20\nwindow \"Move Utility\"\n";
}

// The stamp and attributes of a file through the DOS layer.
struct Entry {
  bool found = false;
  unsigned date = 0, time = 0, attributes = 0;
  std::uint32_t size = 0;
};
inline Entry entry_of(const std::string& path) {
  dos::find_t f{};
  Entry e;
  if (dos::_dos_findfirst(path.c_str(), 0x27, &f) != 0) return e;
  e.found = true;
  e.date = f.wr_date;
  e.time = f.wr_time;
  e.attributes = static_cast<unsigned char>(f.attrib);
  e.size = f.size;
  return e;
}

}  // namespace movetest
