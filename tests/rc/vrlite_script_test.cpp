// vrlite's own resource script: the menu, the About box and the pictures the
// main window loads by name.
#include <gtest/gtest.h>

#include "platform/win/styles.h"
#include "tools/vrrc/parser.h"

namespace {

// Compiles the real vrlite.rc on the first call and hands the same constant Script to both tests,
// which compare it with the ids, names and picture sizes written out here. Because the script is a
// function-local static, references and pointers into it stay valid from one call to the next. A
// change to the resource script's menus, pictures or checked strings has to be repeated in these
// tables.
const vrrc::Script& vrlite() {
  static const vrrc::Script s = vrrc::compile_file(VR_SOURCE_DIR "/vrlite/resources/vrlite.rc");
  return s;
}

TEST(RcVrlite, MenuBarAndItems) {
  ASSERT_EQ(vrlite().menus.size(), 1u);
  const vrrc::Menu& m = vrlite().menus[0];
  EXPECT_EQ(m.name.text, "VORLANEMENU");
  ASSERT_EQ(m.items.size(), 2u);
  struct Item {
    const char* text;  // null: separator
    std::uint16_t id;
  };
  // Outer index is the popup, inner index the item's place in it, separators included.
  const std::vector<std::vector<Item>> want = {
      {{"&Backup...", 172}, {"&Restore...", 140}, {"&Purge...", 170}, {"&Move...", 176}, {nullptr, 0},
       {"E&xit...", 125}},
      {{"&About Vorlane", 120}, {"&Help On Vorlane...", 110}, {"&Other Products...", 111}, {nullptr, 0},
       {"Help &On Help...", 135}},
  };
  EXPECT_EQ(m.items[0].text, "&Utilities");
  EXPECT_EQ(m.items[0].flags, MF_POPUP);
  EXPECT_EQ(m.items[1].text, "&Help  ");
  EXPECT_EQ(m.items[1].flags, MF_POPUP | MF_HELP);  // at the right end of the bar
  for (std::size_t p = 0; p < 2; ++p) {
    // Must come before the inner loop, which runs to the expected size and would otherwise index
    // past a shorter popup.
    ASSERT_EQ(m.items[p].items.size(), want[p].size());
    for (std::size_t i = 0; i < want[p].size(); ++i) {
      const vrrc::MenuItem& it = m.items[p].items[i];
      SCOPED_TRACE(it.text);
      EXPECT_EQ(it.separator, want[p][i].text == nullptr);
      // A separator's row has a null text, which must not be compared with a string.
      if (want[p][i].text) {
        EXPECT_EQ(it.text, want[p][i].text);
      }
      EXPECT_EQ(it.id, want[p][i].id);
    }
  }
}

TEST(RcVrlite, AboutBoxAndPictures) {
  // Points into the shared script; stays null if no dialog has the name, which the assertion
  // catches before the pointer is used.
  const vrrc::Dialog* about = nullptr;
  for (const vrrc::Dialog& d : vrlite().dialogs)
    if (d.name.text == "ABOUTBOX") about = &d;
  ASSERT_NE(about, nullptr);
  bool ok_button = false, icon = false;
  for (const vrrc::Control& c : about->controls) {
    if (c.id == 20 && c.class_name == "BUTTON") ok_button = true;
    // The low four bits hold the kind of static control, so the mask drops WS_CHILD, WS_VISIBLE
    // and the like: 0x50000003 & 0xF is 3, SS_ICON. The control's text is the name of the icon,
    // matched by the first icon below.
    if ((c.style & 0xF) == SS_ICON && c.class_name == "STATIC" && c.text == "ICON1") icon = true;
  }
  EXPECT_TRUE(ok_button);
  EXPECT_TRUE(icon);

  std::vector<std::string> bitmaps;
  for (const vrrc::Image& b : vrlite().bitmaps) {
    bitmaps.push_back(b.name.text);
    EXPECT_EQ(b.width, 64) << b.name.text;
    EXPECT_EQ(b.height, 64) << b.name.text;
  }
  // Comparing whole vectors checks number, names and order at once.
  EXPECT_EQ(bitmaps, (std::vector<std::string>{"BK_OK", "BKD_OK", "RES_OK", "RESD_OK", "MOVE_OK", "MOVED_OK",
                                                "PURGE_OK", "PURGED_OK", "EXIT_OK", "EXITD_OK", "HELP_OK",
                                                "HELPD_OK"}));
  ASSERT_EQ(vrlite().icons.size(), 2u);
  for (const vrrc::Image& i : vrlite().icons) {
    EXPECT_EQ(i.width, 32);
    EXPECT_EQ(i.height, 32);
  }
  EXPECT_EQ(vrlite().icons[0].name.text, "ICON1");
  EXPECT_EQ(vrlite().icons[1].name.text, "ICON2");
  // The panel's strings, with the blank that ends string 10.
  EXPECT_EQ(vrlite().strings.at(10), "\rLAST BACKUP : ");
  EXPECT_EQ(vrlite().strings.at(97), "File Error ");
}

}  // namespace
