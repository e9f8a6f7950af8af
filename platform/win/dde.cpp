// Packing of the DDE messages' lParam: a 16-bit value in the low word and a
// value up to 48 bits (atom or memory handle) above it. Two 16-bit values
// pack exactly as MAKELPARAM does (a 32-bit value, sign-extended).
#include "platform/win/windows.h"

LPARAM PackDDElParam(UINT, UINT_PTR low, UINT_PTR high) {
  if (high <= 0xFFFF) return MAKELPARAM(static_cast<WORD>(low), static_cast<WORD>(high));
  return static_cast<LPARAM>((low & 0xFFFF) | (high << 16));
}

BOOL UnpackDDElParam(UINT, LPARAM lParam, UINT_PTR* low, UINT_PTR* high) {
  auto v = static_cast<UINT_PTR>(lParam);
  bool packed32 = (v >> 32) == 0 || (v >> 32) == 0xFFFFFFFFu;
  if (low) *low = v & 0xFFFF;
  if (high) *high = packed32 ? (v >> 16) & 0xFFFF : v >> 16;
  return TRUE;
}

BOOL FreeDDElParam(UINT, LPARAM) { return TRUE; }
