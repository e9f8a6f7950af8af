// The services of the program's spine used everywhere: numbered strings,
// the message pump with the cancel flag, and the exclusion list's removal.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/machine/machine.h"
#include "tests/app/app_test_util.h"
#include "vrlite/app/app.h"
#include "vrlite/config/config_records.h"
#include "vrlite/fs/pump.h"

namespace {

namespace fe = win::frontend;

// Calls the app services directly, without running WinMain, on a front end started afresh for each
// test. SetUp begins a program with the vrlite resources, a 640 by 480 screen and 1 MiB of memory,
// keeps the instance in the global hInstance and clears the global cancelFlag; TearDown ends that
// program. The tests then look at what the services leave behind: returned pointers, the message
// queue, cancelFlag and the links of the list under the global configRoot.
class AppServices : public ::testing::Test {
 protected:
  void SetUp() override {
    hInstance = fe::begin_program(&vrlite_resources, 640, 480, 1u << 20);
    cancelFlag = 0;
  }
  void TearDown() override { fe::end_program(); }
};

TEST_F(AppServices, LoadStringFillsItsSlot) {
  char* first = load_string(16, 0);
  char* second = load_string(21, 1);
  EXPECT_STREQ(first, "Memory allocation error.\r  Closing Vorlane Setup.");
  EXPECT_STREQ(second, "EXECUTABLE PROGRAMS");
  EXPECT_NE(first, second);
  EXPECT_EQ(load_string(20, 0), first);  // the same slot is overwritten
  EXPECT_STREQ(first, "DOS DEVICE DRIVERS");
  // For an id without a string the text ends in the id and the slot: id 9999 in slot 3 gives
  // 9999.3.
  EXPECT_STREQ(load_string(9999, 3), "Error loading resource string ID number 9999.3");
  EXPECT_STREQ(load_string(21, 1), "EXECUTABLE PROGRAMS");
}

TEST_F(AppServices, PumpSetsCancelFlagForCommand15OfAnyWindow) {
  struct Case {
    WPARAM wParam;
    short flag;
  };
  // The command id is the low word of wParam. MAKEWPARAM(1, 15) is 0x000F0001, with 15 as the
  // notification code, so the flag stays 0.
  for (Case c : {Case{MAKEWPARAM(15, 0), 1}, Case{MAKEWPARAM(15, BN_CLICKED), 1}, Case{MAKEWPARAM(14, 0), 0},
                 Case{MAKEWPARAM(1, 15), 0}}) {
    cancelFlag = 0;
    HWND window = CreateWindow("STATIC", "x", 0, 0, 0, 10, 10, nullptr, nullptr, hInstance, nullptr);
    PostMessage(window, WM_COMMAND, c.wParam, 0);
    pump_messages();
    EXPECT_EQ(cancelFlag, c.flag) << c.wParam;
    MSG left;
    EXPECT_FALSE(PeekMessage(&left, nullptr, 0, 0, PM_NOREMOVE));  // the queue is drained
    DestroyWindow(window);
  }
}

TEST_F(AppServices, PumpLeavesTheQuitMessageToTheMainLoop) {
  PostQuitMessage(3);
  // If the pump kept WM_QUIT for itself, the main loop would not see it and the exit code 3 would
  // be lost.
  pump_messages();
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(AppServices, RemovingAnExclusionReturnsTheEntryThatBecomesCurrent) {
  ConfigRoot root{};
  configRoot = &root;
  ExclusionEntry* e[3];
  for (int i = 0; i < 3; ++i) {
    e[i] = new_exclusion_entry();
    ASSERT_NE(e[i], nullptr);
    std::snprintf(e[i]->pattern, sizeof e[i]->pattern, "*.%d", i);
    if (i > 0) {
      e[i - 1]->next = e[i];
      e[i]->prev = e[i - 1];
    }
  }
  root.exclusionList = e[0];
  EXPECT_EQ(remove_exclusion_entry(e[1]), e[0]);  // the predecessor
  EXPECT_EQ(e[0]->next, e[2]);
  EXPECT_EQ(e[2]->prev, e[0]);
  EXPECT_EQ(remove_exclusion_entry(e[0]), e[2]);  // no predecessor: the successor, now first
  EXPECT_EQ(root.exclusionList, e[2]);
  EXPECT_EQ(e[2]->prev, nullptr);
  // root is a local of this test, so the global must not go on pointing at it.
  configRoot = nullptr;
}

}  // namespace
