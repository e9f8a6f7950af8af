// Decoding of the pictures a resource script names: uncompressed BMP files of
// 1, 4, 8, 24 and 32 bits per pixel, and ICO files holding such images with
// their AND masks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vrrc {

struct Picture {
  std::int32_t width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, rows top-down
};

// Each returns false with a reason in `error` when the bytes are not a picture
// it can decode; they never read outside `data`.
bool decode_bmp(const std::vector<std::uint8_t>& data, Picture& out, std::string& error);
// Takes the largest image of the icon (the deepest colour among equals).
bool decode_ico(const std::vector<std::uint8_t>& data, Picture& out, std::string& error);

}  // namespace vrrc
