// The main window through the script front end: start, buttons, menu, the
// panel with and without a stamp, a narrow window, Exit saving the
// configuration, a configuration that cannot be loaded, a second start.
#include <gtest/gtest.h>
#include <strings.h>

#include <cstring>

#include "platform/machine/machine.h"
#include "platform/ui/program_start.h"
#include "tests/app/app_test_util.h"
#include "tests/config/config_test_util.h"
#include "vrlite/app/app.h"

namespace {

namespace fe = win::frontend;
using apptest::CONFIG;
using apptest::SETTINGS;

// The file a first start writes: the default header and the three standard exclusions.
std::string default_file() {
  // Tests compare these bytes with the whole file on disk, so the order in which the three
  // exclusions are added matters as much as their text.
  cfgtest::Root root = cfgtest::fresh_root();
  set_default_header(root->header);
  cfgtest::add_exclusion(root.get(), "*.EXE", "EXECUTABLE PROGRAMS");
  cfgtest::add_exclusion(root.get(), "*.COM", "EXECUTABLE PROGRAMS");
  cfgtest::add_exclusion(root.get(), "*.SYS", "DOS DEVICE DRIVERS");
  cfgtest::Bytes bytes = cfgtest::save(root.get());
  return std::string(bytes.begin(), bytes.end());
}

// A file with something in every section, as a save writes it.
std::string full_file(short disk) {
  cfgtest::Root root = cfgtest::fresh_root();
  set_default_header(root->header);
  root->header->flags = 1;
  // Copies just the three letters; the terminating zero of the literal is left out.
  std::memcpy(root->header->successorDrives, "DEF", 3);
  cfgtest::add_record(root.get(), "C:\\WORK", "secret", 3);
  cfgtest::add_record(root.get(), "D:\\MAIL", "", 0);
  cfgtest::add_exclusion(root.get(), "*.TMP", "TEMPORARY");
  cfgtest::add_exclusion(root.get(), "*.BAK", "");
  root->slotList->entry = SlotEntry{2, 9, {'Y', 'N', 'Y', 'N', 'Y', 'N', 'Y'}};
  cfgtest::Bytes bytes = cfgtest::save(root.get(), disk);
  return std::string(bytes.begin(), bytes.end());
}

vrtest::RunResult run(const std::string& script, const ui::script::Options& options = {}) {
  return vrtest::run_program(apptest::vrlite_program(), script, options);
}

TEST(AppMainWindow, StartShowsSixButtonsAndTheMenu) {
  vrtest::TestMachine m;
  ASSERT_TRUE(m.ok()) << m.error();
  ui::script::Options options;
  // The windows exist only while the program runs, so they are examined from a hook that the
  // script calls. c.target is the window the script has selected. The hook returns true even when
  // an EXPECT fails, so the script still goes on to Exit and the failures are reported by the
  // test.
  options.hooks["look"] = [](ui::script::HookContext& c) {
    fe::WindowInfo main = fe::window_info(c.target);
    EXPECT_EQ(main.class_name, "VRLiteWClass");
    EXPECT_EQ(main.rect.right - main.rect.left, 480);
    EXPECT_EQ(main.rect.bottom - main.rect.top, 300);
    struct Button {
      int id;
      const char* text;
      int x;
    };
    // Listed in the order children() returns them, since the loop compares by index. The left
    // edges are 65 apart, a 64 pixel button and a gap of 1: 1, 66, 131, 196, 261, 326.
    const Button expected[] = {{172, "", 1},    {140, "&R", 66},  {176, "&M", 131},
                               {170, "&P", 196}, {125, "&E", 261}, {110, "&H", 326}};
    std::vector<fe::WindowInfo> buttons = apptest::children(c.target);
    // ASSERT_EQ cannot be used in a lambda that returns a value, so a wrong count does not stop
    // here; the loop's own limit of 6 keeps the index inside expected.
    EXPECT_EQ(buttons.size(), 6u);
    for (std::size_t i = 0; i < buttons.size() && i < 6; ++i) {
      EXPECT_EQ(buttons[i].id, expected[i].id);
      EXPECT_EQ(buttons[i].text, expected[i].text);
      // expected holds client coordinates while the window rectangles are in screen coordinates,
      // so the corner is converted before the comparison.
      POINT corner{expected[i].x, 1};
      ClientToScreen(c.target, &corner);
      EXPECT_EQ(buttons[i].rect.left, corner.x);
      EXPECT_EQ(buttons[i].rect.top, corner.y);
      EXPECT_EQ(buttons[i].rect.right - buttons[i].rect.left, 64);
      EXPECT_EQ(buttons[i].rect.bottom - buttons[i].rect.top, 64);
      // The low four bits of a button's style hold its type; the mask drops the other style bits.
      EXPECT_EQ(buttons[i].style & 0x0F, static_cast<DWORD>(BS_OWNERDRAW));
    }
    // Flattens the menu into one list so that a single comparison covers texts, ids, order and
    // separators. A popup gives its text, with (right) added when its help flag is set; an item
    // gives its text and id, such as "&Backup... 172"; a separator gives "-".
    std::vector<std::string> menu;
    for (const fe::MenuItemInfo& popup : main.menu) {
      menu.push_back(popup.text + (popup.help ? " (right)" : ""));
      for (const fe::MenuItemInfo& item : popup.items) {
        menu.push_back(item.separator ? "-" : item.text + " " + std::to_string(item.id));
      }
    }
    EXPECT_EQ(menu, (std::vector<std::string>{"&Utilities", "&Backup... 172", "&Restore... 140", "&Purge... 170",
                                              "&Move... 176", "-", "E&xit... 125", "&Help   (right)",
                                              "&About Vorlane 120", "&Help On Vorlane... 110",
                                              "&Other Products... 111", "-", "Help &On Help... 135"}));
    return true;
  };
  vrtest::RunResult r = run(
      "window \"Vorlane Lite\"\n"
      "call look\n"
      "expect-painted \"V o r l a n e\xC2\xAE  L i t e \"\n"
      "expect-painted \"All rights reserved.\\rLAST BACKUP :  ?\"\n"
      "menu 125\n"
      "end 0\n",
      options);
  EXPECT_EQ(r.exit_code, 0) << r.log;
  // No configuration was written before the run, so this file comes from the defaults the program
  // made up at its start and saved on Exit.
  EXPECT_EQ(m.read(CONFIG), default_file());
}

TEST(AppMainWindow, PanelShowsTheStampOrAQuestionMark) {
  struct Case {
    const char* settings;  // null: no vorlanel.cfg
    const char* line;
  };
  // A first line that begins with $ is the stamp and is shown without the $; a missing file or
  // another first line gives the question mark. The digits in the last case are 17 characters, as
  // long as "12/20/26 01:07 pm", and appear unchanged, so the stamp is not checked for being a
  // date. The panel keeps the line feed after a stamp, but not the carriage return.
  const Case cases[] = {
      {nullptr, "\rLAST BACKUP :  ?"},
      {"A:\\\r\nC:\\DATA\r\n", "\rLAST BACKUP :  ?"},
      {"$12/20/26 01:07 pm\r\nA:\\\r\n", "\rLAST BACKUP : 12/20/26 01:07 pm\n"},
      {"$12345678901234567\r\nA:\\\r\n", "\rLAST BACKUP : 12345678901234567\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings ? c.settings : "(none)");
    vrtest::TestMachine m(vrtest::no_diskette());
    ASSERT_TRUE(m.ok()) << m.error();
    if (c.settings != nullptr) m.write(SETTINGS, c.settings);
    std::string panel;
    ui::script::Options options;
    options.hooks["panel"] = [&](ui::script::HookContext& ctx) {
      std::vector<std::string> texts = apptest::painted_texts(ctx.target);
      // The panel's text is the second one in the picture. While the picture holds fewer than two,
      // the hook reports false instead of reading past the end.
      if (texts.size() < 2) return false;
      panel = texts[1];
      return true;
    };
    vrtest::RunResult r = run("window \"Vorlane Lite\"\ncall panel\nmenu 125\nend 0\n", options);
    EXPECT_EQ(r.exit_code, 0) << r.log;
    std::string expected = std::string("(C) the Vorlane Lite authors.\rAll rights reserved.") + c.line;
    EXPECT_EQ(panel, expected);
  }
}

TEST(AppMainWindow, NarrowOrLowWindowPaintsOnlyTheButtons) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  ui::script::Options options;
  RECT size{};
  bool moved = false;
  // Works in two steps shared by the three size hooks. The first call moves the window, sets moved
  // and returns false; a later call returns true once the window has the wanted size, and clears
  // moved so that the next hook starts with a move of its own. The right and bottom of size serve
  // as width and height, because its left and top are 0.
  auto resize = [&](ui::script::HookContext& c) {
    fe::WindowInfo w = fe::window_info(c.target);
    if (!moved) {
      moved = fe::move_window(c.target, RECT{w.rect.left, w.rect.top, w.rect.left + size.right,
                                             w.rect.top + size.bottom});
      return false;
    }
    if (w.rect.right - w.rect.left != size.right || w.rect.bottom - w.rect.top != size.bottom) return false;
    moved = false;
    return true;
  };
  // Looks for any text or rounded rectangle in the main window's own picture. The six buttons are
  // child windows and must still be there.
  auto no_panel = [](ui::script::HookContext& c) {
    fe::WindowInfo w = fe::window_info(c.target);
    for (const fe::DrawOp& op : w.picture) {
      if (op.kind == fe::DrawOp::Kind::text || op.kind == fe::DrawOp::Kind::round_rect) return false;
    }
    return apptest::children(c.target).size() == 6;
  };
  options.hooks["narrow"] = [&](ui::script::HookContext& c) {
    // One pixel narrower than the 310 at which the panel still appears, with the height left at
    // its usual 300.
    size = RECT{0, 0, 309, 300};
    return resize(c);
  };
  options.hooks["low"] = [&](ui::script::HookContext& c) {
    // One pixel lower than the 155 at which the panel still appears, with the width left at its
    // usual 480.
    size = RECT{0, 0, 480, 154};
    return resize(c);
  };
  options.hooks["smallest"] = [&](ui::script::HookContext& c) {
    // Both limits at once: at exactly 310 by 155 the panel must be painted again.
    size = RECT{0, 0, 310, 155};
    return resize(c);
  };
  options.hooks["no_panel"] = no_panel;
  vrtest::RunResult r = run(
      "window \"Vorlane Lite\"\n"
      "expect-painted \"LAST BACKUP\"\n"
      "call narrow\n"
      "call no_panel\n"
      "call low\n"
      "call no_panel\n"
      "call smallest\n"
      "expect-painted \"LAST BACKUP\"\n"
      "menu 125\n"
      "end 0\n",
      options);
  EXPECT_EQ(r.exit_code, 0) << r.log;
}

TEST(AppMainWindow, ButtonsShowTheirPressedPictureWhileHeld) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  ui::script::Options options;
  // Gives the resource name of the first named bitmap in the button's picture, or an empty string
  // when there is none. Callers compare it without regard to case.
  auto picture_of = [](HWND button) -> std::string {
    for (const fe::DrawOp& op : fe::window_info(button).picture) {
      if (op.kind == fe::DrawOp::Kind::bitmap && op.image != nullptr && op.image->name.name != nullptr) {
        return op.image->name.name;
      }
    }
    return "";
  };
  auto button = [](HWND main, int id) {
    for (const fe::WindowInfo& w : apptest::children(main)) {
      if (w.id == id) return w.hwnd;
    }
    // The cast gives both return statements the type HWND; a bare nullptr would leave the lambda
    // with two different return types.
    return static_cast<HWND>(nullptr);
  };
  options.hooks["down"] = [&](ui::script::HookContext& c) {
    return fe::mouse(button(c.target, 170), WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
  };
  options.hooks["pressed"] = [&](ui::script::HookContext& c) {
    return strcasecmp(picture_of(button(c.target, 170)).c_str(), "purged_ok") == 0;
  };
  options.hooks["up"] = [&](ui::script::HookContext& c) {
    // The release carries no MK_LBUTTON because the button is no longer down. It falls at the same
    // point as the press, inside the 64 by 64 button, so it also counts as a click.
    return fe::mouse(button(c.target, 170), WM_LBUTTONUP, 10, 10, 0);
  };
  options.hooks["normal"] = [&](ui::script::HookContext& c) {
    return strcasecmp(picture_of(button(c.target, 170)).c_str(), "purge_ok") == 0 &&
           strcasecmp(picture_of(button(c.target, 110)).c_str(), "help_ok") == 0;
  };
  // That click opens the Purge Utility dialog, which the script has to close with 15 before it can
  // return to the main window and exit.
  vrtest::RunResult r = run(
      "window \"Vorlane Lite\"\ncall normal\ncall down\ncall pressed\ncall up\ncall normal\n"
      "window \"Purge Utility\"\nclick 15\nwindow \"Vorlane Lite\"\nmenu 125\nend 0\n",
      options);
  EXPECT_EQ(r.exit_code, 0) << r.log;
}

TEST(AppMainWindow, CommandsLeaveTheWindowRunning) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  ui::script::Options options;
  options.hooks["help_open"] = [](ui::script::HookContext&) { return apptest::find_top("VRHelpWClass") != nullptr; };
  // Each of the four utilities is opened twice, first by its button and then by the menu item with
  // the same id, and closed with 15. Selecting the main window again after each one shows that the
  // command returned and the program is still running.
  vrtest::RunResult r = run(
      "window \"Vorlane Lite\"\n"
      "click 172\nwindow \"Backup Utility\"\nclick 15\nwindow \"Vorlane Lite\"\n"
      "click 140\nwindow \"Restore Utility\"\nclick 15\nwindow \"Vorlane Lite\"\n"
      "click 176\nwindow \"Move Utility\"\nclick 15\nwindow \"Vorlane Lite\"\n"
      "click 170\nwindow \"Purge Utility\"\nclick 15\nwindow \"Vorlane Lite\"\n"
      "menu 172\nwindow \"Backup Utility\"\nclick 15\nwindow \"Vorlane Lite\"\n"
      "menu 140\nwindow \"Restore Utility\"\nclick 15\nwindow \"Vorlane Lite\"\n"
      "menu 170\nwindow \"Purge Utility\"\nclick 15\nwindow \"Vorlane Lite\"\n"
      "menu 176\nwindow \"Move Utility\"\nclick 15\nwindow \"Vorlane Lite\"\n"
      "menu 120\n"
      "window \"About Vorlane Lite\"\n"
      "click 20\n"
      "window \"Vorlane Lite\"\n"
      "click 110\n"
      "call help_open\n"
      "window \"Vorlane Lite Help\"\n"
      "expect-painted \"The main window\"\n"
      "menu 111\n"
      "expect-painted \"light edition\"\n"
      "menu 125\n"
      "end 0\n",
      options);
  EXPECT_EQ(r.exit_code, 0) << r.log;
}

