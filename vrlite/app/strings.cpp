// Numbered strings of the string table, loaded into five text slots.
#include <cstdio>

#include "vrlite/app/app.h"

namespace {
char stringSlots[STRING_SLOTS][STRING_SLOT_SIZE];
}

char* load_string(int id, int slot) {
  if (slot < 0 || slot >= STRING_SLOTS) slot = 0;
  char* text = stringSlots[slot];
  if (LoadString(hInstance, static_cast<UINT>(id), text, 256) == 0) {
    std::snprintf(text, STRING_SLOT_SIZE, "Error loading resource string ID number %d.%d", id, slot);
  }
  return text;
}
