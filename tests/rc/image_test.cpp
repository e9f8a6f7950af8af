// BMP and ICO decoding: every colour depth, row order, padding, the icon's
// AND mask, and damaged files.
#include <gtest/gtest.h>

#include <cstring>

#include "tools/vrrc/image.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds BMP and ICO files byte by byte in memory and decodes them with vrrc::decode_bmp and
// vrrc::decode_ico. The dib template lays out header, palette and rows, which bmp_file or ico_file
// then wraps with the headers that locate them. The tests compare decoded pixels, top row first as
// 0xAARRGGBB, with the functions that painted them, and then cut short or patch good files to see
// them refused.
void put16(Bytes& b, std::uint32_t v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}
// Low half first, so 0x12345678 is stored as 78 56 34 12.
void put32(Bytes& b, std::uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

// Palette used by the paletted cases: index i is 0xFF000000 | colours[i].
const std::uint32_t colours[] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0x808080, 0xFFFFFF,
                                 0x123456, 0xABCDEF, 0x010203, 0x102030, 0x405060, 0x708090,
                                 0xA0B0C0, 0xD0E0F0, 0x0F0F0F, 0xF0F0F0};

// A 40-byte info header, palette and pixel rows. `value(x, y)` is the palette
// index or the 0xAARRGGBB pixel of top-down row y. With `icon`, the height
// is doubled and `mask(x, y)` rows follow.
template <class Value, class Mask>
Bytes dib(int w, int h, int bits, bool top_down, bool icon, Value value, Mask mask) {
  Bytes b;
  put32(b, 40);
  put32(b, w);
  // A negative height marks top-down rows: 3 becomes 0xFFFFFFFD. An icon's height counts colour
  // and mask rows together, so 8 is written as 16.
  put32(b, static_cast<std::uint32_t>(icon ? 2 * h : top_down ? -h : h));
  put16(b, 1);
  put16(b, bits);
  put32(b, 0);
  put32(b, 0);
  put32(b, 0);
  put32(b, 0);
  put32(b, 0);  // colours used: all
  put32(b, 0);
  // Entries are stored blue, green, red, 0. At 8 bits the 16 colours repeat to fill all 256
  // entries.
  if (bits <= 8)
    for (int i = 0; i < (1 << bits); ++i) put32(b, colours[i % 16]);
  // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits, which gives a
  // stride of 16 with one byte of padding.
  std::size_t stride = ((static_cast<std::size_t>(w) * bits + 31) / 32) * 4;
  for (int r = 0; r < h; ++r) {
    // Bottom-up files start with the last row, so with h = 3 the first row written is y = 2.
    int y = top_down ? r : h - 1 - r;
    Bytes row(stride, 0);
    for (int x = 0; x < w; ++x) {
      std::uint32_t v = value(x, y);
      if (bits <= 8) {
        int bit = x * bits;
        // The leftmost pixel takes the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1 by 0.
        // The index must be below 1 << bits or it would spill into its neighbour.
        row[bit / 8] |= static_cast<std::uint8_t>(v << (8 - bits - bit % 8));
      } else {
        // Blue goes first; at 24 bits the alpha byte is dropped.
        for (int k = 0; k < bits / 8; ++k) row[x * (bits / 8) + k] = (v >> (8 * k)) & 0xFF;
      }
    }
    b.insert(b.end(), row.begin(), row.end());
  }
  if (icon) {
    // The mask has one bit a pixel with its own 4-byte padding, and its rows run bottom-up. A set
    // bit means transparent. Note that mask takes (y, x) while value takes (x, y).
    std::size_t ms = ((static_cast<std::size_t>(w) + 31) / 32) * 4;
    for (int r = 0; r < h; ++r) {
      Bytes row(ms, 0);
      for (int x = 0; x < w; ++x)
        if (mask(h - 1 - r, x)) row[x / 8] |= 0x80 >> (x % 8);
      b.insert(b.end(), row.begin(), row.end());
    }
  }
  return b;
}

Bytes bmp_file(const Bytes& info, int bits) {
  Bytes b = {'B', 'M'};
  // Where the pixels start: file header, info header, then 4 bytes for each palette entry. At 4
  // bits that is 14 + 40 + 64 = 118. The depth passed in must match the one given to dib.
  std::uint32_t offset = 14 + 40 + (bits <= 8 ? 4u << bits : 0);
  put32(b, static_cast<std::uint32_t>(14 + info.size()));
  put32(b, 0);
  put32(b, offset);
  b.insert(b.end(), info.begin(), info.end());
  return b;
}

Bytes ico_file(const std::vector<std::pair<Bytes, int>>& images) {  // (dib, width=height)
  Bytes b;
  put16(b, 0);
  put16(b, 1);
  put16(b, static_cast<std::uint32_t>(images.size()));
  // Image data follows the 6-byte header and one 16-byte entry per image, so two images start at
  // 38.
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (const auto& [image, side] : images) {
    b.push_back(static_cast<std::uint8_t>(side));
    b.push_back(static_cast<std::uint8_t>(side));
    b.push_back(0);
    b.push_back(0);
    put16(b, 1);
    // The entry states 4 bits, so callers pass 4-bit images.
    put16(b, 4);
    put32(b, static_cast<std::uint32_t>(image.size()));
    put32(b, offset);
    // The data is appended below in this same order, which keeps each entry's offset right.
    offset += static_cast<std::uint32_t>(image.size());
  }
  for (const auto& [image, side] : images) b.insert(b.end(), image.begin(), image.end());
  return b;
}

auto no_mask = [](int, int) { return false; };