TEST(AppMainWindow, ExitWritesBackWhatWasLoaded) {
  // 200 does not fit a signed byte, where it would come back as -56, so this case shows that the
  // disk number survives the load and the save unchanged.
  for (short disk : {0, 200}) {
    SCOPED_TRACE(disk);
    vrtest::TestMachine m(vrtest::no_diskette());
    ASSERT_TRUE(m.ok()) << m.error();
    std::string file = full_file(disk);
    m.write(CONFIG, file);
    vrtest::RunResult r = run("window \"Vorlane Lite\"\nclick 125\nend 0\n");
    EXPECT_EQ(r.exit_code, 0) << r.log;
    EXPECT_EQ(m.read(CONFIG), file);
    // The save must leave no file under either of these names beside the configuration.
    EXPECT_FALSE(m.exists("C:\\VRLITE\\VORLANE.$$$"));
    EXPECT_FALSE(m.exists("C:\\VRLITE\\VORLANE.BAK"));
  }
}

TEST(AppMainWindow, ConfigurationThatCannotBeLoadedEndsWithoutSaving) {
  struct Case {
    const char* name;
    std::string file;
    const char* message;
  };
  std::string header_only(30, '\0');
  header_only[0] = 3;  // a version-3 file shorter than its header
  // The first two cases fail in reading. The third is 32768 bytes, one more than a signed 16-bit
  // number can hold, and gets the memory message instead.
  const Case cases[] = {
      {"empty", "", "File error reading Vorlane.cfg"},
      {"short header", header_only, "File error reading Vorlane.cfg"},
      {"too large", std::string(32768, 'x'), "Memory allocation error."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vrtest::TestMachine m(vrtest::no_diskette());
    ASSERT_TRUE(m.ok()) << m.error();
    m.write(CONFIG, c.file);
    vrtest::RunResult r = run(std::string("msgbox \"") + c.message + "\"\nclick \"OK\"\nend 0\n");
    EXPECT_EQ(r.exit_code, 0) << r.log;
    // After a failed load the program has nothing valid to save, so the user's file must stay byte
    // for byte as it was.
    EXPECT_EQ(m.read(CONFIG), c.file);
  }
}

TEST(AppMainWindow, HeapTooSmallForTheFileEndsTheStart) {
  // A heap too small for the buffer of a large file.
  vrtest::TestMachine m(vrtest::no_diskette("16K"));
  ASSERT_TRUE(m.ok()) << m.error();
  std::string file = default_file();
  // 20000 bytes is more than a 16K heap can give, yet below the 32768 that the test above finds
  // too large, so it is the allocation that fails here.
  file.resize(20000, '\0');
  m.write(CONFIG, file);
  vrtest::RunResult r = run("msgbox \"Memory allocation error.\"\nclick \"OK\"\nend 0\n");
  EXPECT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(m.read(CONFIG), file);
}

// A second start on the same machine: the earlier instance is asked to bring
// its window forward, and this one ends at once.
TEST(AppMainWindow, SecondStartBringsTheFirstForward) {
  // Takes the place of the connection to the earlier instance: it notes each request as
  // class|title and answers that the window was brought forward.
  struct Link : fe::InstanceLink {
    std::vector<std::string> asked;
    bool bring_forward(const std::string& class_name, const std::string& title) override {
      asked.push_back(class_name + "|" + title);
      return true;
    }
  } link;
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  const machine::Machine& mm = machine::current();
  HINSTANCE instance = fe::begin_program(&vrlite_resources, mm.screen_width, mm.screen_height, mm.memory);
  // The second argument is the previous instance. Any value but null tells the program that a copy
  // is already running, and 1 serves for that.
  ui::detail::set_program_start(instance, reinterpret_cast<HINSTANCE>(std::uintptr_t{1}));
  fe::set_instance_link(&link);
  vrtest::RunResult r = run("end 0\n");
  // link is a local of this test, so the front end must let go of it before the test returns.
  fe::set_instance_link(nullptr);
  EXPECT_EQ(r.exit_code, 0) << r.log;
  ASSERT_FALSE(link.asked.empty());
  EXPECT_EQ(link.asked[0], "VRLiteWClass|Vorlane Lite");
  EXPECT_FALSE(m.exists(CONFIG));  // no window, nothing saved
}

}  // namespace

