// List boxes: sorting, single and multiple selection, notifications of
// clicks, searches, item data; and directory listings over a DOS drive.
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "platform/dos/dos.h"
#include "platform/dos/drive.h"
#include "platform/dos/hostdir/hostdir.h"
#include "tests/win/support.h"

namespace wintest {
namespace {

// Fixture for list boxes made directly under a parent window. LBS_NOTIFY makes each box report
// clicks to that parent, and the tests read the reports from codes.
class WinListBox : public ControlTest {
 protected:
  HWND make(DWORD style) {
    // For a child window the menu argument carries the control's identifier, here 60.
    return CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_NOTIFY | style, 5, 5, 200, 80, parent,
                        reinterpret_cast<HMENU>(60), instance, nullptr);
  }
  std::vector<std::string> items(HWND list) { return win::frontend::window_info(list).items; }
  // LB_ADDSTRING leaves the place to the box: in order with LBS_SORT, at the end without it.
  void add(HWND list, std::initializer_list<const char*> texts) {
    for (const char* t : texts) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  }
};

TEST_F(WinListBox, SortedAndUnsortedInsertion) {
  HWND sorted = make(LBS_SORT);
  add(sorted, {"delta", "Alpha", "charlie", "bravo"});
  EXPECT_EQ(items(sorted), (std::vector<std::string>{"Alpha", "bravo", "charlie", "delta"}));
  HWND plain = make(0);
  add(plain, {"b", "a"});
  // LB_INSERTSTRING puts the text at the index given and moves the rest down: b, a becomes b, m,
  // a.
  SendMessage(plain, LB_INSERTSTRING, 1, reinterpret_cast<LPARAM>("m"));
  EXPECT_EQ(items(plain), (std::vector<std::string>{"b", "m", "a"}));
  EXPECT_EQ(SendMessage(plain, LB_GETCOUNT, 0, 0), 3);
  // LB_DELETESTRING returns the number of items left, not the index, so deleting "b" out of three
  // gives 2. An index past the end deletes nothing and returns LB_ERR.
  EXPECT_EQ(SendMessage(plain, LB_DELETESTRING, 0, 0), 2);
  EXPECT_EQ(SendMessage(plain, LB_DELETESTRING, 5, 0), LB_ERR);
  char buffer[16];
  EXPECT_EQ(SendMessage(plain, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(buffer)), 1);
  EXPECT_STREQ(buffer, "a");
  SendMessage(plain, LB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessage(plain, LB_GETCOUNT, 0, 0), 0);
}

TEST_F(WinListBox, SingleSelectionByMessageAndByClick) {
  HWND list = make(0);
  add(list, {"a", "b", "c"});
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR);
  SendMessage(list, LB_SETCURSEL, 2, 0);
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 2);
  EXPECT_TRUE(codes.empty()) << "LB_SETCURSEL does not notify";
  EXPECT_EQ(SendMessage(list, LB_SETSEL, TRUE, 1), LB_ERR) << "only for multiple selection";
  // Deleting the selected item leaves none; deleting one before it moves it.
  SendMessage(list, LB_DELETESTRING, 0, 0);
  // The selection was "c" at index 2; with "a" gone the same item is at 1.
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1);

  ASSERT_TRUE(win::frontend::list_select(list, {0}));
  pump();
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 0);
  ASSERT_TRUE(win::frontend::list_select(list, {0}));
  ASSERT_TRUE(win::frontend::double_click(list));
  pump();
  // The first click brings the focus and a change, the second only a change. The double click
  // begins with an ordinary click, so it sends a third change before LBN_DBLCLK.
  EXPECT_EQ(codes, (std::vector<WORD>{LBN_SETFOCUS, LBN_SELCHANGE, LBN_SELCHANGE, LBN_SELCHANGE, LBN_DBLCLK}))
      << "a click notifies even on the selected item";
  // The front end refuses an index past the end, and more than one item in a box with single
  // selection.
  EXPECT_FALSE(win::frontend::list_select(list, {5}));
  EXPECT_FALSE(win::frontend::list_select(list, {0, 1}));
}

