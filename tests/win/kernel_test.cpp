// The smaller services: atoms, strings, icons, cursors, metrics and device
// capabilities, the module's file name, WinHelp, WinExec and the version.
#include <unistd.h>

#include <filesystem>

#include "platform/dos/drive.h"
#include "platform/dos/hostdir/hostdir.h"
#include "platform/win/exec.h"
#include "platform/win/help.h"
#include "tests/win/support.h"

namespace wintest {
namespace {

using WinKernel = WinTest;

TEST_F(WinKernel, AtomsCountTheirUsesAndCompareWithoutCase) {
  ATOM a = GlobalAddAtom("PROGMAN");
  // Atoms for strings begin at 0xC000; smaller values are integer atoms such as the 123 below,
  // which stand for themselves.
  ASSERT_GE(a, 0xC000);
  EXPECT_EQ(GlobalAddAtom("progman"), a);
  EXPECT_EQ(GlobalFindAtom("Progman"), a);
  char name[16];
  // The length leaves out the terminator, and the name comes back in the case in which it was
  // first added.
  EXPECT_EQ(GlobalGetAtomName(a, name, sizeof name), 7u);
  EXPECT_STREQ(name, "PROGMAN");
  // GlobalDeleteAtom returns 0 on success, so the result does not tell whether the atom is gone.
  // Two adds need two deletes; only GlobalFindAtom shows the difference.
  EXPECT_EQ(GlobalDeleteAtom(a), 0);
  EXPECT_EQ(GlobalFindAtom("PROGMAN"), a) << "added twice, deleted once";
  EXPECT_EQ(GlobalDeleteAtom(a), 0);
  EXPECT_EQ(GlobalFindAtom("PROGMAN"), 0);
  EXPECT_EQ(GlobalAddAtom("#123"), 123) << "integer atoms";
  ATOM local = AddAtom("local");
  EXPECT_EQ(FindAtom("LOCAL"), local);
  EXPECT_EQ(GlobalFindAtom("local"), 0) << "the local table is apart";
}

TEST_F(WinKernel, DdeParametersCarryAtomsAndMemoryHandles) {
  ATOM app = GlobalAddAtom("PROGMAN"), topic = GlobalAddAtom("PROGMAN");
  // Two atoms of 16 bits fit into one LPARAM, low word and high word. The acknowledgement below
  // carries a memory handle, which may be wider than a word, so it must be read back with
  // UnpackDDElParam rather than with LOWORD and HIWORD.
  EXPECT_EQ(PackDDElParam(WM_DDE_INITIATE, app, topic), MAKELPARAM(app, topic));
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, 32);
  LPARAM ack = PackDDElParam(WM_DDE_ACK, 0x8000, reinterpret_cast<UINT_PTR>(block));
  UINT_PTR status = 0, handle = 0;
  UnpackDDElParam(WM_DDE_ACK, ack, &status, &handle);
  EXPECT_EQ(status, 0x8000u);
  EXPECT_EQ(reinterpret_cast<HGLOBAL>(handle), block);
  GlobalFree(block);
}

TEST_F(WinKernel, RectanglesStringsAndMulDiv) {
  RECT r;
  SetRect(&r, 0, 0, 100, 20);
  // A negative amount shrinks each side: 0,0,100,20 becomes 1,1,99,19.
  InflateRect(&r, -1, -1);
  const RECT inset{1, 1, 99, 19}, overlap{50, 10, 99, 19}, united{1, 1, 310, 310};
  EXPECT_TRUE(EqualRect(&r, &inset));
  RECT other{50, 10, 200, 40}, meet{}, both{};
  // The overlap takes the larger left and top and the smaller right and bottom: 50, 10, 99, 19.
  EXPECT_TRUE(IntersectRect(&meet, &r, &other));
  EXPECT_TRUE(EqualRect(&meet, &overlap));
  RECT far{300, 300, 310, 310};
  // Here meet still holds the earlier overlap; a failed intersection must empty it, not leave it
  // as it was.
  EXPECT_FALSE(IntersectRect(&meet, &r, &far));
  EXPECT_TRUE(IsRectEmpty(&meet));
  UnionRect(&both, &r, &far);
  EXPECT_TRUE(EqualRect(&both, &united));
  EXPECT_TRUE(PtInRect(&r, POINT{1, 1}));
  EXPECT_FALSE(PtInRect(&r, POINT{99, 5})) << "the right edge is outside";

  struct Case {
    int n, num, den, result;
  };
  // The quotient is rounded to the nearest, halves away from zero: 3/2 gives 2 and -3/2 gives -2.
  // A zero divisor gives -1. The last product, 10000000000, does not fit in 32 bits, so the
  // multiplication must be done in a wider type before dividing by 10.
  static const Case muldiv[] = {{98, 50, 100, 49}, {3, 1, 2, 2}, {-3, 1, 2, -2}, {1, 1, 3, 0}, {7, 2, 0, -1},
                                {100000, 100000, 10, 1000000000}};
  for (const Case& c : muldiv) EXPECT_EQ(MulDiv(c.n, c.num, c.den), c.result) << c.n << "*" << c.num << "/" << c.den;
  char buffer[8];
  // The size counts the terminator: 8 bytes take 7 characters.
  lstrcpyn(buffer, "abcdefghij", sizeof buffer);
  EXPECT_STREQ(buffer, "abcdefg");
  EXPECT_EQ(lstrcmpi("PROGMAN", "progman"), 0);
  EXPECT_LT(lstrcmp("A", "B"), 0);
}

TEST_F(WinKernel, StringsIconsAndCursors) {
  char buffer[8];
  // Seven characters and the terminator fill the buffer exactly; the result counts the characters
  // only.
  EXPECT_EQ(LoadString(instance, 10, buffer, sizeof buffer), 7);
  EXPECT_STREQ(buffer, "\rLAST B");
  // An unknown identifier returns 0 and also empties the buffer, so the text of the call before
  // does not linger.
  EXPECT_EQ(LoadString(instance, 9, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_NE(LoadIcon(instance, "icon1"), nullptr);
  EXPECT_EQ(LoadIcon(instance, "ICON9"), nullptr);
  // With a null instance the icon is one of the system's own, not one from the program's
  // resources.
  EXPECT_NE(LoadIcon(nullptr, IDI_HAND), nullptr);

  HWND w = make_logging_window("w");
  HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
  EXPECT_NE(arrow, wait);
  // SetCursor hands back the cursor it replaces, which is how the arrow is restored below and the
  // hourglass flag cleared.
  HCURSOR old = SetCursor(wait);
  EXPECT_EQ(old, arrow);
  EXPECT_TRUE(win::frontend::window_info(w).hourglass);
  SetCursor(old);
  EXPECT_FALSE(win::frontend::window_info(w).hourglass);
}

TEST_F(WinKernel, MetricsComeFromTheScreen) {
  struct Case {
    int index;
    int value;
  };
  static const Case metrics[] = {{SM_CXSCREEN, 640}, {SM_CYSCREEN, 480}, {SM_CYCAPTION, 20}, {SM_CYMENU, 18}};
  for (const Case& c : metrics) EXPECT_EQ(GetSystemMetrics(c.index), c.value) << c.index;
  static const Case caps[] = {{HORZRES, 640}, {VERTRES, 480}, {LOGPIXELSX, 96}, {LOGPIXELSY, 96}};
  for (const Case& c : caps) EXPECT_EQ(GetDeviceCaps(nullptr, c.index), c.value) << c.index;
  // Colour depth may be spread over bits per pixel or planes, so only their product tells a colour
  // display from a monochrome one.
  EXPECT_GT(GetDeviceCaps(nullptr, BITSPIXEL) * GetDeviceCaps(nullptr, PLANES), 1) << "a colour display";
  // The screen size is an argument of begin_program, so the program is ended and begun again at
  // 800 by 600 to show that the metrics are not constants.
  win::frontend::end_program();
  win::frontend::begin_program(test_resources(), 800, 600, 1 << 20);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
  EXPECT_EQ(GetDeviceCaps(nullptr, VERTRES), 600);
}

// The program's file is in its directory, whatever the current directory.
TEST_F(WinKernel, ModuleFileNameIsInTheProgramDirectory) {
  // The process id in the name keeps test processes running at the same time out of each other's
  // folder.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("win_module_" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "PROG");
  std::filesystem::create_directories(root / "DATA");
  dos::detail::mount('C', dos::hostdir::open_folder(root.string()));
  dos::detail::set_directories("C:\\WINDOWS", "C:\\PROG");
  // The current directory is deliberately not the program's, so a name built from the current one
  // would show DATA.
  dos::detail::reset_state('C', "C:\\DATA");
  char name[80];
  EXPECT_EQ(GetModuleFileName(instance, name, sizeof name), 19);
  EXPECT_STREQ(name, "C:\\PROG\\WINTEST.EXE");
  // A buffer of 8 takes the first 7 characters and a terminator, and the result is the number
  // copied, not the full length of 19.
  EXPECT_EQ(GetModuleFileName(instance, name, 8), 7);
  EXPECT_STREQ(name, "C:\\PROG");
  // The drive's state and the mount are undone before the folder beneath them is removed.
  dos::detail::reset_state('C', "");
  dos::detail::unmount_all();
  std::filesystem::remove_all(root);
}

TEST_F(WinKernel, HelpAndExecGoToTheirHandlers) {
  EXPECT_FALSE(WinHelp(nullptr, "C:\\VRLITE\\VRLITE.HLP", HELP_CONTEXT, 110)) << "no help program";
  std::vector<std::string> calls;
  // The handler writes into the local vector by reference, so it has to be taken out again before
  // this test returns.
  win::detail::set_help_handler([&](HWND, LPCSTR file, UINT command, DWORD data) {
    calls.push_back(std::string(file ? file : "") + " " + std::to_string(command) + " " + std::to_string(data));
    return TRUE;
  });
  EXPECT_TRUE(WinHelp(nullptr, "C:\\VRLITE\\VRLITE.HLP", HELP_CONTEXT, 110));
  EXPECT_TRUE(WinHelp(nullptr, nullptr, HELP_QUIT, 0));
  win::detail::set_help_handler(nullptr);
  // HELP_CONTEXT is 1 and HELP_QUIT is 2. A null file is recorded as empty text, hence the leading
  // space in the second entry.
  EXPECT_EQ(calls, (std::vector<std::string>{"C:\\VRLITE\\VRLITE.HLP 1 110", " 2 0"}));

  // WinExec reports success with a value above 31; 2 means the file was not found. With no handler
  // every command here ends that way.
  EXPECT_EQ(WinExec("PROGMAN", SW_SHOWNORMAL), 2u);
  win::detail::set_exec_handler([](LPCSTR cmd, UINT) -> UINT { return std::string(cmd) == "PROGMAN" ? 33 : 2; });
  EXPECT_GT(WinExec("PROGMAN", SW_SHOWNORMAL), 31u);
  win::detail::set_exec_handler(nullptr);
  // The low word of the version holds the major number in its low byte and the minor in its high
  // byte: 3 and 10.
  EXPECT_EQ(LOBYTE(LOWORD(GetVersion())), 3);
  EXPECT_EQ(HIBYTE(LOWORD(GetVersion())), 10);
}

TEST_F(WinKernel, BeginProgramStartsFromNothing) {
  // One of each thing is left behind on purpose: a window, a memory block, a timer and a posted
  // message.
  make_logging_window("w");
  GlobalAlloc(GMEM_MOVEABLE, 1000);
  SetTimer(nullptr, 0, 10, nullptr);
  PostMessage(nullptr, WM_USER, 0, 0);
  win::frontend::end_program();
  win::frontend::begin_program(test_resources(), 640, 480, 64 * 1024);
  EXPECT_TRUE(win::frontend::window_tree().empty());
  // The whole new heap of 64 * 1024 = 65536 bytes is free, so the block of 1000 bytes did not
  // survive.
  EXPECT_EQ(GlobalCompact(0), 65536u);
  MSG m;
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(FindWindow("LogWnd", nullptr), nullptr);
  WNDCLASS wc{};
  EXPECT_FALSE(GetClassInfo(nullptr, "LogWnd", &wc)) << "classes are gone too";
  // Predefined control classes are there in a new program without being registered.
  EXPECT_TRUE(GetClassInfo(nullptr, "button", &wc));
}

}  // namespace
}  // namespace wintest