namespace {

TEST(AppMainWindow, StatusWindowRefusesCloseAndEndOfSession) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  ui::script::Options options;
  // Declared outside the hooks because the first one creates the window and the second one
  // destroys it.
  HWND status = nullptr;
  options.hooks["run"] = [&](ui::script::HookContext& c) {
    status = CreateWindow("STATIC", "status", WS_POPUP, 0, 0, 50, 20, c.target, nullptr, hInstance,
                          nullptr);
    // While this global is set, the main window answers 0 to WM_QUERYENDSESSION and ignores
    // WM_CLOSE.
    statusWindow = status;
    EXPECT_EQ(SendMessage(c.target, WM_QUERYENDSESSION, 0, 0), 0);
    SendMessage(c.target, WM_CLOSE, 0, 0);
    return true;
  };
  options.hooks["still_running"] = [&](ui::script::HookContext& c) {
    EXPECT_TRUE(IsWindow(c.target));
    EXPECT_EQ(apptest::children(c.target).size(), 6u);  // not shut down
    EXPECT_FALSE(m.exists(CONFIG));
    DestroyWindow(status);
    // Destroying the window is not enough for the test: the global is cleared too, and from then
    // on the same two messages are accepted. This second WM_CLOSE ends the program and writes the
    // configuration checked at the end.
    statusWindow = nullptr;
    EXPECT_EQ(SendMessage(c.target, WM_QUERYENDSESSION, 0, 0), 1);
    SendMessage(c.target, WM_CLOSE, 0, 0);
    return true;
  };
  vrtest::RunResult r =
      run("window \"Vorlane Lite\"\ncall run\nwindow \"Vorlane Lite\"\ncall still_running\nend 0\n", options);
  EXPECT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(m.read(CONFIG), default_file());
}