TEST_F(WinListBox, MultipleSelection) {
  HWND list = make(LBS_MULTIPLESEL);
  add(list, {"a", "b", "c", "d"});
  // With LB_SETSEL the state is in wParam and the index in lParam; index -1, used below, means the
  // whole list.
  SendMessage(list, LB_SETSEL, TRUE, 1);
  SendMessage(list, LB_SETSEL, TRUE, 3);
  EXPECT_EQ(SendMessage(list, LB_GETSELCOUNT, 0, 0), 2);
  EXPECT_GT(SendMessage(list, LB_GETSEL, 3, 0), 0);
  EXPECT_EQ(SendMessage(list, LB_GETSEL, 2, 0), 0);
  int selected[4] = {};
  // The 4 is the room in the array; the result is how many indices were written, lowest first.
  EXPECT_EQ(SendMessage(list, LB_GETSELITEMS, 4, reinterpret_cast<LPARAM>(selected)), 2);
  EXPECT_EQ(selected[0], 1);
  EXPECT_EQ(selected[1], 3);
  // The front end makes exactly this selection with clicks.
  ASSERT_TRUE(win::frontend::list_select(list, {0, 1}));
  pump();
  // Before the clicks 1 and 3 were selected. Item 3 must be cleared and 0 added, so the new list
  // replaces the old selection instead of joining it.
  EXPECT_EQ(win::frontend::window_info(list).selected, (std::vector<int>{0, 1}));
  SendMessage(list, LB_SETSEL, FALSE, -1);
  EXPECT_EQ(SendMessage(list, LB_GETSELCOUNT, 0, 0), 0);
  SendMessage(list, LB_SETSEL, TRUE, -1);
  EXPECT_EQ(SendMessage(list, LB_GETSELCOUNT, 0, 0), 4);
}

TEST_F(WinListBox, SearchesAndItemData) {
  HWND list = make(LBS_SORT);
  add(list, {"apple", "Banana", "band", "cherry"});
  struct Case {
    UINT message;
    int start;
    const char* text;
    LRESULT found;
  };
  // The sorted order ignores case: apple 0, Banana 1, band 2, cherry 3. A search begins after the
  // start index and wraps round: "ban" from 1 finds 2, and from 2 it passes 3 and 0 and finds 1.
  // Start -1 begins at the top. LB_FINDSTRING matches the beginning of an item, the exact form the
  // whole item, both without regard to case.
  static const Case cases[] = {
      {LB_FINDSTRING, -1, "BAN", 1},     {LB_FINDSTRING, 1, "ban", 2},       {LB_FINDSTRING, 2, "ban", 1},
      {LB_FINDSTRING, -1, "zz", LB_ERR}, {LB_FINDSTRINGEXACT, -1, "BAND", 2}, {LB_FINDSTRINGEXACT, -1, "ban", LB_ERR},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SendMessage(list, c.message, static_cast<WPARAM>(c.start), reinterpret_cast<LPARAM>(c.text)), c.found)
        << c.text << " from " << c.start;
  // LB_SELECTSTRING searches by prefix as LB_FINDSTRING does, then selects what it found and
  // returns its index.
  EXPECT_EQ(SendMessage(list, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("ch")), 3);
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 3);
  SendMessage(list, LB_SETITEMDATA, 2, 77);
  EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 2, 0), 77);
}

