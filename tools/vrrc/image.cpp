// BMP and ICO decoding for the resource compiler.
//
// Format notes:
// - A BMP file is a 14-byte file header ("BM", size, two reserved words, the
//   offset of the pixels), a DIB header (12 bytes for the old core form, 40 or
//   more for the info form), a palette for 1, 4 and 8 bits (4-byte BGRx entries,
//   3-byte BGR in the core form; as many as the header's colour count, or
//   2^bits when that is 0), then rows padded to 4 bytes, bottom-up unless the
//   height is negative.
// - 32-bit pixels are BGRA; their alpha counts only when some pixel has a
//   non-zero alpha (many writers leave it 0 for opaque). BI_BITFIELDS masks
//   are honoured for 32 bits.
// - An ICO file is a 6-byte header (0, type 1, count), 16-byte directory
//   entries (width, height, colours, 0, planes, bits, size, offset) and each
//   image as a DIB without file header whose height counts the colour rows and
//   the 1-bit AND mask rows together; a set AND bit makes the pixel
//   transparent.
#include "tools/vrrc/image.h"

#include <cstring>

namespace vrrc {
namespace {

constexpr std::int32_t max_side = 4096;

struct Reader {
  const std::vector<std::uint8_t>& data;
  std::size_t base;   // start of the region
  std::size_t limit;  // end of the region

