// Program Manager: the execute strings it takes and refuses, the groups it
// keeps in the Windows directory, its DDE server's acknowledgements, its
// window, and WinExec of itself and of the machine's program files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/shell/progman/progman.h"
#include "platform/shell/shell.h"
#include "platform/win/frontend.h"
#include "platform/win/windows.h"
#include "tests/support/test_machine.h"

namespace {

namespace sd = shell::detail;

// Each test gets its own test machine and a front end session with Program Manager installed in
// it. Tests call the command and group functions directly, or go through WinExec, window messages
// or a script.
class Progman : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_.ok()) << m_.error();
    win::frontend::begin_program(nullptr, 640, 480, 4u << 20);
    shell::install_program_manager();
  }
  void TearDown() override {
    // Starters set by the tests hold references to locals of the test body, which are gone by now,
    // so the starter is dropped first.
    shell::set_program_starter(nullptr);
    sd::reset_progman();
    win::frontend::end_program();
  }
  vrtest::TestMachine m_{vrtest::no_diskette()};
};

TEST_F(Progman, CommandsTakenAndRefused) {
  struct Case {
    const char* text;
    bool ok;
  };
  // Several refused rows begin with a good creategroup, so the check below that no group is left
  // has something to catch. The rest of such a row holds the fault: 9 is not a state showgroup
  // takes, and twelve is not a number.
  static const Case cases[] = {
      {"[creategroup(Vorlane)]", true},
      {" [ creategroup ( Vorlane ) ] ", true},
      {"[creategroup(Vorlane,C:\\ELSEWHERE\\X.GRP)][additem(C:\\VRLITE\\VRLITE.EXE,\"Vorlane Lite\",C:\\VRLITE\\VRLITE.EXE,0)]",
       true},
      {"[creategroup(Vorlane)][additem(C:\\A.EXE)][showgroup(Vorlane,2)][exitprogman(1)]", true},
      {"[additem(C:\\A.EXE)]", false},  // no group yet
      {"[creategroup()]", false},
      {"[creategroup(Vorlane)", false},
      {"creategroup(Vorlane)", false},
      {"[creategroup(\"Vorlane)]", false},
      {"[format(C:)]", false},
      {"[showgroup(None,2)]", false},
      {"[creategroup(Vorlane)][showgroup(Vorlane,9)]", false},
      {"[creategroup(Vorlane)][additem(C:\\A.EXE,x,y,twelve)]", false},
      {"[deletegroup(None)]", false},
      {"", false},
      {"[exitprogman(1,2)]", false},
      {"[creategroup(A\x01)]", false},
  };
  for (const Case& c : cases) {
    // Starts empty rather than from load_progman, because accepted rows save their groups in the
    // Windows directory and would give the lone additem row a group to add to.
    sd::ProgmanState state;
    std::string why;
    EXPECT_EQ(sd::run_commands(state, c.text, &why), c.ok) << c.text << ": " << why;
    if (!c.ok) {
      EXPECT_TRUE(state.groups.empty()) << c.text;
    }
  }
}

// A refused string changes nothing, also when its first commands were good.
TEST_F(Progman, RefusedStringChangesNothing) {
  sd::ProgmanState state;
  ASSERT_TRUE(sd::run_commands(state, "[creategroup(Vorlane)][additem(C:\\A.EXE,One)]"));
  // Two is a valid item and only the command after it is bad. Neither the state in memory nor the
  // saved groups may keep it.
  EXPECT_FALSE(sd::run_commands(state, "[additem(C:\\B.EXE,Two)][nonsense()]"));
  ASSERT_EQ(state.groups.size(), 1u);
  EXPECT_EQ(state.groups[0].items.size(), 1u);
  EXPECT_EQ(sd::load_progman().groups[0].items.size(), 1u);
}

TEST_F(Progman, GroupsOutliveTheRunInTheWindowsDirectory) {
  sd::ProgmanState state;
  // An additem goes to the group created last before it, so Vorlane Lite lands in Vorlane and
  // T.EXE in Tools.
  ASSERT_TRUE(sd::run_commands(state,
                               "[creategroup(Vorlane)][additem(C:\\VRLITE\\VRLITE.EXE,\"Vorlane Lite\",C:\\VRLITE\\VRLITE.EXE,3)]"
                               "[creategroup(Tools)][additem(C:\\T.EXE)][showgroup(Tools,2)]"));
  EXPECT_NE(m_.read("C:\\WINDOWS\\PROGMAN.INI").find("Group1=C:\\WINDOWS\\VORLANE.GRP"), std::string::npos);
  EXPECT_TRUE(m_.exists("C:\\WINDOWS\\TOOLS.GRP"));
  sd::ProgmanState again = sd::load_progman();
  ASSERT_EQ(again.groups.size(), 2u);
  EXPECT_EQ(again.groups[0].name, "Vorlane");
  ASSERT_EQ(again.groups[0].items.size(), 1u);
  EXPECT_EQ(again.groups[0].items[0].command, "C:\\VRLITE\\VRLITE.EXE");
  EXPECT_EQ(again.groups[0].items[0].title, "Vorlane Lite");
  EXPECT_EQ(again.groups[0].items[0].icon_index, 3);
  EXPECT_EQ(again.groups[1].show, 2);
  EXPECT_EQ(again.groups[1].items[0].title, "T");  // no title: the program's name
  // Group names are matched without regard to case: tools removes Tools, and its file goes with
  // it.
  ASSERT_TRUE(sd::run_commands(again, "[deletegroup(tools)]"));
  EXPECT_FALSE(m_.exists("C:\\WINDOWS\\TOOLS.GRP"));
  EXPECT_EQ(sd::load_progman().groups.size(), 1u);
}