// Fixture for directory listings: a real temporary folder is mounted as drive C, and a dialog
// holds two sorted lists, 670 and 655, and a static, 675, for the path. The listings change the
// drive's current directory, so the order of calls within a test matters.
class WinDirList : public WinListBox {
 protected:
  void SetUp() override {
    WinListBox::SetUp();
    root = std::filesystem::temp_directory_path() / ("win_dirlist_" + std::to_string(::getpid()));
    // Clears whatever an earlier run with the same process id may have left, since extra files
    // would show up in the listings.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "data" / "sub");
    std::filesystem::create_directories(root / "data" / "other");
    for (const char* f : {"data/a.txt", "data/b.doc", "data/readme"}) std::ofstream(root / f) << "x";
    dos::detail::mount('C', dos::hostdir::open_folder(root.string()));
    dos::detail::reset_state('C', "\\");
    static const win::res::ControlTemplate controls[] = {
        {"LISTBOX", "", 670, 0, 0, 60, 60, WS_CHILD | WS_VISIBLE | LBS_SORT, 0},
        {"LISTBOX", "", 655, 70, 0, 60, 60, WS_CHILD | WS_VISIBLE | LBS_SORT, 0},
        {"STATIC", "", 675, 0, 70, 100, 10, WS_CHILD | WS_VISIBLE, 0},
    };
    static const win::res::DialogTemplate tpl{{"DIRS", 0}, WS_POPUP, 0, 0, 0, 140, 90, "", nullptr, nullptr,
                                              nullptr, 0, controls, std::size(controls)};
    dlg = CreateDialogIndirectForTest(tpl);
  }
  void TearDown() override {
    // The drive is unmounted before its folder is deleted, so no mounted drive is left pointing at
    // a missing directory.
    dos::detail::unmount_all();
    std::filesystem::remove_all(root);
    WinListBox::TearDown();
  }
  static HWND CreateDialogIndirectForTest(const win::res::DialogTemplate& tpl);
  std::filesystem::path root;
  HWND dlg = nullptr;
};