TEST(AppMainWindow, EndOfSessionSavesTheConfiguration) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  ui::script::Options options;
  options.hooks["end_session"] = [&](ui::script::HookContext& c) {
    // Gives the saved file a value to recognise; the test looks for it at the disk number's offset
    // after the run.
    currentDisk = 200;
    SendMessage(c.target, WM_ENDSESSION, FALSE, 0);  // cancelled: nothing happens
    EXPECT_FALSE(m.exists(CONFIG));
    SendMessage(c.target, WM_ENDSESSION, TRUE, 0);
    // Checked right after SendMessage returns, so the save must be finished inside the handler and
    // not left for later.
    EXPECT_TRUE(m.exists(CONFIG));
    return true;
  };
  // The script does not use Exit, so the file can only come from WM_ENDSESSION.
  vrtest::RunResult r = run("window \"Vorlane Lite\"\ncall end_session\n", options);
  EXPECT_EQ(r.exit_code, 0) << r.log;
  std::string file = m.read(CONFIG);
  ASSERT_GT(file.size(), 2u);
  // char may be signed, and 200 would then read as -56; the cast to BYTE restores it.
  EXPECT_EQ(static_cast<BYTE>(file[cfg_offset::diskNumber]), 200);
}

TEST(AppMainWindow, BackupCommandRepaintsTheLastBackupLine) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  ui::script::Options options;
  // Writes the stamp itself, in place of a real backup. The dialog is then left with 15, so the
  // new line on the panel shows that the settings file is read again once the backup command
  // returns.
  options.hooks["backup_done"] = [&](ui::script::HookContext&) {
    m.write(SETTINGS, "$12/20/26 07:15 am\r\nA:\\\r\n");
    return true;
  };
  vrtest::RunResult r = run(
      "window \"Vorlane Lite\"\n"
      "expect-painted \"LAST BACKUP :  ?\"\n"
      "call backup_done\n"
      "click 172\n"
      "window \"Backup Utility\"\n"
      "click 15\n"
      "window \"Vorlane Lite\"\n"
      "expect-painted \"LAST BACKUP : 12/20/26 07:15 am\"\n"
      "menu 125\nend 0\n",
      options);
  EXPECT_EQ(r.exit_code, 0) << r.log;
}

}  // namespace

