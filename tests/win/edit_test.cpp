// Edit fields: typing with the case styles, the limit, the width of a field
// without auto-scroll, the scroll position, selection messages, passwords and
// the notifications.
#include "tests/win/support.h"

namespace wintest {
namespace {

class WinEdit : public ControlTest {
 protected:
  // A field of `chars` characters' width (plus its border).
  HWND make(DWORD style, int chars = 20) {
    // A character is 8 pixels wide and the border takes one pixel on either side: 5 characters
    // make 5 * 8 + 2 = 42. For a child window the menu argument carries the control id, here 50.
    HWND e = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | style, 5, 5, chars * 8 + 2, 20, parent,
                          reinterpret_cast<HMENU>(50), instance, nullptr);
    pump();
    // Drops the notifications sent while the field was being made, so that a test sees those of
    // its own steps.
    codes.clear();
    return e;
  }
  std::string text(HWND e) {
    char buffer[256];
    GetWindowText(e, buffer, sizeof buffer);
    return buffer;
  }
  void type(HWND e, const std::string& s) {
    win::frontend::type_text(e, s);
    pump();
  }
};

TEST_F(WinEdit, TypingFollowsTheCaseStyles) {
  struct Case {
    DWORD style;
    const char* typed;
    const char* text;
  };
  // In the backspace case "abc" shrinks to "a" before the x arrives. The read-only field swallows
  // its input and stays empty.
  static const Case cases[] = {
      {ES_AUTOHSCROLL, "a:\\Data", "a:\\Data"},
      {ES_AUTOHSCROLL | ES_UPPERCASE, "a:\\Data", "A:\\DATA"},
      {ES_AUTOHSCROLL | ES_LOWERCASE, "A:\\Data", "a:\\data"},
      {ES_AUTOHSCROLL, "abc\b\bx", "ax"},
      {ES_AUTOHSCROLL | ES_READONLY, "abc", ""},
  };
  for (const Case& c : cases) {
    HWND e = make(c.style);
    type(e, c.typed);
    EXPECT_EQ(text(e), c.text) << c.typed;
    DestroyWindow(e);
  }
}

TEST_F(WinEdit, EveryTypedChangeSendsUpdateThenChange) {
  HWND e = make(ES_AUTOHSCROLL);
  type(e, "ab");
  EXPECT_EQ(codes, (std::vector<WORD>{EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE}));
  codes.clear();
  SetWindowText(e, "xyz");
  EXPECT_EQ(codes, (std::vector<WORD>{EN_UPDATE, EN_CHANGE}));
  // Text set by the program notifies the parent like typing does, but leaves the field unmodified;
  // the typed q then sets the flag.
  EXPECT_FALSE(SendMessage(e, EM_GETMODIFY, 0, 0));
  type(e, "q");
  EXPECT_TRUE(SendMessage(e, EM_GETMODIFY, 0, 0));
}

TEST_F(WinEdit, TheLimitAndTheWidthRefuseWhatDoesNotFit) {
  HWND limited = make(ES_AUTOHSCROLL);
  // With a limit of 3 the d is refused, which sends EN_MAXTEXT and beeps once.
  SendMessage(limited, EM_LIMITTEXT, 3, 0);
  type(limited, "abcd");
  EXPECT_EQ(text(limited), "abc");
  EXPECT_EQ(codes.back(), EN_MAXTEXT);
  EXPECT_EQ(front.beeps.size(), 1u);

  HWND narrow = make(0, 5);  // no auto-scroll: five characters fit
  type(narrow, "123456");
  EXPECT_EQ(text(narrow), "12345");

  HWND scrolling = make(ES_AUTOHSCROLL, 5);
  type(scrolling, "123456789");
  EXPECT_EQ(text(scrolling), "123456789");
  auto info = win::frontend::window_info(scrolling);
  EXPECT_EQ(info.caret, 9);
  // Nine characters in a field five wide: with the caret at 9, the first 9 - 5 = 4 are scrolled
  // out.
  EXPECT_EQ(info.scroll, 4) << "the caret stays in view";
  win::frontend::key(scrolling, VK_HOME);
  pump();
  EXPECT_EQ(win::frontend::window_info(scrolling).scroll, 0);
}

TEST_F(WinEdit, SelectionMessagesAndReplacingTheText) {
  HWND e = make(ES_AUTOHSCROLL | ES_UPPERCASE);
  SetWindowText(e, "HELLO WORLD");
  // An end of -1 stands for the end of the text, here 11. EM_GETSEL reports the range both through
  // the two pointers and packed in its result.
  SendMessage(e, EM_SETSEL, 6, -1);
  DWORD start = 0, end = 0;
  LRESULT packed = SendMessage(e, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 6u);
  EXPECT_EQ(end, 11u);
  EXPECT_EQ(packed, MAKELONG(6, 11));
  // The replacement obeys ES_UPPERCASE, as typing over the selection does below.
  SendMessage(e, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("there"));
  EXPECT_EQ(text(e), "HELLO THERE");
  SendMessage(e, EM_SETSEL, 0, 5);
  type(e, "j");
  EXPECT_EQ(text(e), "J THERE");

  // Replaces the whole text whatever is selected, under the same case style, and leaves the focus
  // in the field.
  ASSERT_TRUE(win::frontend::replace_text(e, "c:\\new"));
  pump();
  EXPECT_EQ(text(e), "C:\\NEW");
  EXPECT_EQ(GetFocus(), e);
  win::frontend::replace_text(e, "");
  pump();
  EXPECT_EQ(text(e), "");
}

TEST_F(WinEdit, PasswordsShowTheirMaskToTheFrontEnd) {
  HWND e = make(ES_AUTOHSCROLL | ES_PASSWORD);
  type(e, "secret");
  EXPECT_EQ(text(e), "secret");
  // The program reads the real text, while the front end is given one asterisk for each of the six
  // characters.
  EXPECT_EQ(win::frontend::window_info(e).text, "******");
}

}  // namespace
}  // namespace wintest