BOOL plain_dialog(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// Builds the dialog by hand: a popup of the dialog class, then one child for each control of the
// template. Only the template's controls are used; its own size and caption are ignored.
// Coordinates are doubled, so a list 60 wide becomes 120, and the identifiers are kept so that
// GetDlgItem can find the children.
HWND WinDirList::CreateDialogIndirectForTest(const win::res::DialogTemplate& tpl) {
  // The dialog of this test is a child-free popup made from its own template.
  HWND d = CreateWindow("#32770", "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  SetWindowLong(d, DWL_DLGPROC, reinterpret_cast<LONG_PTR>(plain_dialog));
  for (std::size_t i = 0; i < tpl.control_count; ++i) {
    const auto& c = tpl.controls[i];
    CreateWindow(c.class_name, c.text, c.style, c.x * 2, c.y * 2, c.cx * 2, c.cy * 2, d,
                 reinterpret_cast<HMENU>(static_cast<std::intptr_t>(c.id)), nullptr, nullptr);
  }
  return d;
}

TEST_F(WinDirList, FilesDirectoriesAndDrives) {
  // DlgDirList writes into this buffer, so it has to be an array and not a string literal.
  char path_spec[80] = "C:\\DATA\\*.TXT";
  ASSERT_TRUE(DlgDirList(dlg, path_spec, 670, 675, 0));
  EXPECT_STREQ(path_spec, "*.TXT") << "the directory is taken out of the path_spec";
  EXPECT_EQ(items(GetDlgItem(dlg, 670)), (std::vector<std::string>{"a.txt"}));
  char text[64];
  GetDlgItemText(dlg, 675, text, sizeof text);
  EXPECT_STREQ(text, "c:\\data") << "the listing made the directory current";

  char dirs[80] = "*.TXT";
  // The static's identifier 0 means that no path is shown. The current directory is still C:\DATA
  // from the call above, which is why there is a "[..]" to list.
  ASSERT_TRUE(DlgDirList(dlg, dirs, 655, 0, DDL_DIRECTORY | DDL_DRIVES | DDL_EXCLUSIVE));
  // The drive comes last although the list is sorted: by its characters "[-c-]" would stand before
  // "[..]". Directories and drives are thus separate groups, each in its own order.
  EXPECT_EQ(items(GetDlgItem(dlg, 655)), (std::vector<std::string>{"[..]", "[other]", "[sub]", "[-c-]"}))
      << "directories whatever the pattern, then the drives, no files";

  // A successful listing moves the current directory even if no file matches. That leaves it in
  // SUB, and the "..\\*.*" below then leads back to DATA.
  char empty_dir[80] = "C:\\DATA\\SUB\\*.*";
  EXPECT_TRUE(DlgDirList(dlg, empty_dir, 670, 675, 0)) << "an empty directory lists nothing, without failing";
  EXPECT_TRUE(items(GetDlgItem(dlg, 670)).empty());
  char back[80] = "..\\*.*";
  EXPECT_TRUE(DlgDirList(dlg, back, 670, 675, 0));
  GetDlgItemText(dlg, 675, text, sizeof text);
  EXPECT_STREQ(text, "c:\\data");

  char only_readonly[80] = "*.*";
  // Each call replaces the file's attributes, so setting hidden further down also removes
  // read-only, and 0 makes the file ordinary again.
  dos::_dos_setfileattr("C:\\DATA\\B.DOC", dos::_A_RDONLY);
  DlgDirList(dlg, only_readonly, 670, 0, DDL_READONLY | DDL_EXCLUSIVE);
  EXPECT_EQ(items(GetDlgItem(dlg, 670)), (std::vector<std::string>{"b.doc"})) << "exclusive: only read-only files";
  dos::_dos_setfileattr("C:\\DATA\\B.DOC", dos::_A_HIDDEN);
  char plain[80] = "*.*";
  DlgDirList(dlg, plain, 670, 0, 0);
  EXPECT_EQ(items(GetDlgItem(dlg, 670)), (std::vector<std::string>{"a.txt", "readme"})) << "hidden files stay out";
  // Without DDL_EXCLUSIVE the flag adds hidden files to the ordinary ones: a.txt, readme and b.doc
  // make 3. The buffer can be used again because a pattern without a directory stays the same.
  DlgDirList(dlg, plain, 670, 0, DDL_HIDDEN);
  EXPECT_EQ(items(GetDlgItem(dlg, 670)).size(), 3u);
  dos::_dos_setfileattr("C:\\DATA\\B.DOC", 0);

  char all[80] = "*.*";
  DlgDirList(dlg, all, 670, 0, DDL_DIRECTORY);
  // In the sorted list the bracketed directories come before the files, whose names are shown in
  // lower case.
  EXPECT_EQ(items(GetDlgItem(dlg, 670)),
            (std::vector<std::string>{"[..]", "[other]", "[sub]", "a.txt", "b.doc", "readme"}));
}

TEST_F(WinDirList, SelectionsComeBackAsNames) {
  char path_spec[80] = "C:\\DATA\\*.*";
  DlgDirList(dlg, path_spec, 655, 0, DDL_DIRECTORY | DDL_DRIVES | DDL_EXCLUSIVE);
  // The first call has cut path_spec down to "*.*" and made C:\DATA current, so this one lists the
  // files of the same directory.
  DlgDirList(dlg, path_spec, 670, 0, 0);
  struct Case {
    int list;
    const char* item;
    const char* name;
    BOOL directory;
  };
  // The brackets are decoration that DlgDirSelect removes. A directory gets a trailing backslash
  // and a drive a colon, so a pattern can be appended directly: "SUB\\" and "*.*" make a new path.
  // For a file the result is FALSE, yet its name is still copied.
  static const Case cases[] = {
      {655, "[sub]", "SUB\\", TRUE}, {655, "[..]", "..\\", TRUE}, {655, "[-c-]", "C:", TRUE},
      {670, "b.doc", "B.DOC", FALSE},
  };
  for (const Case& c : cases) {
    HWND list = GetDlgItem(dlg, c.list);
    int index = static_cast<int>(SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                             reinterpret_cast<LPARAM>(c.item)));
    ASSERT_GE(index, 0) << c.item;
    // DlgDirSelect takes its name from the list's current selection, so the item has to be
    // selected first.
    SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    char name[80];
    EXPECT_EQ(DlgDirSelect(dlg, name, c.list), c.directory) << c.item;
    EXPECT_STREQ(name, c.name);
  }
  // Index -1 removes the selection. FALSE then means that nothing was chosen, the same result as
  // for a file; only the untouched buffer tells the two apart.
  SendDlgItemMessage(dlg, 670, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  char kept[8] = "kept";
  EXPECT_FALSE(DlgDirSelect(dlg, kept, 670));
  EXPECT_STREQ(kept, "kept") << "no selection: the buffer is left alone";
  char bad[80] = "C:\\NOWHERE\\*.*";
  EXPECT_FALSE(DlgDirList(dlg, bad, 670, 0, 0));
  EXPECT_STREQ(bad, "C:\\NOWHERE\\*.*") << "left alone on failure";
}

}  // namespace
}  // namespace wintest