// A DDE client: records the acknowledgements it gets.
struct Acks {
  // The second value is the low half of the acknowledgement: for an execute the status word, for
  // an initiate the application atom.
  std::vector<std::pair<HWND, UINT_PTR>> got;  // (sender, status or atoms)
};
Acks acks;

LRESULT CALLBACK client_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DDE_ACK) {
    UINT_PTR low = 0, high = 0;
    UnpackDDElParam(message, lParam, &low, &high);
    acks.got.emplace_back(reinterpret_cast<HWND>(wParam), low);
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// Registering a name twice fails, so the class is registered only if it is not there yet. The
// window is not shown; it gives the server a handle to answer to.
HWND make_client() {
  WNDCLASS wc{};
  wc.lpfnWndProc = client_proc;
  wc.lpszClassName = "TestDdeClient";
  WNDCLASS existing;
  if (!GetClassInfo(nullptr, wc.lpszClassName, &existing)) RegisterClass(&wc);
  return CreateWindow("TestDdeClient", "", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
}

// Handles what is queued and returns once the queue is empty, where a GetMessage loop would wait
// for more.
void pump() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
}

// Posts an execute and returns the status word of its acknowledgement (-1: none).
long execute(HWND client, HWND server, const char* text) {
  acks.got.clear();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, std::strlen(text) + 1);
  std::strcpy(static_cast<char*>(GlobalLock(block)), text);
  GlobalUnlock(block);
  PostMessage(server, WM_DDE_EXECUTE, reinterpret_cast<WPARAM>(client),
              PackDDElParam(WM_DDE_EXECUTE, 0, reinterpret_cast<UINT_PTR>(block)));
  pump();
  // The server reads the block while it handles the posted message, so the client can free it only
  // after pump has delivered that message.
  GlobalFree(block);
  // A refusal is an answer too, with status 0, so no answer at all needs a value of its own.
  return acks.got.empty() ? -1 : static_cast<long>(acks.got.back().second);
}

TEST_F(Progman, DdeServerAcknowledges) {
  EXPECT_GT(WinExec("PROGMAN", SW_SHOWNORMAL), 31u);
  HWND server = sd::progman_window();
  ASSERT_NE(server, nullptr);
  HWND client = make_client();
  // Without a conversation an execute is refused.
  EXPECT_EQ(execute(client, server, "[creategroup(Early)]"), 0);
  // An initiate for another application is not answered.
  acks.got.clear();
  // The topic is the right one, so it is the application name that keeps the server silent.
  ATOM other = GlobalAddAtom("WINWORD"), topic = GlobalAddAtom("PROGMAN");
  SendMessage(HWND_BROADCAST, WM_DDE_INITIATE, reinterpret_cast<WPARAM>(client), MAKELPARAM(other, topic));
  EXPECT_TRUE(acks.got.empty());
  ATOM app = GlobalAddAtom("progman");
  // SendMessage returns after the windows have handled the initiate, so the acknowledgement is
  // there without a pump. Atom names ignore case, so progman in small letters matches.
  SendMessage(HWND_BROADCAST, WM_DDE_INITIATE, reinterpret_cast<WPARAM>(client), MAKELPARAM(app, topic));
  ASSERT_EQ(acks.got.size(), 1u);
  EXPECT_EQ(acks.got[0].first, server);
  // 0x8000 is the bit of the status word that says the command was accepted.
  EXPECT_EQ(execute(client, server, "[creategroup(Vorlane)][additem(C:\\VRLITE\\VRLITE.EXE,\"Vorlane Lite\",,0)]"),
            0x8000);
  EXPECT_EQ(execute(client, server, "[creategroup(Vorlane"), 0);
  EXPECT_EQ(execute(client, server, "[reboot()]"), 0);
  // Accepted, yet the window stays: the group window inside it is still found below.
  EXPECT_EQ(execute(client, server, "[exitprogman(1)]"), 0x8000);
  // Refused strings are recorded as well: two accepted and two refused ones make four.
  EXPECT_EQ(sd::received_commands().size(), 4u);  // the one before the conversation is not taken
  HWND group = sd::group_window("Vorlane");
  ASSERT_NE(group, nullptr);
  EXPECT_TRUE(IsChild(server, group));
  // The terminate is answered with one.
  PostMessage(server, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(client), 0);
  MSG msg;
  bool answered = false;
  // This loop stands in for pump because client_proc does not record a terminate; the message has
  // to be seen as it leaves the queue.
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    answered = answered || (msg.message == WM_DDE_TERMINATE && msg.hwnd == client);
    DispatchMessage(&msg);
  }
  EXPECT_TRUE(answered);
  EXPECT_EQ(execute(client, server, "[creategroup(After)]"), 0);
}