namespace {

// Every allocation of the load fails in turn (the heap is cut one byte short
// of it): each time message 16 is shown and the program ends without saving.
TEST(AppMainWindow, EachAllocationOfTheLoadCanFail) {
  cfgtest::Root root = cfgtest::fresh_root();
  set_default_header(root->header);
  // Two exclusions are needed: the first fills the node allocated with the lists, and the second
  // makes the parse allocate another one.
  cfgtest::add_exclusion(root.get(), "*.A", "");
  cfgtest::add_exclusion(root.get(), "*.B", "");
  cfgtest::Bytes bytes = cfgtest::save(root.get());
  const std::string file(bytes.begin(), bytes.end());
  // In the loader's order: the file's buffer, the header, the first node of
  // each list, the root, then the second exclusion entry of the parse.
  const std::uint32_t sizes[] = {static_cast<std::uint32_t>(file.size()), sizeof(ConfigHeader), sizeof(SlotRecord),
                                 sizeof(ConfigRecord), sizeof(ExclusionEntry), sizeof(ConfigRoot),
                                 sizeof(ExclusionEntry)};
  // Sum of the sizes that earlier rounds have already made fail, which are the allocations that
  // must succeed in this round.
  std::uint32_t before = 0;
  for (std::size_t k = 0; k < std::size(sizes); ++k) {
    SCOPED_TRACE(k);
    // With k = 0 the heap is one byte smaller than the file, so the buffer fails. With k = 1 it is
    // the file plus ConfigHeader less one byte, so the buffer fits and the header fails. This
    // relies on the heap counting just the requested bytes, and on sizes matching the loader's
    // allocations; a change to the loader's allocations needs the same change in the list.
    vrtest::TestMachine m(vrtest::no_diskette(std::to_string(before + sizes[k] - 1)));
    ASSERT_TRUE(m.ok()) << m.error();
    m.write(CONFIG, file);
    vrtest::RunResult r = run("msgbox \"Memory allocation error.\\r  Closing Vorlane Setup.\"\nclick \"OK\"\nend 0\n");
    EXPECT_EQ(r.exit_code, 0) << r.log;
    EXPECT_EQ(m.read(CONFIG), file);
    before += sizes[k];  // the buffer stays allocated until the parse is over
  }
  // With just enough heap the program starts.
  vrtest::TestMachine m(vrtest::no_diskette(std::to_string(before)));
  ASSERT_TRUE(m.ok()) << m.error();
  m.write(CONFIG, file);
  // before now holds the sum of all the sizes, so the load fits exactly and the main window opens.
  vrtest::RunResult r = run("window \"Vorlane Lite\"\nmenu 125\nend 0\n");
  EXPECT_EQ(r.exit_code, 0) << r.log;
}

}  // namespace
