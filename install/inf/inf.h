// The setup script VRLITE.INF: finding it, loading it into its normalised
// image, and the lookups by section, key and field that the rest of the
// installer uses.
//
// The image is a run of NUL-terminated lines; a section header line ("[name]")
// is preceded by one extra NUL, so that the lines of a section end at a double
// NUL, and the whole image ends with NUL, NUL, 0x1A. A line pointer points at
// the first character of one line; null means "no line".
//
// Every routine that writes text takes the size of its output buffer and
// writes at most size - 1 characters and the terminating zero.
#pragma once

#include <cstddef>

#include "platform/win/windows.h"

using LPINF = char*;  // the first byte of a script image (a locked global block)

// The image that lookups given a null image use; the first image opened
// successfully becomes it.
extern LPINF pinfDefault;

// Opens and loads a script: the name as given; the destination directory +
// "SYSTEM" + name; the destination directory + name; the name along PATH.
// A null name means string 436 of the program's string table. Null when none
// opens or there is not enough memory.
LPINF INFOPEN(LPCSTR file);
// Frees the image (clears the default when it was the default).
void INFCLOSE(LPINF inf);
// Sets the default image; returns the previous one.
LPINF INFSETDEFAULT(LPINF inf);

// The first line of the section, or null when the section is missing or empty.
LPSTR INFFINDSECTION(LPINF inf, LPCSTR section);
// TRUE and the key's value in out, or FALSE and an empty out.
BOOL INFGETPROFILESTRING(LPINF inf, LPCSTR section, LPCSTR key, LPSTR out, int size);
// "section.key" (split at the last '.') looked up in the default image.
BOOL INFLOOKUP(LPCSTR name, LPSTR out, int size);
// Field n of the line (0: the key of a key=value line); TRUE and the field,
// or FALSE and an empty out.
BOOL INFPARSEFIELD(LPCSTR line, int n, LPSTR out, int size);
// The next line of the same section, or null at the section's end.
LPSTR INFNEXTLINE(LPCSTR line);
// The number of lines from line to the end of its section (0 for null).
int INFLINECOUNT(LPCSTR line);
// Replaces the text of the window and of all its descendants by the script's
// value of that text, where the text names a section.key that exists.
void INFDLGFIXUP(HWND hwnd);

// Loads the script read from an open file into a new image (null: no memory).
LPINF infLoadFile(HFILE file);
// The same from bytes in memory (the fuzz target and the tests use it).
LPINF infLoadBytes(const unsigned char* bytes, std::size_t size);
