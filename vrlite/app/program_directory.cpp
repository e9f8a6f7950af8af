// The program directory and the names of the files in it.
#include <cstdio>
#include <cstring>

#include "vrlite/app/app.h"

char programDirectory[PATH_SIZE];

BOOL program_file_path(LPSTR out, LPCSTR name) {
  std::size_t length = std::strlen(programDirectory);
  const char* separator = length > 0 && programDirectory[length - 1] == '\\' ? "" : "\\";
  int n = std::snprintf(out, PATH_SIZE, "%s%s%s", programDirectory, separator, name);
  if (n < 0 || n >= PATH_SIZE) {
    out[0] = 0;
    return FALSE;
  }
  return TRUE;
}
