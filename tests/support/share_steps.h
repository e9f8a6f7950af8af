// Steps of the tests that type network paths into the program: the answer
// to the password dialog, and the check that a run let go of every share.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "platform/dos/dos.h"
#include "tests/support/samba_server.h"

namespace vrtest {

// Types the server's password into PWORD and presses OK.
inline std::string password_steps(const SambaServer& server) {
  return "window \"Vorlane Setup\"\ntype 185 '" + server.password() + "'\nclick 20\n";
}

// No drive letter B: to Y: is connected to a share (B: is the first free
// letter of the test machine, which has A: and C: only).
inline ::testing::AssertionResult no_share_connected() {
  for (char letter = 'B'; letter <= 'Y'; ++letter) {
    const char name[3] = {letter, ':', 0};
    unsigned result = dos::_dos_cancel_redirection(name);
    if (result != dos::ERROR_INVALID_DRIVE) {
      return ::testing::AssertionFailure() << name << " is still connected (cancel redirection gave " << result << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace vrtest
