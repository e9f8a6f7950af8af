// The progress dialog's gauge: range, position and the percentage it paints
// on both sides of its split point, and the status text that repaints when set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install/install.h"
#include "platform/win/frontend.h"

namespace {

namespace fe = win::frontend;

class Gauge : public ::testing::Test {
 protected:
  void SetUp() override {
    HINSTANCE instance = fe::begin_program(nullptr, 640, 480, 4u << 20);
    fMono = FALSE;
    ASSERT_TRUE(register_gauge_classes(instance));
    parent_ = CreateWindow("STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 100, nullptr, nullptr, instance, nullptr);
    gauge_ = CreateWindow("PRO", "", WS_CHILD | WS_VISIBLE, 0, 0, 202, 20, parent_, nullptr, instance, nullptr);
    ASSERT_NE(gauge_, nullptr);
  }
  void TearDown() override { fe::end_program(); }
  // The percentage texts and the fill rectangles the gauge painted last.
  void painted(std::vector<std::string>& texts, std::vector<fe::DrawOp>& texts_ops) {
    texts.clear();
    texts_ops.clear();
    for (const fe::DrawOp& op : fe::window_info(gauge_).picture) {
      if (op.kind == fe::DrawOp::Kind::text) {
        texts.push_back(op.text);
        texts_ops.push_back(op);
      }
    }
  }
  HWND parent_ = nullptr, gauge_ = nullptr;
};

TEST_F(Gauge, PercentageOnBothSidesOfTheSplit) {
  struct Case {
    int range, position;
    const char* text;
    int split;  // x of the split: inner width (200) * position / range + 1, from the inner left (1)
  };
  static const Case cases[] = {
      {100, 0, "  0%", 2},  {100, 50, " 50%", 102}, {4, 1, " 25%", 52},
      {0, 0, "  0%", 2},    // a range of 0 counts as 1
      {10, 25, "100%", 201},  // the position is limited to the range
  };
  for (const Case& c : cases) {
    SendMessage(gauge_, PRO_SETRANGE, static_cast<WPARAM>(c.range), 0);
    SendMessage(gauge_, PRO_SETPOS, static_cast<WPARAM>(c.position), 0);
    std::vector<std::string> texts;
    std::vector<fe::DrawOp> ops;
    painted(texts, ops);
    ASSERT_EQ(texts.size(), 2u) << c.text;
    EXPECT_EQ(texts[0], c.text);
    EXPECT_EQ(texts[1], c.text);
    // Left of the split: white on blue; right of it: blue on white, both clipped.
    EXPECT_EQ(ops[0].back_color, RGB(0, 0, 255));
    EXPECT_EQ(ops[0].text_color, RGB(255, 255, 255));
    EXPECT_EQ(ops[1].back_color, RGB(255, 255, 255));
    EXPECT_EQ(ops[1].text_color, RGB(0, 0, 255));
    EXPECT_EQ(ops[0].clip.right, c.split) << c.text;
    EXPECT_EQ(ops[1].clip.left, c.split) << c.text;
  }
  SendMessage(gauge_, PRO_SETRANGE, 10, 0);
  SendMessage(gauge_, PRO_SETPOS, 2, 0);
  SendMessage(gauge_, PRO_DELTAPOS, 3, 0);
  std::vector<std::string> texts;
  std::vector<fe::DrawOp> ops;
  painted(texts, ops);
  EXPECT_EQ(texts.at(0), " 50%");
}

TEST_F(Gauge, StatusTextRepaintsWhenSet) {
  HWND status = CreateWindow("stext", "", WS_CHILD | WS_VISIBLE, 0, 30, 200, 16, parent_, nullptr, nullptr, nullptr);
  ASSERT_NE(status, nullptr);
  SetWindowText(status, "Copying Read me");
  std::vector<std::string> texts;
  for (const fe::DrawOp& op : fe::window_info(status).picture)
    if (op.kind == fe::DrawOp::Kind::text) texts.push_back(op.text);
  EXPECT_EQ(texts, std::vector<std::string>{"Copying Read me"});
}

}  // namespace
