// Reading vorlane.cfg at start-up, and the configuration of a first start.
#include <cstring>

#include "platform/win/windows.h"
#include "vrlite/app/app.h"
#include "vrlite/config/config.h"
#include "vrlite/config/config_strings.h"

namespace {

inline constexpr LONG MAX_CONFIG_FILE = 32768;

// The header, the first node of each list and the root, linked; null when
// one cannot be allocated (the allocator has said so).
ConfigRoot* new_empty_root(HWND main_window) {
  ConfigHeader* header = new_config_header(main_window);
  if (header == nullptr) return nullptr;
  SlotRecord* slots = new_slot_record();
  if (slots == nullptr) return nullptr;
  ConfigRecord* records = new_config_record();
  if (records == nullptr) return nullptr;
  ExclusionEntry* exclusions = new_exclusion_entry();
  if (exclusions == nullptr) return nullptr;
  ConfigRoot* root = new_config_root();
  if (root == nullptr) return nullptr;
  root->header = header;
  root->slotList = slots;
  root->configList = records;
  root->exclusionList = exclusions;
  return root;
}

void startup_error(HWND main_window, int string_id) {
  show_config_error(main_window, string_id, CONFIG_CAPTION, 0);
}

void free_buffer(HGLOBAL block) {
  GlobalUnlock(block);
  GlobalFree(block);
}

// Step two of the load: the header re-read by the file's bare name, then the
// sections from the buffer. Null when it fails (the reason has been shown).
ConfigRoot* parse_file(HWND main_window, const BYTE* data, LONG size) {
  bool version3 = data[0] == CONFIG_VERSION;
  ConfigRoot* root = new_empty_root(main_window);
  if (root == nullptr) return nullptr;

  OFSTRUCT info;
  HFILE file = OpenFile("vorlane.cfg", &info, OF_READ);
  if (file == HFILE_ERROR) {
    startup_error(main_window, STR_OPEN_ERROR);
    return nullptr;
  }
  BYTE header[cfg_offset::header_size];
  UINT want = version3 ? cfg_offset::header_size : cfg_offset::old_header_size;
  UINT got = _lread(file, header, want);
  _lclose(file);
  if (got == static_cast<UINT>(HFILE_ERROR) || got < want) {
    startup_error(main_window, STR_READ_ERROR);
    return nullptr;
  }
  load_header(header, version3, root->header);
  // The stored byte is the diskette number's low byte, read back unsigned:
  // diskettes 128 to 255 come back as themselves, not as negative numbers
  // that no marker could carry.
  currentDisk = static_cast<unsigned char>(root->header->diskNumber);
  if (!parse_sections(data, static_cast<std::size_t>(size), version3, root, program_node_maker())) return nullptr;
  root->header->version = CONFIG_VERSION;
  return root;
}

}  // namespace

ConfigRoot* default_configuration(HWND main_window) {
  struct DefaultExclusion {
    const char* pattern;
    int comment;
  };
  static const DefaultExclusion defaults[] = {
      {"*.EXE", STR_PROGRAMS}, {"*.COM", STR_PROGRAMS}, {"*.SYS", STR_DOS_DRIVERS}};

  ConfigRoot* root = new_empty_root(main_window);
  if (root == nullptr) return nullptr;
  set_default_header(root->header);
  ExclusionEntry* entry = root->exclusionList;
  for (const DefaultExclusion& d : defaults) {
    if (entry->pattern[0] != 0) {
      ExclusionEntry* next = new_exclusion_entry();
      if (next == nullptr) return nullptr;
      entry->next = next;
      next->prev = entry;
      entry = next;
    }
    std::strcpy(entry->pattern, d.pattern);
    std::strncpy(entry->comment, load_string(d.comment, 0), EXCL_TEXT_SIZE - 1);
  }
  return root;
}

ConfigRoot* load_configuration(HWND main_window) {
  char path[PATH_SIZE];
  if (!program_file_path(path, "vorlane.cfg")) return default_configuration(main_window);
  HFILE file = _lopen(path, OF_READWRITE);
  if (file == HFILE_ERROR) return default_configuration(main_window);

  LONG size = _llseek(file, 0, 2);
  _llseek(file, 0, 0);
  HGLOBAL block = nullptr;
  BYTE* data = nullptr;
  if (size >= 0 && size < MAX_CONFIG_FILE) {
    block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(size > 0 ? size : 1));
    if (block != nullptr) data = static_cast<BYTE*>(GlobalLock(block));
  }
  if (data == nullptr) {
    if (block != nullptr) GlobalFree(block);
    _lclose(file);
    startup_error(main_window, STR_MEMORY_ERROR);
    return nullptr;
  }
  UINT got = size > 0 ? _lread(file, data, static_cast<UINT>(size)) : 0;
  _lclose(file);
  if (got == 0 || got == static_cast<UINT>(HFILE_ERROR)) {
    free_buffer(block);
    startup_error(main_window, STR_READ_ERROR);
    return nullptr;
  }
  ConfigRoot* root = parse_file(main_window, data, static_cast<LONG>(got));
  free_buffer(block);
  return root;
}
