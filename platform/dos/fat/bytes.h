// Little-endian loads and stores of on-disk fields.
#pragma once

#include <cstdint>

namespace dos::fat::detail {

// Builds each value byte by byte, lowest address first, so fields at odd offsets and hosts of
// either byte order work.
inline std::uint16_t load16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t load32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void store16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void store32(std::uint8_t* p, std::uint32_t v) {
  // store16 drops everything above bit 15, so the low half needs no mask.
  store16(p, v);
  store16(p + 2, v >> 16);
}

}  // namespace dos::fat::detail
