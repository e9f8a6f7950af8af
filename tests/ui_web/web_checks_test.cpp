// The web front end's pure parts: who may talk to the server, the pictures'
// PNG encoding, text conversion, request parsing and the state slot.
#include <gtest/gtest.h>
#include <zlib.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "platform/ui/web/actions.h"
#include "platform/ui/web/png.h"
#include "platform/ui/web/request_check.h"
#include "platform/ui/web/secret.h"
#include "platform/ui/web/snapshot.h"
#include "platform/ui/web/state_slot.h"
#include "platform/ui/web/text_encoding.h"
#include "tests/ui_web/completed_state.h"

namespace ui::web {
namespace {

// Calls the web front end's functions directly with hand-made values and compares the results,
// with no server running. The request tests start from one acceptable request and spoil one thing
// at a time; the parsing tests feed JSON to parse_input and parse_tray. The state tests publish to
// a StateSlot and check the changes between two versions, and the snapshot tests build window
// lists and look at the JSON made from them. Each test makes its own data, so they can run in any
// order.
const std::string kSecret = "0123456789abcdef0123456789abcdef";

// A request that passes on port 8080, from which the cases start. It names no origin, so a request
// without one is accepted as long as the rest holds.
RequestFacts good() {
  RequestFacts f;
  f.peer = "127.0.0.1";
  f.hosts = {"127.0.0.1:8080"};
  f.header_key = kSecret;
  return f;
}

TEST(WebRequestCheck, RefusesEachMissingCondition) {
  struct Case {
    const char* name;
    void (*change)(RequestFacts&);
    Refusal expected;
  };
  // Both names of the local machine pass, in capitals too, but only with the server's own port.
  // Two Host lines are refused as duplicates even when both are right, so that no choice between
  // them is needed. The origin is checked even where no secret is asked for. The wrong secret
  // differs in its last digit only and the prefix is one character short, so a partial comparison
  // would show.
  const Case cases[] = {
      {"good", [](RequestFacts&) {}, Refusal::none},
      {"localhost host", [](RequestFacts& f) { f.hosts = {"localhost:8080"}; }, Refusal::none},
      {"host in capitals", [](RequestFacts& f) { f.hosts = {"LOCALHOST:8080"}; }, Refusal::none},
      {"own origin", [](RequestFacts& f) { f.origins = {"http://127.0.0.1:8080"}; }, Refusal::none},
      {"own origin by name", [](RequestFacts& f) { f.origins = {"http://localhost:8080"}; }, Refusal::none},
      {"the page's files need no secret", [](RequestFacts& f) { f.header_key.clear(); f.needs_secret = false; },
       Refusal::none},
      {"other peer", [](RequestFacts& f) { f.peer = "10.0.0.2"; }, Refusal::peer},
      {"missing host", [](RequestFacts& f) { f.hosts.clear(); }, Refusal::host},
      {"empty host", [](RequestFacts& f) { f.hosts = {""}; }, Refusal::host},
      {"rebound host", [](RequestFacts& f) { f.hosts = {"evil.example:8080"}; }, Refusal::host},
      {"other port", [](RequestFacts& f) { f.hosts = {"127.0.0.1:8081"}; }, Refusal::host},
      {"host without a port", [](RequestFacts& f) { f.hosts = {"localhost"}; }, Refusal::host},
      {"two hosts", [](RequestFacts& f) { f.hosts = {"127.0.0.1:8080", "evil.example"}; }, Refusal::duplicate},
      {"two hosts, both ours", [](RequestFacts& f) { f.hosts = {"127.0.0.1:8080", "127.0.0.1:8080"}; },
       Refusal::duplicate},
      {"two origins", [](RequestFacts& f) { f.origins = {"http://127.0.0.1:8080", "http://evil.example"}; },
       Refusal::duplicate},
      {"foreign origin", [](RequestFacts& f) { f.origins = {"http://evil.example"}; }, Refusal::origin},
      {"null origin", [](RequestFacts& f) { f.origins = {"null"}; }, Refusal::origin},
      {"origin of another port", [](RequestFacts& f) { f.origins = {"http://127.0.0.1:8081"}; }, Refusal::origin},
      {"localhost origin of another port", [](RequestFacts& f) { f.origins = {"http://localhost:8081"}; },
       Refusal::origin},
      {"localhost origin without a port", [](RequestFacts& f) { f.origins = {"http://localhost"}; }, Refusal::origin},
      {"origin over https", [](RequestFacts& f) { f.origins = {"https://127.0.0.1:8080"}; }, Refusal::origin},
      {"foreign origin even for the page", [](RequestFacts& f) { f.needs_secret = false; f.origins = {"http://x.example"}; },
       Refusal::origin},
      {"no secret", [](RequestFacts& f) { f.header_key.clear(); }, Refusal::secret},
      {"wrong secret", [](RequestFacts& f) { f.header_key = "0123456789abcdef0123456789abcdee"; }, Refusal::secret},
      {"prefix of secret", [](RequestFacts& f) { f.header_key = kSecret.substr(0, 31); }, Refusal::secret},
  };
  for (const Case& c : cases) {
    // Each case changes a fresh copy, so one case's change does not reach the next.
    RequestFacts f = good();
    c.change(f);
    EXPECT_EQ(check_request(f, 8080, kSecret), c.expected) << c.name;
  }
}

TEST(WebRequestCheck, EmptySecretNeverMatches) {
  RequestFacts f = good();
  f.header_key.clear();
  // Key and secret are equal here, both empty, yet the request must be refused; a plain comparison
  // would let it in.
  EXPECT_EQ(check_request(f, 8080, ""), Refusal::secret);
}

TEST(WebSecret, IsRandomHex) {
  std::string a = make_secret(), b = make_secret();
  // 32 hexadecimal digits hold 128 bits. The comparison of two results below catches a generator
  // that returns a fixed value.
  ASSERT_EQ(a.size(), 32u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, b);
}

TEST(WebPng, KnownChecksums) {
  const std::string check = "123456789";
  // The published check value of CRC-32 for these nine digits. The two-argument call is the front
  // end's own crc32; the function of that name in zlib takes three.
  EXPECT_EQ(crc32(reinterpret_cast<const unsigned char*>(check.data()), check.size()), 0xCBF43926u);
  const std::string wiki = "Wikipedia";
  EXPECT_EQ(adler32(reinterpret_cast<const unsigned char*>(wiki.data()), wiki.size()), 0x11E60398u);
}

// Reads the chunks back, checks their CRCs and inflates IDAT with zlib.
TEST(WebPng, DecodesToTheSamePixels) {
  // 200 × 100 pixels: more than one stored block.
  const int w = 200, h = 100;
  // The raw data is 100 rows of 1 + 200 × 4 bytes, 80100 in all, while a stored deflate block
  // holds at most 65535.
  std::vector<std::uint32_t> pixels(w * h);
  // The multiplication spreads the colours, and the shift leaves 24 bits for them, so the alpha
  // byte is 0x80 throughout. Half transparent pixels show an encoder that drops alpha or
  // multiplies it into the colours.
  for (int i = 0; i < w * h; ++i) pixels[i] = 0x80000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
  std::string png = encode_png(w, h, pixels.data());
  // The signature is compared with its length given, as eight bytes rather than as text.
  ASSERT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  std::string idat;
  std::size_t pos = 8;
  auto be32 = [&](std::size_t at) {
    // The cast to uint8_t comes first because char may be signed: a byte such as 0x89 would
    // otherwise spread ones over the higher bytes.
    return (std::uint32_t(std::uint8_t(png[at])) << 24) | (std::uint32_t(std::uint8_t(png[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(png[at + 2])) << 8) | std::uint32_t(std::uint8_t(png[at + 3]));
  };
  std::vector<std::string> types;
  // A chunk has 12 bytes besides its data: length, type and CRC, four each. An empty chunk such as
  // IEND is exactly that long, hence the <=.
  while (pos + 12 <= png.size()) {
    std::uint32_t length = be32(pos);
    std::string type = png.substr(pos + 4, 4);
    types.push_back(type);
    // The CRC covers the type and the data but not the length field, so it starts at pos + 4 and
    // runs over length + 4 bytes.
    auto crc = crc32(reinterpret_cast<const unsigned char*>(png.data() + pos + 4), length + 4);
    EXPECT_EQ(crc, be32(pos + 8 + length)) << type;
    if (type == "IHDR") {
      EXPECT_EQ(be32(pos + 8), static_cast<std::uint32_t>(w));
      EXPECT_EQ(be32(pos + 12), static_cast<std::uint32_t>(h));
    }
    // The data of all IDAT chunks together forms one zlib stream, so it is joined before being
    // inflated.
    if (type == "IDAT") idat += png.substr(pos + 8, length);
    pos += 12 + length;
  }
  EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  // Each row is one filter byte and four bytes a pixel, 801 bytes for a width of 200.
  std::vector<unsigned char> raw(static_cast<std::size_t>(h) * (w * 4 + 1));
  uLongf raw_size = raw.size();
  // uncompress also checks the Adler-32 at the end of the stream, so a wrong checksum fails here.
  ASSERT_EQ(uncompress(raw.data(), &raw_size, reinterpret_cast<const Bytef*>(idat.data()), idat.size()), Z_OK);
  ASSERT_EQ(raw_size, raw.size());
  for (int y = 0; y < h; ++y) {
    const unsigned char* row = raw.data() + static_cast<std::size_t>(y) * (w * 4 + 1);
    // Filter 0 means the row is stored as it is, which is why the bytes can be compared with the
    // pixels directly.
    ASSERT_EQ(row[0], 0);
    for (int x = 0; x < w; ++x) {
      std::uint32_t p = pixels[y * w + x];
      const unsigned char* px = row + 1 + x * 4;
      // The source pixel is 0xAARRGGBB in one number, while PNG stores the bytes in the order red,
      // green, blue, alpha.
      ASSERT_EQ(px[0], (p >> 16) & 0xFF);
      ASSERT_EQ(px[1], (p >> 8) & 0xFF);
      ASSERT_EQ(px[2], p & 0xFF);
      ASSERT_EQ(px[3], p >> 24);
    }
  }
}

// to_utf8 has to tell two kinds of input apart: text that is valid UTF-8 passes unchanged, and
// other text is converted from the 8-bit code page.
TEST(WebText, AnsiAndUtf8) {
  EXPECT_EQ(to_utf8("plain"), "plain");
  EXPECT_EQ(to_utf8("V o r l a n e\xAE"), "V o r l a n e\xC2\xAE");  // 8-bit text
  EXPECT_EQ(to_utf8("\xC2\xAE"), "\xC2\xAE");                          // already UTF-8
  EXPECT_EQ(to_utf8("\x80"), "\xE2\x82\xAC");                          // the euro sign of the code page
  EXPECT_EQ(to_utf8("\xC2"), "\xC3\x82");                              // a cut sequence is 8-bit text
  // é becomes E9 and the euro sign 80; the last character, four bytes long in UTF-8, has no place
  // in the code page and is left out.
  EXPECT_EQ(from_utf8("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), "a\xE9\x80");
  EXPECT_EQ(from_utf8("\xE2\x82"), "");  // cut sequences are dropped
}

TEST(WebActions, MalformedInputIsRefused) {
  // The texts are valid JSON, so the refusal must come from parse_input. They cover missing
  // fields, wrong types and values out of range: a window of 0, below 0 or far too large, a
  // coordinate of 1e9, a rectangle whose right side (5) lies left of its left side (10), and a
  // menu id of 70000, above the 65535 that 16 bits hold. A system command given as a number is
  // refused, since commands go by name.
  const char* bad[] = {
      R"([])",
      R"({})",
      R"({"action":"fly","hwnd":1})",
      R"({"action":"click"})",
      R"({"action":"click","hwnd":0})",
      R"({"action":"click","hwnd":"1"})",
      R"({"action":"click","hwnd":-5})",
      R"({"action":"click","hwnd":18446744073709551615})",
      R"({"action":"mouse","hwnd":1,"message":16,"x":1,"y":1})",
      R"({"action":"mouse","hwnd":1,"message":513,"x":1})",
      R"({"action":"mouse","hwnd":1,"message":513,"x":1e9,"y":1})",
      R"({"action":"key","vk":0})",
      R"({"action":"key","vk":13,"alt":"yes"})",
      R"({"action":"type","text":5})",
      R"({"action":"select","hwnd":1,"indexes":[1,-1]})",
      R"({"action":"select","hwnd":1,"indexes":"1"})",
      R"({"action":"move","hwnd":1,"rect":[0,0,10]})",
      R"({"action":"move","hwnd":1,"rect":[10,10,5,20]})",
      R"({"action":"size","hwnd":1,"rect":[0,0,10,10]})",
      R"({"action":"size","hwnd":1,"edge":9,"rect":[0,0,10,10]})",
      R"({"action":"size","hwnd":1,"edge":1,"rect":[0,0,10]})",
      R"({"action":"syscommand","hwnd":1})",
      R"({"action":"syscommand","hwnd":1,"command":"size"})",
      R"({"action":"syscommand","hwnd":1,"command":61472})",
      R"({"action":"menu","hwnd":1,"id":70000})",
  };
  for (const char* text : bad) {
    InputAction action;
    std::string error;
    EXPECT_FALSE(parse_input(nlohmann::json::parse(text), action, error)) << text;
    // A refusal must also say why, so the error text may not stay empty.
    EXPECT_FALSE(error.empty()) << text;
  }
  // The length is the only thing wrong with this request: the same action with a short text is
  // accepted in the next test.
  std::string long_text(5000, 'x');
  InputAction action;
  std::string error;
  EXPECT_FALSE(parse_input({{"action", "type"}, {"text", long_text}}, action, error));
}

// One InputAction serves all the requests here, so the test also shows that parse_input clears
// what an earlier request left.
TEST(WebActions, WellFormedInputIsParsed) {
  InputAction a;
  std::string error;
  ASSERT_TRUE(parse_input(nlohmann::json::parse(R"({"action":"mouse","hwnd":42,"message":513,"x":-3,"y":7,"keys":1})"),
                          a, error))
      << error;
  EXPECT_EQ(a.kind, InputAction::Kind::mouse);
  EXPECT_EQ(a.hwnd, 42u);
  // 513 in decimal, as the page sends it, is 0x201.
  EXPECT_EQ(a.message, 0x201u);
  // A negative coordinate is accepted, unlike a negative window handle.
  EXPECT_EQ(a.x, -3);
  ASSERT_TRUE(parse_input(nlohmann::json::parse(R"({"action":"type","text":"\u00e9t\u00e9"})"), a, error));
  // The request names no window, and the 42 of the mouse request before it must not remain.
  EXPECT_EQ(a.hwnd, 0u);  // the focused window
  // The JSON parser gives é as two UTF-8 bytes; the action holds it as the single byte E9 that
  // 8-bit windows expect.
  EXPECT_EQ(a.text, "\xE9t\xE9");
  ASSERT_TRUE(parse_input(nlohmann::json::parse(R"({"action":"move","hwnd":9,"rect":[1,2,300,400]})"), a, error));
  // The four numbers are left, top, right and bottom, not a width and a height: 300 is the right
  // edge.
  EXPECT_EQ(a.rect.right, 300);
  ASSERT_TRUE(parse_input(nlohmann::json::parse(R"({"action":"size","hwnd":9,"edge":4,"rect":[1,2,300,400]})"), a,
                          error));
  EXPECT_EQ(a.edge, 4u);
  EXPECT_EQ(a.rect.top, 2);
  ASSERT_TRUE(parse_input(nlohmann::json::parse(R"({"action":"syscommand","hwnd":9,"command":"restore"})"), a, error));
  // The name is translated into the number of the Windows restore command.
  EXPECT_EQ(a.command, 0xF120u);
}

TEST(WebActions, TrayRequests) {
  // A drive must be a single letter, so "AB" and "1" fail. For insert and protect the drive alone
  // is not enough, and "100K" is not an accepted diskette size.
  const char* bad[] = {
      R"({"action":"eject"})",
      R"({"action":"eject","drive":"AB"})",
      R"({"action":"eject","drive":"1"})",
      R"({"action":"insert","drive":"A"})",
      R"({"action":"protect","drive":"A"})",
      R"({"action":"blank","drive":"A","format":"100K"})",
      R"({"action":"format","drive":"A"})",
  };
  for (const char* text : bad) {
    TrayAction action;
    std::string error;
    EXPECT_FALSE(parse_tray(nlohmann::json::parse(text), action, error)) << text;
  }
  TrayAction action;
  std::string error;
  ASSERT_TRUE(parse_tray(nlohmann::json::parse(R"({"action":"blank","drive":"a","format":"720K"})"), action, error));
  // The drive letter was sent in lower case and comes out as a capital.
  EXPECT_EQ(action.drive, 'A');
  EXPECT_EQ(action.format, "720K");
}

TEST(WebStateSlot, TheListenerHearsEveryVersionAndTheEnd) {
  StateSlot slot;
  // Before the first publish there is no state, which shows as a null pointer rather than as an
  // empty text.
  EXPECT_EQ(slot.latest().json, nullptr);
  std::vector<std::uint64_t> heard;
  // The listener calls latest() from inside the notification, so the slot must not hold a lock at
  // that point that latest() needs too.
  slot.set_listener([&] { heard.push_back(slot.latest().version); });
  slot.publish("{\"n\":1}");
  slot.publish("{\"n\":2}");
  EXPECT_EQ(*slot.latest().json, "{\"n\":2}");
  slot.close();
  EXPECT_TRUE(slot.latest().closed);
  // Closing notifies the listener but makes no new version, so 2 is heard a second time.
  EXPECT_EQ(heard, (std::vector<std::uint64_t>{1, 2, 2}));
  // After the listener is taken away a publish goes unheard, and the count stays at the three from
  // before.
  slot.set_listener(nullptr);
  slot.publish("{}");
  EXPECT_EQ(heard.size(), 3u);
}

// A state in pieces: a beep count, a tray and the windows given.
SnapshotParts state_parts(std::vector<std::string> windows, int beeps = 0) {
  // Each key is a ready piece of JSON text, name and value together; the windows are kept apart
  // from them so that they can be compared one by one.
  return {{"\"beeps\":" + std::to_string(beeps), "\"tray\":{\"drives\":[]}"}, std::move(windows)};
}

// From the first state published to the last, the changes name the runs of
// windows kept by their places in the first, carry the others and the keys
// that changed, and complete the first to the last.
TEST(WebStateChanges, CarryOnlyWhatChangedAndCompleteTheStateHeld) {
  // count0 and count1 are the same window, handle 2, with another text: a changed window rather
  // than a new one.
  const std::string main = R"({"h":1,"p":0,"text":"Main"})", count0 = R"({"h":2,"p":1,"text":"0"})",
                    count1 = R"({"h":2,"p":1,"text":"1"})", cancel = R"({"h":3,"p":1,"text":"Cancel"})",
                    box = R"({"h":4,"p":0,"text":"Box"})";
  struct Case {
    const char* name;
    std::vector<SnapshotParts> published;
    std::string windows;  // the window list of the changes from the first to the last
    bool beeps;           // the beep count among the keys sent
  };
  // "same":[place, count] points into the window list held before. When count0 closes, main is the
  // run [0,1], and cancel and box, at places 2 and 3 before, are the run [2,2]. In the last case
  // the counter goes from 0 to 1 and back to 0, and is still sent in full.
  const Case cases[] = {
      {"nothing changed", {state_parts({main, count0, cancel}), state_parts({main, count0, cancel})},
       R"([{"same":[0,3]}])", false},
      {"a counter moved", {state_parts({main, count0, cancel}), state_parts({main, count1, cancel})},
       R"([{"same":[0,1]},{"h":2,"p":1,"text":"1"},{"same":[2,1]}])", false},
      {"a window opened on top", {state_parts({main, count0}), state_parts({main, count0, box})},
       R"([{"same":[0,2]},{"h":4,"p":0,"text":"Box"}])", false},
      {"a window closed", {state_parts({main, count0, cancel, box}), state_parts({main, cancel, box})},
       R"([{"same":[0,1]},{"same":[2,2]}])", false},
      {"windows in another order", {state_parts({main, count0, box}), state_parts({box, main, count0})},
       R"([{"same":[2,1]},{"same":[0,2]}])", false},
      {"every window gone", {state_parts({main, box}), state_parts({})}, "[]", false},
      {"a beep", {state_parts({main}, 0), state_parts({main}, 1)}, R"([{"same":[0,1]}])", true},
      {"several versions on", {state_parts({main, count0}), state_parts({main, count1}), state_parts({main, count0, box})},
       R"([{"same":[0,1]},{"h":2,"p":1,"text":"0"},{"h":4,"p":0,"text":"Box"}])", false},
  };
  for (const Case& c : cases) {
    StateSlot slot;
    slot.publish(c.published.front());
    // The shared pointer keeps the first state alive for the comparison, whatever the slot does
    // with its older versions.
    std::shared_ptr<const StateSlot::State> held = slot.latest().state;
    for (std::size_t i = 1; i < c.published.size(); ++i) slot.publish(c.published[i]);
    std::shared_ptr<const StateSlot::State> now = slot.latest().state;
    nlohmann::json changes = nlohmann::json::parse(changes_json(*held, *now));
    // Compared as parsed JSON, so the order of keys and the spacing do not matter.
    EXPECT_EQ(changes["windows"], nlohmann::json::parse(c.windows)) << c.name;
    EXPECT_EQ(changes.contains("beeps"), c.beeps) << c.name;
    // The tray is the same in each published state, so it must not be sent.
    EXPECT_FALSE(changes.contains("tray")) << c.name;
    // The real test of the changes: applied to the state held, they must give exactly the newest
    // state, as they do for a page that missed the versions between.
    EXPECT_EQ(webtest::completed_state(nlohmann::json::parse(held->json), changes), nlohmann::json::parse(now->json))
        << c.name;
  }
}

TEST(WebStateChanges, OnlyTheLatestVersionsAreKeptAndAWholeStateHasNoPieces) {
  StateSlot slot;
  // Published as finished text, this version has no separate windows to compare with.
  slot.publish("{\"windows\":[]}");
  std::shared_ptr<const StateSlot::State> whole = slot.latest().state;
  slot.publish(state_parts({R"({"h":1})"}));
  // From a state published whole, the changes are the whole new state.
  EXPECT_EQ(changes_json(*whole, *slot.latest().state), slot.latest().state->json);
  // With these publishes the latest version is kept_versions + 2. If four were kept, it would be
  // 6, version 2 would be gone and version 3 would be the oldest found.
  for (std::size_t i = 0; i < StateSlot::kept_versions; ++i) slot.publish(state_parts({R"({"h":1})"}, int(i)));
  const std::uint64_t latest = slot.latest().version;
  EXPECT_EQ(slot.find(latest - StateSlot::kept_versions), nullptr);
  ASSERT_NE(slot.find(latest - StateSlot::kept_versions + 1), nullptr);
  EXPECT_EQ(slot.find(latest)->json, *slot.latest().json);
  // A version not yet published gives null like one already dropped, and so does 0, as versions
  // start at 1.
  EXPECT_EQ(slot.find(latest + 1), nullptr);
  EXPECT_EQ(slot.find(0), nullptr);
}

TEST(WebSnapshot, CarriesWhatThePageDraws) {
  // The pixels may be null because only the image's address counts here: the callback below
  // compares it to give the name "b0".
  win::res::Image picture{{"BK_OK", 0}, 1, 1, nullptr};
  win::frontend::WindowInfo main;
  main.hwnd = handle_from_number(0x1234);
  main.class_name = "VRLiteWClass";
  main.text = "V o r l a n e\xAE";  // 8-bit text
  main.rect = RECT{8, 8, 488, 308};
  main.active = true;
  win::frontend::MenuItemInfo about;
  about.text = "&About";
  about.id = 120;
  win::frontend::MenuItemInfo help;
  help.text = "&Help  ";
  help.popup = true;
  help.help = true;
  help.items = {about};
  main.menu = {help};
  win::frontend::DrawOp frame;
  frame.kind = win::frontend::DrawOp::Kind::round_rect;
  // The shape has no outline, which must differ in the JSON from an outline in colour 0, black.
  frame.pen_null = true;
  frame.brush = RGB(255, 255, 255);
  frame.corner_w = 20;
  win::frontend::DrawOp blit;
  blit.kind = win::frontend::DrawOp::Kind::bitmap;
  blit.image = &picture;
  // Only the width of the source area is set, so the JSON must show [0,0,32,0].
  blit.src_w = 32;
  blit.clipped = true;
  blit.clip = RECT{0, 0, 16, 10};
  main.picture = {frame, blit};
  win::frontend::WindowInfo list;
  list.hwnd = handle_from_number(0x5678);
  list.parent = main.hwnd;
  list.class_name = "LISTBOX";
  list.items = {"one", "t\xE9"};
  // Places count from 0, so this selects the second item.
  list.selected = {1};
  list.enabled = false;

  win::frontend::WindowInfo secret;
  secret.hwnd = handle_from_number(0x9abc);
  secret.parent = main.hwnd;
  secret.class_name = "Edit";
  secret.style = 0x20;  // ES_PASSWORD
  secret.text = "hunter2";
  win::frontend::WindowInfo picture_button;
  picture_button.hwnd = handle_from_number(0x9abd);
  picture_button.parent = main.hwnd;
  picture_button.class_name = "BUTTON";
  picture_button.style = 0x0B;  // BS_OWNERDRAW
  // The button has no text of its own; the id it shares with the menu item is what gives it a
  // name.
  picture_button.id = 120;      // the About command of the menu

  ScreenFacts screen;
  screen.diskettes.push_back({'A', "1.44M", "DISK1.IMG", true});
  screen.beeps = 3;
  // snapshot_json asks its caller for two things: a window's client area and the name of an image.
  // The client area made up here lies 4 inside the left, right and bottom edges and 42 below the
  // top.
  auto j = nlohmann::json::parse(snapshot_json(
      {main, list, secret, picture_button}, screen, [](const win::frontend::WindowInfo& w) { return RECT{w.rect.left + 4, w.rect.top + 42, w.rect.right - 4, w.rect.bottom - 4}; },
      [&](const win::res::Image* image) { return image == &picture ? std::string("b0") : std::string(); }));
  const auto& w = j["windows"];
  ASSERT_EQ(w.size(), 4u);
  // Kinds, roles and names as plain fields: the page decodes no style bits.
  EXPECT_EQ(w[0]["kind"], "window");
  EXPECT_EQ(w[0]["role"], "region");
  EXPECT_EQ(w[1]["role"], "listbox");
  EXPECT_EQ(w[2]["role"], "textbox");
  // One asterisk for each of the seven characters, so the length still shows.
  EXPECT_EQ(w[2]["text"], "*******");  // a password never reaches the page
  EXPECT_EQ(w[3]["kind"], "picture");
  EXPECT_EQ(w[3]["role"], "button");
  // Taken from the menu item with the same id, 120, and without the & that marks its shortcut
  // letter.
  EXPECT_EQ(w[3]["name"], "About");
  EXPECT_EQ(w[0]["h"], 0x1234);
  EXPECT_EQ(w[0]["text"], "V o r l a n e\xC2\xAE");
  // From the rectangle 8, 8, 488, 308 the callback makes 8 + 4, 8 + 42, 488 - 4 and 308 - 4.
  EXPECT_EQ(w[0]["c"], nlohmann::json({12, 50, 484, 304}));
  EXPECT_EQ(w[0]["act"], true);
  EXPECT_EQ(w[0]["menu"][0]["help"], true);
  EXPECT_EQ(w[0]["menu"][0]["items"][0]["id"], 120);
  EXPECT_TRUE(w[0]["pic"][0]["pen"].is_null());  // no outline
  EXPECT_EQ(w[0]["pic"][0]["brush"], 0xFFFFFF);
  EXPECT_EQ(w[0]["pic"][0]["cw"], 20);
  EXPECT_EQ(w[0]["pic"][1]["img"], "b0");
  EXPECT_EQ(w[0]["pic"][1]["src"], nlohmann::json({0, 0, 32, 0}));
  // The clip is written only for a clipped drawing step, so the page must take its absence as no
  // clipping.
  EXPECT_FALSE(w[0]["pic"][0].contains("clip"));
  EXPECT_EQ(w[0]["pic"][1]["clip"], nlohmann::json({0, 0, 16, 10}));
  EXPECT_EQ(w[1]["p"], 0x1234);
  EXPECT_EQ(w[1]["en"], false);
  // The list's items are converted to UTF-8 as well: the single byte E9 becomes C3 A9.
  EXPECT_EQ(w[1]["items"], nlohmann::json({"one", "t\xC3\xA9"}));
  EXPECT_EQ(w[1]["sel"], nlohmann::json({1}));
  EXPECT_EQ(j["beeps"], 3);
  EXPECT_EQ(j["tray"]["drives"][0]["protected"], true);
}

// Puts a minimized and a maximized window of the same style side by side, so the differences in
// the JSON come from their state and the icon.
TEST(WebSnapshot, AMinimizedWindowIsAnIconNamedByItsTitle) {
  win::res::Image icon{{"ICON2", 0}, 32, 32, nullptr};
  win::frontend::WindowInfo iconic, zoomed;
  iconic.hwnd = handle_from_number(0x100);
  iconic.text = "Vorlane Lite";
  iconic.style = 0x00CF0000;  // WS_OVERLAPPEDWINDOW
  iconic.minimized = true;
  iconic.class_icon = &icon;
  zoomed.hwnd = handle_from_number(0x104);
  zoomed.text = "Help";
  zoomed.style = 0x00CF0000;
  zoomed.maximized = true;
  auto j = nlohmann::json::parse(snapshot_json(
      {iconic, zoomed}, ScreenFacts{}, [](const win::frontend::WindowInfo& w) { return w.rect; },
      [&](const win::res::Image* image) { return image == &icon ? std::string("i1") : std::string(); }));
  const auto& w = j["windows"];
  EXPECT_EQ(w[0]["kind"], "minimized");
  EXPECT_EQ(w[0]["role"], "button");
  // The state is part of the name, so the icon is not mistaken for the open window.
  EXPECT_EQ(w[0]["name"], "Vorlane Lite (minimized)");
  EXPECT_EQ(w[0]["frame"]["iconic"], true);
  EXPECT_EQ(w[0]["clsicon"], "i1");
  EXPECT_EQ(w[1]["kind"], "window");
  EXPECT_EQ(w[1]["frame"]["zoomed"], true);
  // The second window has no class icon, and the key is left out rather than sent empty.
  EXPECT_FALSE(w[1].contains("clsicon"));
  // The smallest window size goes out with the snapshot even when the screen facts are all left at
  // their defaults.
  EXPECT_EQ(j["metrics"]["mintrack"], nlohmann::json({100, 28}));
}

TEST(WebSnapshot, AFieldIsNamedByItsLabelNotByWhatItHolds) {
  win::frontend::WindowInfo dialog, label, combo, edit;
  dialog.hwnd = handle_from_number(0x200);
  dialog.class_name = "#32770";
  // The label and the fields share one parent and stand in this order; the names expected below
  // come from that order.
  for (auto* w : {&label, &combo, &edit}) w->parent = dialog.hwnd;
  label.hwnd = handle_from_number(0x204);
  label.class_name = "STATIC";
  label.text = "&Letter:";
  combo.hwnd = handle_from_number(0x208);
  combo.class_name = "COMBOBOX";
  combo.text = "Delta";
  combo.items = {"Charlie", "Delta"};
  combo.drop_rect = RECT{10, 34, 130, 100};
  combo.dropped = true;
  edit.hwnd = handle_from_number(0x20c);
  edit.class_name = "EDIT";
  edit.text = "typed";
  auto j = nlohmann::json::parse(snapshot_json({dialog, label, combo, edit}, ScreenFacts{},
                                               [](const win::frontend::WindowInfo& w) { return w.rect; },
                                               [](const win::res::Image*) { return std::string(); }));
  const auto& w = j["windows"];
  // The & is dropped but the colon stays. The text the combo box holds, "Delta", goes out
  // separately as its text.
  EXPECT_EQ(w[2]["name"], "Letter:");
  EXPECT_EQ(w[2]["text"], "Delta");
  EXPECT_EQ(w[2]["drop"], nlohmann::json({10, 34, 130, 100}));
  EXPECT_EQ(w[2]["dropped"], true);
  // The combo box stands between the label and this field and does not stop the search for a name.
  EXPECT_EQ(w[3]["name"], "Letter:") << "the text before it, not its own";
}

// Appends a window of a test's tree (handles numbered in order); its handle.
HWND add_window(std::vector<win::frontend::WindowInfo>& tree, const char* cls, DWORD style, const char* text,
                HWND parent) {
  win::frontend::WindowInfo w;
  // The handle comes from the tree's size before the window is added: 0x300, then 0x304, 0x308 and
  // so on, so no two windows of a tree share one.
  w.hwnd = handle_from_number(0x300 + 4 * tree.size());
  w.parent = parent;
  w.class_name = cls;
  w.style = style;
  w.text = text;
  tree.push_back(w);
  return w.hwnd;
}

// The snapshot of a tree made for a test: client areas as the windows' rectangles, no pictures.
nlohmann::json plain_snapshot(const std::vector<win::frontend::WindowInfo>& tree) {
  // The image callback gives an empty name, as these trees hold no pictures.
  return nlohmann::json::parse(snapshot_json(tree, ScreenFacts{},
                                             [](const win::frontend::WindowInfo& w) { return w.rect; },
                                             [](const win::res::Image*) { return std::string(); }));
}

// A row of date fields and a path field filled in by the button before it,
// as the utilities lay them out.
TEST(WebSnapshot, AFieldIsNamedByItsButtonOrGroupPassingOverSeparators) {
  std::vector<win::frontend::WindowInfo> tree;
  auto add = [&](const char* cls, DWORD style, const char* text) {
    // The first window added has no parent and becomes the dialog; the later ones are its
    // children. Their order matters, because names are looked for in the windows before a field.
    add_window(tree, cls, style, text, tree.empty() ? nullptr : tree[0].hwnd);
  };
  add("#32770", 0, "Backup Utility");
  add("BUTTON", 0, "&Destination");       // 1
  add("EDIT", 0, "A:\\");                 // 2
  add("STATIC", 0, "");                    // 3: an empty value text
  add("BUTTON", 7, "Files Newer Than");    // 4: group box
  add("EDIT", 0, "12");                    // 5
  add("STATIC", 1, "/");                   // 6
  add("EDIT", 0, "31");                    // 7
  add("BUTTON", 3, "Verify");              // 8: a check box names nothing after it
  add("EDIT", 0, "x");                     // 9
  add("BUTTON", 0, "&Help");               // 10
  add("STATIC", 1, ":");                   // 11
  add("EDIT", 0, "59");                    // 12: a separator between: not the button's
  auto j = plain_snapshot(tree);
  const auto& w = j["windows"];
  // The push button right before the field names it, without its &.
  EXPECT_EQ(w[2]["name"], "Destination");
  // The empty text between the group box and the field is passed over.
  EXPECT_EQ(w[5]["name"], "Files Newer Than");
  // The search goes back past the "/" and the field before it to the group box, so both parts of
  // the date get the same name.
  EXPECT_EQ(w[7]["name"], "Files Newer Than");
  EXPECT_EQ(w[9]["name"], "Field 0");
  // Neither the Help button behind the ":" nor the earlier group box names this field.
  EXPECT_EQ(w[12]["name"], "Field 0");
}

// A message box's icon is read as the kind of message; a dialog's icon is
// decoration, not its resource name.
TEST(WebSnapshot, AMessageBoxIconIsNamedByItsKindAndADialogIconIsDecoration) {
  std::vector<win::frontend::WindowInfo> tree;
  auto add = [&](const char* cls, DWORD style, const char* text, HWND parent) {
    return add_window(tree, cls, style, text, parent);
  };
  HWND box = add("#32770", 0, "Warning", nullptr);
  // back() is the window just added, so these two settings must come before the next add.
  tree.back().is_message_box = true;
  tree.back().icon = 0x20;  // MB_ICONQUESTION
  // The same control class and style as the icon in the About dialog below; what differs is
  // whether the parent is a message box.
  add("STATIC", 3, "", box);
  HWND about = add("#32770", 0, "About", nullptr);
  add("STATIC", 3, "ICON1", about);
  auto j = plain_snapshot(tree);
  const auto& w = j["windows"];
  EXPECT_EQ(w[1]["role"], "img");
  // The kind comes from the icon value on the parent window, as the control itself has no text.
  EXPECT_EQ(w[1]["name"], "Question");
  EXPECT_EQ(w[3]["role"], "presentation");
  // The control's text is "ICON1", the name of a resource, which would mean nothing to someone
  // hearing the page read out.
  EXPECT_EQ(w[3]["name"], "");
}

}  // namespace
}  // namespace ui::web
