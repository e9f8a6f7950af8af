// The runtime's messages for DOS error numbers, as a program prints them when
// it has no message of its own for a failure.
#include "platform/dos/dos.h"

namespace dos {

namespace {

// One row of the message table. Each row carries its own number because the numbers have gaps (13
// is followed by 15, 39 by 50, 72 by 80), so a row's position says nothing about its code.
struct ErrorText {
  unsigned code;
  // Points to a string literal, which lives as long as the program; error_text hands this pointer
  // out as it is.
  const char* text;
};

// The extended error numbers of INT 21h that the services can give.
constexpr ErrorText errorTexts[] = {
    {0, "No error"},
    {1, "Invalid function"},
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "Access denied"},
    {6, "Invalid handle"},
    {7, "Memory control blocks destroyed"},
    {8, "Insufficient memory"},
    {9, "Invalid memory block address"},
    {10, "Invalid environment"},
    {11, "Invalid format"},
    {12, "Invalid access code"},
    {13, "Invalid data"},
    {15, "Invalid drive"},
    {16, "Attempt to remove the current directory"},
    {17, "Not same device"},
    {18, "No more files"},
    {19, "Disk write-protected"},
    {20, "Unknown unit"},
    {21, "Drive not ready"},
    {22, "Unknown command"},
    {23, "Data error (CRC)"},
    {24, "Bad request structure length"},
    {25, "Seek error"},
    {26, "Unknown media type"},
    {27, "Sector not found"},
    {28, "Printer out of paper"},
    {29, "Write fault"},
    {30, "Read fault"},
    {31, "General failure"},
    {32, "Sharing violation"},
    {33, "Lock violation"},
    {34, "Invalid disk change"},
    {35, "FCB unavailable"},
    {36, "Sharing buffer overflow"},
    {39, "Disk full"},
    {50, "Network request not supported"},
    {51, "Remote computer not listening"},
    {52, "Duplicate name on network"},
    {53, "Network path not found"},
    {54, "Network busy"},
    {55, "Network device no longer exists"},
    {56, "Network BIOS command limit exceeded"},
    {57, "Network adapter hardware error"},
    {58, "Incorrect response from network"},
    {59, "Unexpected network error"},
    {60, "Incompatible remote adapter"},
    {61, "Print queue full"},
    {62, "Not enough space for print file"},
    {63, "Print file deleted"},
    {64, "Network name deleted"},
    {65, "Network access denied"},
    {66, "Network device type incorrect"},
    {67, "Network name not found"},
    {68, "Network name limit exceeded"},
    {69, "Network BIOS session limit exceeded"},
    {70, "Sharing temporarily paused"},
    {71, "Network request not accepted"},
    {72, "Print or disk redirection paused"},
    {80, "File exists"},
    {82, "Cannot make directory entry"},
    {83, "Fail on INT 24"},
    {84, "Too many redirections"},
    {85, "Duplicate redirection"},
    {86, "Invalid password"},
    {87, "Invalid parameter"},
    {88, "Network data fault"},
};

}  // namespace

// The result is never null and needs no freeing, and a later call does not overwrite it. A
// negative int passed here, such as -1, converts to a huge unsigned value and gets the fallback
// text.
const char* error_text(unsigned code) {
  // A linear search, so a new row may go anywhere in the table; if a number were listed twice, the
  // first row would win. Code 21 stops at "Drive not ready", while 14 has no row and runs through
  // to the end.
  for (const ErrorText& e : errorTexts) {
    if (e.code == code) return e.text;
  }
  // Zero does not end up here: it has its own row, "No error".
  return "Unknown error";
}

}  // namespace dos
