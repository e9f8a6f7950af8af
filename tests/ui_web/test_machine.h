// A machine made for a test in a fresh temporary folder: C: on a host folder
// with C:\VRLITE and C:\WINDOWS, an A: 1.44M diskette drive (empty) and an
// images folder.
#pragma once

#include <string>

namespace webtest {

struct TestMachine {
  std::string folder;  // the temporary folder
  std::string file;    // its machine file
  ~TestMachine();
};

// Makes the folder and the machine file; extra lines are appended to the file.
void make_test_machine(TestMachine& machine, const std::string& extra = "");

}  // namespace webtest
