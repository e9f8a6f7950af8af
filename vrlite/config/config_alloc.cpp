// Configuration nodes on the global heap, with the program's message when
// the heap has no room, and the removal of an exclusion entry.
#include "platform/win/windows.h"
#include "vrlite/app/app.h"
#include "vrlite/config/config_records.h"
#include "vrlite/config/config_strings.h"

namespace {

// Takes zeroed, locked blocks from the global heap for the configuration's nodes, and shows the
// memory error box when the heap gives none. The makers of list nodes share this one allocation
// and then put the record into its starting state, so a caller gets either a ready node or null
// after the message. A node pointer is the block's locked address; freeing finds the handle again
// from it. The three list makers are also bundled into one maker object for the parser.
void* alloc_node(DWORD size, HWND owner, UINT modality) {
  HGLOBAL block = GlobalAlloc(GHND, size);
  void* node = block != nullptr ? GlobalLock(block) : nullptr;
  if (node == nullptr) {
    if (block != nullptr) GlobalFree(block);
    show_config_error(owner, STR_MEMORY_ERROR, CONFIG_CAPTION, modality);
  }
  return node;
}

void* alloc_list_node(DWORD size) { return alloc_node(size, GetFocus(), MB_TASKMODAL); }

}  // namespace

void show_config_error(HWND owner, int string_id, LPCSTR caption, UINT modality) {
  MessageBeep(0);
  MessageBox(owner, load_string(string_id, 0), caption, MB_OK | MB_ICONSTOP | modality);
}

ConfigHeader* new_config_header(HWND owner) {
  return static_cast<ConfigHeader*>(alloc_node(sizeof(ConfigHeader), owner, 0));
}

SlotRecord* new_slot_record() {
  auto* record = static_cast<SlotRecord*>(alloc_list_node(sizeof(SlotRecord)));
  if (record != nullptr) init_slot_record(record);
  return record;
}

ConfigRecord* new_config_record() {
  auto* record = static_cast<ConfigRecord*>(alloc_list_node(sizeof(ConfigRecord)));
  if (record != nullptr) init_config_record(record);
  return record;
}

ExclusionEntry* new_exclusion_entry() {
  auto* entry = static_cast<ExclusionEntry*>(alloc_list_node(sizeof(ExclusionEntry)));
  if (entry != nullptr) init_exclusion_entry(entry);
  return entry;
}

// No init step follows: the zeroed block already has null for the header and the lists until the
// caller links them.
ConfigRoot* new_config_root() { return static_cast<ConfigRoot*>(alloc_list_node(sizeof(ConfigRoot))); }

void free_config_node(void* node) {
  if (node == nullptr) return;
  // Nodes keep no handle of their own, so it is looked up from the address.
  HGLOBAL block = GlobalHandle(node);
  if (block == nullptr) return;
  GlobalUnlock(block);
  GlobalFree(block);
}

ExclusionEntry* remove_exclusion_entry(ExclusionEntry* entry) {
  ExclusionEntry* prev = entry->prev;
  ExclusionEntry* next = entry->next;
  if (prev != nullptr) prev->next = next;
  if (next != nullptr) next->prev = prev;
  free_config_node(entry);
  // The neighbour to carry on with is the previous entry, or the next one when the head was
  // removed.
  ExclusionEntry* current = prev != nullptr ? prev : next;
  // A survivor without a predecessor is the head, so the root must point to it and not to a node
  // just freed.
  if (current != nullptr && current->prev == nullptr && configRoot != nullptr) configRoot->exclusionList = current;
  return current;
}

const ConfigNodeMaker& program_node_maker() {
  static const ConfigNodeMaker maker{new_slot_record, new_config_record, new_exclusion_entry};
  return maker;
}
