// The short and the full form of a dialog (resize_at_marker) in the host's
// SHORTFORM dialog: cut to the marker's corner with the controls outside
// disabled, moved by the user, and given back its template size.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/win/frontend.h"
#include "tests/dialogs/host_program.h"
#include "tests/support/test_machine.h"
#include "vrlite/dialogs/collapse.h"

namespace {

namespace fe = win::frontend;

// Looks among the dialog's direct children only, since ids may repeat in other windows. Returns
// null when no child has the id.
HWND control(HWND dialog, int id) {
  for (const fe::WindowInfo& w : fe::window_tree()) {
    if (w.parent == dialog && w.id == id) return w.hwnd;
  }
  return nullptr;
}

int width(const RECT& r) { return r.right - r.left; }
int height(const RECT& r) { return r.bottom - r.top; }

TEST(Collapse, ShortFormThenFullFormAfterAMove) {
  vrtest::TestMachine m(vrtest::no_diskette());
  ASSERT_TRUE(m.ok()) << m.error();
  ui::script::Options options;
  // Written by the "move" hook and read by "full". A right edge of 0 means the dialog has not been
  // moved yet.
  RECT moved_to{};
  // A hook that returns false is called again later, so each one first tests whether the change
  // has happened and checks the details only then. This one measures from the dialog's own corner,
  // so it holds both before and after the move.
  options.hooks["short"] = [](ui::script::HookContext& c) {
    fe::WindowInfo dialog = fe::window_info(c.target);
    fe::WindowInfo marker = fe::window_info(control(c.target, dlgtest::kMarker));
    if (width(dialog.rect) != marker.rect.right - dialog.rect.left) return false;  // not taken yet
    EXPECT_EQ(height(dialog.rect), marker.rect.bottom - dialog.rect.top);
    char kept[24];
    // The marker's text keeps the full size for the way back, as two five-digit numbers: 400 by
    // 300 would read "00400 00300". It must be the template size on the second collapse too.
    std::snprintf(kept, sizeof kept, "%05d %05d", width(dlgtest::shortFormTemplate),
                  height(dlgtest::shortFormTemplate));
    EXPECT_EQ(marker.text, kept);
    EXPECT_FALSE(marker.visible);
    // The low style bits of a static control select its kind, and 0 is SS_LEFT, plain text.
    EXPECT_EQ(marker.style & 0x0F, 0u) << "no longer a filled rectangle";
    for (int id : {21, dlgtest::kMore}) EXPECT_TRUE(fe::window_info(control(c.target, id)).enabled) << id;
    // Controls beyond the cut must be disabled as well as out of sight, or the Tab key could still
    // reach them.
    for (int id : {22, 23, 24, dlgtest::kMarker}) EXPECT_FALSE(fe::window_info(control(c.target, id)).enabled) << id;
    return true;
  };
  options.hooks["move"] = [&](ui::script::HookContext& c) {
    fe::WindowInfo dialog = fe::window_info(c.target);
    if (moved_to.right == 0) {
      // Both edges shift by the same amount, so the size is unchanged. Different steps across and
      // down would reveal swapped axes.
      moved_to = RECT{dialog.rect.left + 37, dialog.rect.top + 23, dialog.rect.right + 37, dialog.rect.bottom + 23};
      fe::move_window(c.target, moved_to);
      // The next call finds moved_to set and checks where the dialog ended up.
      return false;
    }
    return dialog.rect.left == moved_to.left && dialog.rect.top == moved_to.top;
  };
  // The size must come from the template and the position from the move, so restoring a whole
  // saved rectangle would fail here.
  options.hooks["full"] = [&](ui::script::HookContext& c) {
    fe::WindowInfo dialog = fe::window_info(c.target);
    if (width(dialog.rect) != width(dlgtest::shortFormTemplate)) return false;  // not taken yet
    EXPECT_EQ(height(dialog.rect), height(dlgtest::shortFormTemplate));
    EXPECT_EQ(dialog.rect.left, moved_to.left) << "the position stays where the user put it";
    EXPECT_EQ(dialog.rect.top, moved_to.top);
    for (int id : {21, 22, 23, 24, dlgtest::kMarker}) {
      EXPECT_TRUE(fe::window_info(control(c.target, id)).enabled) << id;
    }
    return true;
  };
  // The first "call short" comes before any click on More, so the dialog has to open in its short
  // form. More then expands it and collapses it again, which checks that the cycle can be
  // repeated.
  vrtest::RunResult r = vrtest::run_program(dlgtest::host_program(),
                                            "window \"Dialog Test\"\n"
                                            "click 15\n"
                                            "window \"Short Form\"\n"
                                            "call short\n"
                                            "call move\n"
                                            "click \"More\"\n"
                                            "call full\n"
                                            "click \"More\"\n"
                                            "call short\n"
                                            "key escape\n"
                                            "window \"Dialog Test\"\n"
                                            "click \"Close\"\n"
                                            "end 0\n",
                                            options);
  EXPECT_EQ(r.exit_code, 0) << r.log;
}

// Unlike the host's dialog, this one does not collapse itself when it opens, so no size has been
// stored in the marker.
BOOL CALLBACK plain_dialog(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

TEST(Collapse, ExpandingWithoutCollapsingKeepsTheSize) {
  HINSTANCE instance = fe::begin_program(dlgtest::host_resources(), 640, 480, 1u << 20);
  HWND dialog = CreateDialog(instance, "SHORTFORM", nullptr, plain_dialog);
  ASSERT_NE(dialog, nullptr);
  RECT before, after;
  GetWindowRect(dialog, &before);
  // 0 asks for the full form. With no earlier collapse to undo, the rectangle must stay exactly as
  // it was.
  resize_at_marker(0, dialog, GetDlgItem(dialog, dlgtest::kMarker));
  GetWindowRect(dialog, &after);
  EXPECT_TRUE(EqualRect(&before, &after));
  // The window goes first, while the program that owns it is still running.
  DestroyWindow(dialog);
  fe::end_program();
}

}  // namespace