TEST(RcImage, EveryDepthBothRowOrders) {
  const int w = 5, h = 3;  // odd width: rows need padding at every depth
  for (int bits : {1, 4, 8, 24, 32}) {
    for (bool top_down : {false, true}) {
      SCOPED_TRACE(testing::Message() << bits << " bits, top_down " << top_down);
      auto index = [&](int x, int y) { return static_cast<std::uint32_t>((x + 2 * y) % (bits == 1 ? 2 : 16)); };
      // Red follows x (at most 160) and green follows y (at most 140), so neither overflows its
      // byte and swapped channels or rows show up.
      auto rgb = [&](int x, int y) { return 0x010000u * (x * 40) + 0x000100u * (y * 70) + 0x33u; };
      Bytes file = bits <= 8 ? bmp_file(dib(w, h, bits, top_down, false, index, no_mask), bits)
                             : bmp_file(dib(w, h, bits, top_down, false, rgb, no_mask), bits);
      vrrc::Picture p;
      std::string error;
      ASSERT_TRUE(vrrc::decode_bmp(file, p, error)) << error;
      ASSERT_EQ(p.width, w);
      ASSERT_EQ(p.height, h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          // 32-bit pixels with alpha 0 everywhere count as opaque.
          std::uint32_t want = 0xFF000000u | (bits <= 8 ? colours[index(x, y)] : rgb(x, y));
          EXPECT_EQ(p.pixels[y * w + x], want) << x << "," << y;
        }
    }
  }
}

TEST(RcImage, ThirtyTwoBitAlphaIsKept) {
  // One pixel with a nonzero alpha is enough for the stored alphas to count, so the second pixel
  // stays at alpha 0 instead of becoming opaque.
  auto px = [](int x, int) { return x == 0 ? 0x80112233u : 0x00445566u; };
  Bytes file = bmp_file(dib(2, 1, 32, false, false, px, no_mask), 32);
  vrrc::Picture p;
  std::string error;
  ASSERT_TRUE(vrrc::decode_bmp(file, p, error)) << error;
  EXPECT_EQ(p.pixels[0], 0x80112233u);
  EXPECT_EQ(p.pixels[1], 0x00445566u);
}

TEST(RcImage, IconMaskAndLargestImage) {
  auto index = [](int x, int y) { return static_cast<std::uint32_t>((x + y) % 16); };
  auto mask = [](int y, int x) { return x == y; };  // the diagonal is transparent
  // The small image comes first, so a decoder that simply took the first entry would fail the size
  // checks.
  Bytes small = dib(4, 4, 4, false, true, [](int, int) { return 1u; }, no_mask);
  Bytes large = dib(8, 8, 4, false, true, index, mask);
  Bytes file = ico_file({{small, 4}, {large, 8}});
  vrrc::Picture p;
  std::string error;
  ASSERT_TRUE(vrrc::decode_ico(file, p, error)) << error;
  ASSERT_EQ(p.width, 8);
  ASSERT_EQ(p.height, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(p.pixels[y * 8 + x], x == y ? 0u : 0xFF000000u | colours[index(x, y)]) << x << "," << y;
}

TEST(RcImage, DamagedFilesAreRefusedNotOverrun) {
  auto index = [](int x, int y) { return static_cast<std::uint32_t>((x * y) % 16); };
  Bytes bmp = bmp_file(dib(7, 5, 4, false, false, index, no_mask), 4);
  Bytes ico = ico_file({{dib(8, 8, 4, false, true, index, no_mask), 8}});
  vrrc::Picture p;
  std::string error;
  // Every shorter file is refused (the sanitizers watch the reads).
  for (std::size_t n = 0; n < bmp.size(); ++n)
    EXPECT_FALSE(vrrc::decode_bmp(Bytes(bmp.begin(), bmp.begin() + n), p, error)) << n;
  // The last three bytes are only padding of the final mask row, yet a file without them is
  // refused too.
  for (std::size_t n = 0; n < ico.size(); ++n)
    EXPECT_FALSE(vrrc::decode_ico(Bytes(ico.begin(), ico.begin() + n), p, error)) << n;

  struct Patch {
    const char* what;
    std::size_t offset;  // into the BMP file
    std::uint32_t value;
    const char* error;
  };
  // Offsets of 14 and up lie in the info header, after the 14-byte file header. The palette case
  // claims 17 colours where 4 bits allow 16.
  const Patch patches[] = {
      {"compressed", 14 + 16, 2, "compressed bitmaps are not supported"},
      {"16 bits", 14 + 14, 16, "unsupported colour depth of 16 bits"},
      {"huge width", 14 + 4, 100000, "unsupported picture size"},
      {"pixels past the end", 10, 0xFFFFFF00u, "truncated pixel data"},
      {"palette too big", 14 + 32, 17, "palette larger than the colour depth allows"},
      {"odd header", 14, 20, "unknown bitmap header size 20"},
  };
  for (const Patch& c : patches) {
    SCOPED_TRACE(c.what);
    // A fresh copy each time, so that every case has a single fault.
    Bytes b = bmp;
    // The depth is a 2-byte field; writing four bytes would run into the compression field behind
    // it.
    for (int k = 0; k < (c.offset == 14 + 14 ? 2 : 4); ++k) b[c.offset + k] = (c.value >> (8 * k)) & 0xFF;
    EXPECT_FALSE(vrrc::decode_bmp(b, p, error));
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }

  Bytes png = ico;
  // With one image, its data begins at 6 + 16 = 22; the PNG signature replaces the start of the
  // info header there.
  std::memcpy(&png[22], "\x89PNG\r\n\x1a\n", 8);
  EXPECT_FALSE(vrrc::decode_ico(png, p, error));
  EXPECT_EQ(error, "PNG icon images are not supported");
}

}  // namespace