  bool has(std::size_t offset, std::size_t size) const {
    return offset <= limit - base && size <= limit - base - offset;
  }
  std::uint32_t u8(std::size_t o) const { return data[base + o]; }
  std::uint32_t u16(std::size_t o) const { return u8(o) | (u8(o + 1) << 8); }
  std::uint32_t u32(std::size_t o) const { return u16(o) | (u16(o + 2) << 16); }
};

int mask_shift(std::uint32_t mask) {
  int s = 0;
  while (s < 32 && !(mask & (1u << s))) ++s;
  return s;
}

std::uint32_t mask_channel(std::uint32_t value, std::uint32_t mask) {
  if (!mask) return 0;
  int s = mask_shift(mask);
  std::uint32_t max = mask >> s;
  std::uint32_t v = (value & mask) >> s;
  return max == 0xFF ? v : (v * 255 + max / 2) / max;
}

// Decodes one DIB (header at `header`, pixels at `pixels` or right after the
// palette when it is npos). For icons `icon` is set: the height is halved and
// the AND mask follows the colour rows.
bool decode_dib(const Reader& r, std::size_t header, std::size_t pixels, bool icon, Picture& out,
                std::string& error) {
  if (!r.has(header, 4)) return error = "truncated bitmap header", false;
  std::uint32_t header_size = r.u32(header);
  std::int64_t width, height;
  std::uint32_t bits, compression = 0, colours_used = 0;
  std::size_t entry_size;
  if (header_size == 12) {
    if (!r.has(header, 12)) return error = "truncated bitmap header", false;
    width = r.u16(header + 4);
    height = r.u16(header + 6);
    bits = r.u16(header + 10);
    entry_size = 3;
  } else if (header_size >= 40) {
    if (!r.has(header, header_size)) return error = "truncated bitmap header", false;
    width = static_cast<std::int32_t>(r.u32(header + 4));
    height = static_cast<std::int32_t>(r.u32(header + 8));
    bits = r.u16(header + 14);
    compression = r.u32(header + 16);
    colours_used = r.u32(header + 32);
    entry_size = 4;
  } else {
    return error = "unknown bitmap header size " + std::to_string(header_size), false;
  }
  bool top_down = height < 0;
  if (top_down) {
    if (icon) return error = "icon image with a negative height", false;
    height = -height;
  }
  if (icon) {
    if (height % 2) return error = "icon image height is not even", false;
    height /= 2;
  }
  if (width <= 0 || height <= 0 || width > max_side || height > max_side)
    return error = "unsupported picture size " + std::to_string(width) + "x" + std::to_string(height), false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
    return error = "unsupported colour depth of " + std::to_string(bits) + " bits", false;

  std::uint32_t masks[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
  std::size_t after_header = header + header_size;
  if (compression == 3 && bits == 32) {
    // BI_BITFIELDS: the masks are inside a long header, or follow a 40-byte one.
    std::size_t at = header_size >= 52 ? header + 40 : after_header;
    if (!r.has(at, 12)) return error = "truncated colour masks", false;
    masks[0] = r.u32(at);
    masks[1] = r.u32(at + 4);
    masks[2] = r.u32(at + 8);
    masks[3] = header_size >= 56 ? r.u32(header + 52) : 0;
    if (header_size < 52) after_header += 12;
  } else if (compression != 0) {
    return error = "compressed bitmaps are not supported", false;
  }

  std::vector<std::uint32_t> palette;
  if (bits <= 8) {
    std::uint32_t count = colours_used ? colours_used : (1u << bits);
    if (count > (1u << bits)) return error = "palette larger than the colour depth allows", false;
    if (!r.has(after_header, static_cast<std::size_t>(count) * entry_size)) return error = "truncated palette", false;
    for (std::uint32_t i = 0; i < count; ++i) {
      std::size_t e = after_header + i * entry_size;
      palette.push_back(0xFF000000u | (r.u8(e + 2) << 16) | (r.u8(e + 1) << 8) | r.u8(e));
    }
    after_header += static_cast<std::size_t>(count) * entry_size;
  }
  if (pixels == static_cast<std::size_t>(-1)) pixels = after_header;

  std::size_t stride = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
  std::size_t mask_stride = ((static_cast<std::size_t>(width) + 31) / 32) * 4;
  std::size_t h = static_cast<std::size_t>(height), w = static_cast<std::size_t>(width);
  if (!r.has(pixels, stride * h)) return error = "truncated pixel data", false;
  std::size_t mask_at = pixels + stride * h;
  if (icon && !r.has(mask_at, mask_stride * h)) return error = "truncated icon mask", false;

  out.width = static_cast<std::int32_t>(width);
  out.height = static_cast<std::int32_t>(height);
  out.pixels.assign(w * h, 0);
  bool any_alpha = false;
  for (std::size_t row = 0; row < h; ++row) {
    std::size_t y = top_down ? row : h - 1 - row;  // destination row
    std::size_t src = pixels + row * stride;
    for (std::size_t x = 0; x < w; ++x) {
      std::uint32_t p;
      if (bits <= 8) {
        std::size_t bit = x * bits;
        std::uint32_t byte = r.u8(src + bit / 8);
        std::uint32_t index = (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        if (index >= palette.size()) return error = "colour index beyond the palette", false;
        p = palette[index];
      } else if (bits == 24) {
        std::size_t o = src + x * 3;
        p = 0xFF000000u | (r.u8(o + 2) << 16) | (r.u8(o + 1) << 8) | r.u8(o);
      } else {
        std::uint32_t v = r.u32(src + x * 4);
        std::uint32_t a = mask_channel(v, masks[3]);
        if (a) any_alpha = true;
        p = (a << 24) | (mask_channel(v, masks[0]) << 16) | (mask_channel(v, masks[1]) << 8) |
            mask_channel(v, masks[2]);
      }
      out.pixels[y * w + x] = p;
    }
  }
  if (bits == 32 && !any_alpha)
    for (std::uint32_t& p : out.pixels) p |= 0xFF000000u;
  if (icon && !(bits == 32 && any_alpha)) {
    for (std::size_t row = 0; row < h; ++row) {
      std::size_t y = h - 1 - row;
      std::size_t src = mask_at + row * mask_stride;
      for (std::size_t x = 0; x < w; ++x)
        if ((r.u8(src + x / 8) >> (7 - x % 8)) & 1) out.pixels[y * w + x] = 0;
    }
  }
  return true;
}

}  // namespace

bool decode_bmp(const std::vector<std::uint8_t>& data, Picture& out, std::string& error) {
  Reader r{data, 0, data.size()};
  if (!r.has(0, 14) || data[0] != 'B' || data[1] != 'M') return error = "not a BMP file", false;
  std::size_t pixels = r.u32(10);
  return decode_dib(r, 14, pixels, false, out, error);
}

bool decode_ico(const std::vector<std::uint8_t>& data, Picture& out, std::string& error) {
  Reader r{data, 0, data.size()};
  if (!r.has(0, 6) || r.u16(0) != 0 || r.u16(2) != 1) return error = "not an ICO file", false;
  std::uint32_t count = r.u16(4);
  if (count == 0) return error = "icon file holds no image", false;
  if (!r.has(6, count * 16u)) return error = "truncated icon directory", false;
  std::size_t best = 0;
  std::uint32_t best_area = 0, best_bits = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::size_t e = 6 + i * 16;
    std::uint32_t w = r.u8(e) ? r.u8(e) : 256, h = r.u8(e + 1) ? r.u8(e + 1) : 256;
    std::uint32_t bits = r.u16(e + 6);
    if (i == 0 || w * h > best_area || (w * h == best_area && bits > best_bits)) {
      best = e;
      best_area = w * h;
      best_bits = bits;
    }
  }
  std::size_t size = r.u32(best + 8), offset = r.u32(best + 12);
  if (!r.has(offset, size)) return error = "icon image lies outside the file", false;
  Reader image{data, offset, offset + size};
  if (image.has(0, 8) && std::memcmp(&data[offset], "\x89PNG", 4) == 0)
    return error = "PNG icon images are not supported", false;
  return decode_dib(image, 0, static_cast<std::size_t>(-1), true, out, error);
}

}  // namespace vrrc