TEST_F(Progman, WindowShowsGroupsAndOpensItems) {
  // The first four numbers are the window's edges, not a position and size: 64 to 576 and 48 to
  // 384 make it 512 wide and 336 high.
  m_.write("C:\\WINDOWS\\PROGMAN.INI", "[Settings]\nWindow=64 48 576 384 1\n");
  sd::ProgmanState state = sd::load_progman();
  ASSERT_TRUE(sd::run_commands(state, "[creategroup(Vorlane)][additem(C:\\VRLITE\\VRLITE.EXE,\"Vorlane Lite\")]"
                                      "[creategroup(Tools)][showgroup(Tools,2)]"));
  std::vector<std::pair<std::string, std::string>> started;
  shell::set_program_starter([&](const std::string& program, const std::string& dir) {
    started.emplace_back(program, dir);
    return true;
  });
  HWND frame = sd::start_progman(SW_SHOWNORMAL);
  ASSERT_NE(frame, nullptr);
  RECT r;
  GetWindowRect(frame, &r);
  EXPECT_EQ(r.left, 64);
  EXPECT_EQ(r.top, 48);
  EXPECT_EQ(r.right, 576);
  EXPECT_EQ(r.bottom, 384);
  HWND group = sd::group_window("Vorlane");
  ASSERT_NE(group, nullptr);
  UpdateWindow(group);
  std::vector<std::string> texts;
  for (const auto& op : win::frontend::window_info(group).picture)
    if (!op.text.empty()) texts.push_back(op.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"Vorlane", "Vorlane Lite"}));

  // The program= line names the program the starter is asked for; the path supplies the directory.
  m_.write("C:\\VRLITE\\VRLITE.EXE", "MZ\r\nThis program runs on the Vorlane machine.\r\nprogram=vrlite\r\n");
  // A double click on the item's icon starts it in its own directory.
  RECT cell{4, 24, 88, 88};
  win::frontend::mouse(group, WM_LBUTTONDBLCLK, (cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2, MK_LBUTTON);
  pump();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0], (std::pair<std::string, std::string>{"vrlite", "C:\\VRLITE"}));
  // Enter opens the selected item too.
  win::frontend::key(group, VK_RETURN);
  pump();
  EXPECT_EQ(started.size(), 2u);
}

TEST_F(Progman, WinExecOfProgramFiles) {
  std::vector<std::string> started;
  // Records the name before judging it, so the list shows which names got as far as the starter.
  // ../../bin/sh is turned down with 11 before that.
  shell::set_program_starter([&](const std::string& program, const std::string&) {
    started.push_back(program);
    return program == "vrlite";
  });
  struct Case {
    const char* bytes;  // null: no file
    UINT result;        // 33 started, 2 not found, 11 not a program
  };
  static const Case cases[] = {
      {"MZ\r\nprogram=vrlite\r\n", 33},
      {"MZ\r\nprogram=../../bin/sh\r\n", 11},  // no name of letters and digits
      {"MZ\r\nprogram=shell\r\n", 2},          // a name the starter does not know
      {"#!/bin/sh\nprogram=vrlite\n", 11},
      {nullptr, 2},
  };
  for (const Case& c : cases) {
    // Removes the file of the row before, or the last row would still find one and not get 2.
    m_.remove("C:\\VRLITE\\PROG.EXE");
    if (c.bytes) m_.write("C:\\VRLITE\\PROG.EXE", c.bytes);
    EXPECT_EQ(WinExec("C:\\VRLITE\\PROG.EXE", SW_SHOWNORMAL), c.result) << (c.bytes ? c.bytes : "(none)");
  }
  EXPECT_EQ(started, (std::vector<std::string>{"vrlite", "shell"}));
}

}  // namespace

namespace {

// Program Manager on its own, as build/progman runs it: an item whose program
// is gone is refused with a message, and File Exit ends it.
TEST_F(Progman, OnItsOwnAMissingProgramIsToldAndExitEnds) {
  // run_commands saves the group in the Windows directory, where the program started below finds
  // it; this state itself is not handed over.
  sd::ProgmanState state = sd::load_progman();
  ASSERT_TRUE(sd::run_commands(state, "[creategroup(Vorlane)][additem(C:\\VRLITE\\GONE.EXE,Gone)]"));
  machine::Program progman{"progman", shell::progman_main, nullptr};
  // Enter comes without a click before it, so the item must already be selected when the window
  // opens. Menu 102 is the File Exit command.
  vrtest::RunResult r = vrtest::run_program(progman,
                                            "window \"Program Manager\"\n"
                                            "key enter\n"
                                            "msgbox 'Cannot run the program C:\\VRLITE\\GONE.EXE.'\n"
                                            "click \"OK\"\n"
                                            "window \"Program Manager\"\n"
                                            "menu 102\n"
                                            "end 0\n");
  EXPECT_EQ(r.exit_code, 0) << r.log;
}

}  // namespace
