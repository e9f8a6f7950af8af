// A small PNG encoder for the program's bitmaps and icons (uncompressed
// deflate blocks: the pictures are small and served once).
#pragma once

#include <cstdint>
#include <string>

namespace ui::web {

// pixels: width × height values 0xAARRGGBB, rows top-down. Returns the PNG file.
std::string encode_png(int width, int height, const std::uint32_t* pixels);

std::uint32_t crc32(const unsigned char* data, std::size_t size, std::uint32_t crc = 0);
std::uint32_t adler32(const unsigned char* data, std::size_t size, std::uint32_t adler = 1);

}  // namespace ui::web
