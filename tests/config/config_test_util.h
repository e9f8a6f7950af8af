// Helpers of the configuration byte tests: parse a byte vector into a host
// configuration and write one back.
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "vrlite/config/config_bytes.h"

namespace cfgtest {

using Bytes = std::vector<BYTE>;

// Moves configurations between memory and byte vectors, so that the tests need no files. A new
// root already has a first node in each list, which the add helpers fill before they append more.
// Parsing reads the header first and then the sections; saving prepares the header and collects
// the output through a sink. Appended nodes have no owner but their root.
struct RootDeleter {
  void operator()(ConfigRoot* root) const { free_host_configuration(root); }
};
using Root = std::unique_ptr<ConfigRoot, RootDeleter>;

inline Root fresh_root() { return Root(new_host_configuration()); }

// As the loader does: the header from the first 53 (27) bytes, then the sections.
inline Root parse(const Bytes& bytes) {
  Root root = fresh_root();
  bool v3 = !bytes.empty() && bytes[0] == CONFIG_VERSION;
  std::size_t header = v3 ? cfg_offset::header_size : cfg_offset::old_header_size;
  // Null stands for a file shorter than its header, so callers test the result before using it.
  if (bytes.size() < header) return nullptr;
  load_header(bytes.data(), v3, root->header);
  if (!parse_sections(bytes.data(), bytes.size(), v3, root.get(), host_node_maker())) return nullptr;
  // Set after the sections are read, so that an older file is written back as version 3.
  root->header->version = CONFIG_VERSION;
  return root;
}

inline bool vector_sink(void* context, const BYTE* bytes, std::size_t count) {
  auto* out = static_cast<Bytes*>(context);
  out->insert(out->end(), bytes, bytes + count);
  return true;
}

inline Bytes save(ConfigRoot* root, short disk = 0) {
  Bytes out;
  // Replaces the header's diskette number by the argument, which is 0 unless the caller passes
  // one.
  prepare_header_for_save(root, disk);
  write_configuration(root, vector_sink, &out);
  return out;
}

inline WORD word_at(const Bytes& b, std::size_t offset) { return static_cast<WORD>(b[offset] | (b[offset + 1] << 8)); }

template <typename T>
T* append(T* first, T* node) {
  // Needs a non-null first node.
  T* last = first;
  while (last->next != nullptr) last = last->next;
  last->next = node;
  node->prev = last;
  return node;
}

inline ExclusionEntry* add_exclusion(ConfigRoot* root, const char* pattern, const char* comment) {
  ExclusionEntry* e = root->exclusionList;
  if (e->pattern[0] != 0) e = append(root->exclusionList, host_node_maker().exclusion_entry());
  std::strcpy(e->pattern, pattern);
  std::strcpy(e->comment, comment);
  return e;
}

inline ConfigRecord* add_record(ConfigRoot* root, const char* path1, const char* password1, int places) {
  ConfigRecord* r = root->configList;
  if (r->path1[0] != 0) r = append(root->configList, host_node_maker().config_record());
  r->lead = 'B';
  std::strcpy(r->path1, path1);
  std::strcpy(r->password1, password1);
  std::strcpy(r->path2, "A:\\");
  for (int i = 0; i < places; ++i) {
    r->slots[i].owner = r;
    r->slots[i].entry.valueB = static_cast<short>(i + 1);
    // Runs from -2 down, clear of the -1 that marks an unsaved slot entry; at most sixteen places
    // fit.
    r->slots[i].entry.valueA = static_cast<short>(-i - 2);
    std::memcpy(r->slots[i].entry.marks, i % 2 ? "YNYNYNY" : "NNNYYYN", SLOT_MARKS);
  }
  return r;
}

}  // namespace cfgtest
