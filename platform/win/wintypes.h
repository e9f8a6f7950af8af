// The basic types and handle types of the Windows API, as the programs use them.
//
// Handles are pointers to distinct incomplete types so that the compiler tells
// an HWND from an HDC. Message parameters are pointer-sized: the programs pass
// pointers through LPARAM (list box strings, dialog init parameters) exactly
// as on Windows. WM_COMMAND uses the 32-bit packing: LOWORD(wParam) is the
// command id, HIWORD(wParam) the notification code, lParam the control's HWND.
#pragma once

#include <cstddef>
#include <cstdint>

#define FAR
#define NEAR
#define PASCAL
#define CALLBACK
#define WINAPI
#define EXPORT

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using INT = int;
using BOOL = int;
using LONG = std::int32_t;
using SHORT = std::int16_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;
using LPBYTE = BYTE*;
using LPWORD = WORD*;
using LPDWORD = DWORD*;
using LPINT = int*;
using LPLONG = LONG*;
using ATOM = WORD;
using HFILE = int;
using COLORREF = DWORD;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;
inline constexpr HFILE HFILE_ERROR = -1;

#define VR_DECLARE_HANDLE(name) \
  struct name##__;              \
  using name = name##__*
VR_DECLARE_HANDLE(HWND);
VR_DECLARE_HANDLE(HINSTANCE);
VR_DECLARE_HANDLE(HMENU);
VR_DECLARE_HANDLE(HDC);
VR_DECLARE_HANDLE(HBITMAP);
VR_DECLARE_HANDLE(HICON);
VR_DECLARE_HANDLE(HCURSOR);
VR_DECLARE_HANDLE(HBRUSH);
VR_DECLARE_HANDLE(HPEN);
VR_DECLARE_HANDLE(HFONT);
VR_DECLARE_HANDLE(HRSRC);
#undef VR_DECLARE_HANDLE
using HANDLE = void*;
using HGDIOBJ = void*;
using HGLOBAL = HANDLE;
using HLOCAL = HANDLE;
using HMODULE = HINSTANCE;
using HTASK = HANDLE;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using DLGPROC = BOOL (*)(HWND, UINT, WPARAM, LPARAM);
using FARPROC = void (*)();

constexpr WORD LOWORD(std::uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(std::uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr BYTE LOBYTE(WORD v) { return static_cast<BYTE>(v & 0xFF); }
constexpr BYTE HIBYTE(WORD v) { return static_cast<BYTE>(v >> 8); }
constexpr LONG MAKELONG(WORD lo, WORD hi) {
  return static_cast<LONG>(static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16));
}
constexpr WPARAM MAKEWPARAM(WORD lo, WORD hi) {
  return static_cast<WPARAM>(static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16));
}
constexpr LPARAM MAKELPARAM(WORD lo, WORD hi) { return static_cast<LPARAM>(MAKELONG(lo, hi)); }
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r | (g << 8) | (b << 16));
}

struct POINT {
  int x;
  int y;
};
struct RECT {
  int left;
  int top;
  int right;
  int bottom;
};
using LPRECT = RECT*;
using LPPOINT = POINT*;
