// A machine for the DOS services' tests: C: a fixed in-memory drive, A: a
// removable one, current directory C:\, no faults, no critical-error handler.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/winfile.h"
#include "tests/dos/mem_drive.h"

class DosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    using namespace dos::detail;
    unmount_all();
    c = std::make_shared<memdrive::MemDrive>(DriveKind::fixed);
    a = std::make_shared<memdrive::MemDrive>(DriveKind::removable);
    mount('C', c);
    mount('A', a);
    clear_fault_plan();
    set_critical_error_handler(nullptr);
    set_eject_handler(nullptr);
    set_directories("C:\\WINDOWS", "C:\\VRLITE");
    reset_state('C', "C:\\");
  }
  void TearDown() override {
    dos::detail::reset_state('C', "");
    dos::detail::clear_fault_plan();
    dos::detail::unmount_all();
  }

  // Writes a file through the services; false on any failure.
  static bool put(const char* path, const std::string& data) {
    int h = -1;
    if (dos::_dos_creat(path, 0, &h)) return false;
    unsigned done = 0;
    bool ok = dos::_dos_write(h, data.data(), static_cast<unsigned>(data.size()), &done) == 0 && done == data.size();
    return dos::_dos_close(h) == 0 && ok;
  }
  static std::string get(const char* path) {
    int h = -1;
    if (dos::_dos_open(path, dos::O_ACCESS_READ, &h)) return "<error " + std::to_string(dos::_doserrno) + ">";
    std::string out;
    char buf[256];
    unsigned done = 0;
    while (dos::_dos_read(h, buf, sizeof buf, &done) == 0 && done) out.append(buf, done);
    dos::_dos_close(h);
    return out;
  }

  std::shared_ptr<memdrive::MemDrive> c, a;
};
