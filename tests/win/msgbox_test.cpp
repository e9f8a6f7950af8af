// Message boxes: their buttons, texts, default button, Escape, caption,
// icon and modality; MessageBeep; the system's box for critical errors.
#include "platform/dos/drive.h"
#include "tests/win/support.h"

namespace wintest {
namespace {

using WinMessageBox = WinTest;

// Copies of what was on the screen. Actions run while MessageBox is still inside its own loop, and
// the windows are gone once it returns, so the tests check these copies afterwards.
struct Seen {
  win::frontend::WindowInfo box;
  std::vector<win::frontend::WindowInfo> children;
};

// Looks at the active message box, then presses a key or clicks a button.
std::function<void()> answer(Seen* seen, int click_id, unsigned key = 0) {
  // The copied capture holds the pointer, not the Seen, so the Seen must live until the box is
  // answered. The lambda looks before it answers, because the answer closes the box.
  return [=] {
    HWND box = GetActiveWindow();
    ASSERT_TRUE(box);
    seen->box = win::frontend::window_info(box);
    seen->children.clear();
    for (auto& w : win::frontend::window_tree())
      if (w.parent == box) seen->children.push_back(w);
    // A key other than zero wins over click_id, and it goes to the control with the focus, as
    // typing would.
    if (key)
      win::frontend::key(GetFocus(), key);
    else
      win::frontend::click(GetDlgItem(box, click_id));
  };
}

// Keeps the order of the window tree, so comparing the result with a list checks the order of the
// buttons as well as their texts.
std::vector<std::string> button_texts(const Seen& s) {
  std::vector<std::string> out;
  for (auto& c : s.children)
    if (c.class_name == "BUTTON") out.push_back(c.text);
  return out;
}

TEST_F(WinMessageBox, ButtonsAndTheirAnswers) {
  struct Case {
    UINT type;
    std::vector<std::string> texts;
    int click;
  };
  const Case cases[] = {
      {MB_OK, {"OK"}, IDOK},
      {MB_OKCANCEL, {"OK", "Cancel"}, IDCANCEL},
      {MB_ABORTRETRYIGNORE, {"&Abort", "&Retry", "&Ignore"}, IDIGNORE},
      {MB_YESNOCANCEL, {"&Yes", "&No", "Cancel"}, IDNO},
      {MB_YESNO, {"&Yes", "&No"}, IDYES},
      {MB_RETRYCANCEL, {"&Retry", "Cancel"}, IDRETRY},
  };
  for (const Case& c : cases) {
    Seen seen;
    front.actions = {answer(&seen, c.click)};
    // The front end counts through its actions. After a new list is set, the count must go back to
    // the first one, or the new answer would not be given.
    front.next = 0;
    EXPECT_EQ(MessageBox(nullptr, "Text", "Title", c.type), c.click);
    EXPECT_EQ(button_texts(seen), c.texts);
    EXPECT_TRUE(seen.box.is_message_box);
    EXPECT_EQ(seen.box.class_name, "#32770");
  }
}

TEST_F(WinMessageBox, TextCaptionIconAndDefaultButton) {
  Seen seen;
  front.actions = {answer(&seen, 0, VK_RETURN)};
  // The buttons are Yes, No and Cancel, so MB_DEFBUTTON2 makes No the default, and Enter alone
  // must return IDNO.
  EXPECT_EQ(MessageBox(nullptr, "Line one\rLine two", nullptr, MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(seen.box.text, "Error") << "a null caption";
  EXPECT_EQ(seen.box.icon, MB_ICONQUESTION);
  bool text_found = false;
  for (auto& c : seen.children) {
    if (c.id == 0xFFFF) {
      text_found = true;
      EXPECT_EQ(c.text, "Line one\rLine two");
    }
    if (c.id == IDNO || c.id == IDYES) {
      // No must be marked as the default and Yes must not, so a box that marks both fails here.
      EXPECT_EQ(c.is_default, c.id == IDNO);
    }
  }
  EXPECT_TRUE(text_found);
  for (auto& c : seen.children)
    if (c.id == 0x0440) {
      ASSERT_EQ(c.picture.size(), 1u);
      EXPECT_EQ(c.picture[0].image, win::frontend::system_icon(MB_ICONQUESTION)) << "the front end can name it";
    }
  EXPECT_EQ(win::frontend::system_icon(0), nullptr);
}

// A path longer than a line is cut into lines: the box and its buttons stay
// on the screen, and the text has the lines it needs.
TEST_F(WinMessageBox, ALongPathKeepsTheBoxOnTheScreen) {
  // Each part adds 9 characters to the first 2, so the loop stops after twelve parts at 2 + 12 * 9
  // = 110. The path has no spaces, so it cannot be broken between words.
  std::string path = "C:";
  while (path.size() < 110) path += "\\DIRECTRY";
  const std::string text = path + " is not a removable media.\rAre you sure you want to proceed?";
  Seen seen;
  front.actions = {answer(&seen, IDNO)};
  EXPECT_EQ(MessageBox(nullptr, text.c_str(), "Warning", MB_YESNO | MB_ICONEXCLAMATION), IDNO);
  const RECT box = seen.box.rect;
  EXPECT_GE(box.left, 0);
  EXPECT_LE(box.right, GetSystemMetrics(SM_CXSCREEN));
  for (auto& c : seen.children) {
    EXPECT_LE(c.rect.right, box.right) << c.text;
    if (c.id == 0xFFFF) {
      // Four lines of 16 make 64, the least height that shows the whole text.
      EXPECT_GE(c.rect.bottom - c.rect.top, 4 * 16) << "the path's three lines and the question's";
    }
  }
}

TEST_F(WinMessageBox, EscapeAnswersCancelOrOkAndIsIgnoredOtherwise) {
  struct Case {
    UINT type;
    int answer;  // 0: Escape did nothing, the box was then answered with IDNO
  };
  static const Case cases[] = {{MB_OKCANCEL, IDCANCEL}, {MB_OK, IDOK}, {MB_YESNO, 0}, {MB_RETRYCANCEL, IDCANCEL}};
  for (const Case& c : cases) {
    Seen seen;
    // The first action presses Escape, and the two empty ones give the box time to act on it. A
    // box that is still open then gets No from the fourth. For MB_YESNO this is the expected way
    // out, so its 0 in the table stands for IDNO.
    front.actions = {answer(&seen, 0, VK_ESCAPE), [] {}, [] {}, answer(&seen, IDNO)};
    front.next = 0;
    int got = MessageBox(nullptr, "?", "t", c.type);
    EXPECT_EQ(got, c.answer ? c.answer : IDNO) << c.type;
  }
}

TEST_F(WinMessageBox, OwnerTaskAndSystemModality) {
  HWND main = make_logging_window("main", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND other = make_logging_window("other", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  bool main_enabled = true, other_enabled = true;
  Seen seen;
  // Reads the state while the box is up; after MessageBox returns, the windows are enabled again
  // and there would be nothing to see.
  auto look = [&] {
    main_enabled = IsWindowEnabled(main);
    other_enabled = IsWindowEnabled(other);
  };
  front.actions = {look, answer(&seen, IDOK)};
  MessageBox(main, "owned", "t", MB_OK);
  // An owned box disables its owner alone. With no owner and MB_TASKMODAL, the next case, both top
  // windows are disabled.
  EXPECT_FALSE(main_enabled);
  EXPECT_TRUE(other_enabled);
  EXPECT_FALSE(seen.box.system_modal);

  front.actions = {look, answer(&seen, IDOK)};
  front.next = 0;
  MessageBox(nullptr, "task", "t", MB_OK | MB_TASKMODAL);
  EXPECT_FALSE(main_enabled);
  EXPECT_FALSE(other_enabled);

  // Here other_enabled takes the result of a click on the other window instead of its enabled
  // state: a system-modal box is tested by the input it refuses.
  front.actions = {[&] { other_enabled = win::frontend::click(other); }, answer(&seen, IDOK)};
  front.next = 0;
  MessageBox(main, "system", "t", MB_OK | MB_SYSTEMMODAL);
  EXPECT_TRUE(seen.box.system_modal);
  EXPECT_FALSE(other_enabled) << "input outside a system-modal box is refused";
  EXPECT_TRUE(IsWindowEnabled(main));
  EXPECT_TRUE(IsWindowEnabled(other));
  EXPECT_EQ(GetActiveWindow(), main);
}

// Returning true for WM_INITDIALOG leaves the first focus to the dialog manager, and false for the
// rest leaves them to its default handling.
BOOL plain_dialog(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

TEST_F(WinMessageBox, TheFocusComesBackToTheControlThatHadIt) {
  HWND dlg = CreateDialog(instance, "TESTDLG", nullptr, plain_dialog);
  ShowWindow(dlg, SW_SHOW);
  // While the box is up the focus is inside it. Control 103 must have it again afterwards, not
  // merely some part of the dialog.
  SetFocus(GetDlgItem(dlg, 103));
  Seen seen;
  front.actions = {answer(&seen, IDOK)};
  MessageBox(dlg, "?", "t", MB_OK);
  EXPECT_EQ(GetActiveWindow(), dlg);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), 103);
}

TEST_F(WinMessageBox, BeepsReachTheFrontEnd) {
  MessageBeep(MB_ICONHAND);
  MessageBeep(0);
  EXPECT_EQ(front.beeps, (std::vector<unsigned>{MB_ICONHAND, 0}));
}

TEST_F(WinMessageBox, CriticalErrorsAskRetryOrCancel) {
  // begin_program installed the handler; answer Retry once, then Cancel.
  std::vector<std::string> captions;
  std::vector<bool> system_modal;
  // Makes an action that notes the box's caption and modality and then clicks the given button.
  // The id is captured by copy because it is gone once reply returns; the lists outlive the run
  // and are captured by reference.
  auto reply = [&](int id) {
    return [&, id] {
      HWND box = GetActiveWindow();
      auto info = win::frontend::window_info(box);
      captions.push_back(info.text);
      system_modal.push_back(info.system_modal);
      win::frontend::click(GetDlgItem(box, id));
    };
  };
  // One Retry and four Cancels. Two are enough for the call itself, and the rest answer the
  // further lookups that the layer may make.
  front.actions = {reply(IDRETRY), reply(IDCANCEL), reply(IDCANCEL), reply(IDCANCEL), reply(IDCANCEL)};
  int calls = 0;
  // A drive that is never ready reaches the installed handler through the DOS layer.
  struct NotReady : dos::detail::Drive {
    int* calls;
    explicit NotReady(int* c) : calls(c) {}
    dos::detail::DriveKind kind() const override { return dos::detail::DriveKind::removable; }
    // Counts the attempts, which is how the test sees that Retry really went back to the drive. It
    // fails each time with 21, the DOS error for a drive that is not ready.
    int check_ready() override {
      ++*calls;
      return 21;
    }
    // The other operations fail with the same code, so the result is 21 whichever of them the
    // layer reaches.
    int list(const dos::detail::Components&, std::vector<dos::detail::Entry>&) override { return 21; }
    int stat(const dos::detail::Components&, dos::detail::Entry&) override { return 21; }
    int open(const dos::detail::Components&, unsigned, std::unique_ptr<dos::detail::DriveFile>&) override { return 21; }
    int create(const dos::detail::Components&, std::uint8_t, std::unique_ptr<dos::detail::DriveFile>&) override {
      return 21;
    }
    int remove(const dos::detail::Components&) override { return 21; }
    int rename(const dos::detail::Components&, const dos::detail::Components&) override { return 21; }
    int make_directory(const dos::detail::Components&) override { return 21; }
    int remove_directory(const dos::detail::Components&) override { return 21; }
    int set_attributes(const dos::detail::Components&, std::uint8_t) override { return 21; }
    int set_stamp(const dos::detail::Components&, std::uint16_t, std::uint16_t) override { return 21; }
    int space(dos::detail::Space&) override { return 21; }
  };
  dos::detail::mount('A', std::make_shared<NotReady>(&calls));
  dos::detail::reset_state('A', "");
  // Mode 0 lets critical errors show their box; with SEM_FAILCRITICALERRORS set, the call would
  // fail without asking.
  SetErrorMode(0);
  unsigned attributes = 0;
  unsigned rc = dos::_dos_getfileattr("A:\\X.TXT", &attributes);
  EXPECT_EQ(rc, 21u);
  // Retry asks again; Cancel fails the call (the layer may ask once more for its own lookups).
  ASSERT_GE(captions.size(), 2u);
  // Five is the number of answers prepared above.
  ASSERT_LE(captions.size(), 5u);
  for (std::size_t i = 0; i < captions.size(); ++i) {
    EXPECT_EQ(captions[i], "Drive A:");
    EXPECT_TRUE(system_modal[i]);
  }
  EXPECT_GE(calls, 2) << "Retry tried the drive again";
  // The mounted drive keeps a pointer to the local counter, so it has to be taken away before the
  // test returns.
  dos::detail::unmount_all();
}

}  // namespace
}  // namespace wintest
