// Fuzz target for the vorlane.cfg parser: any bytes parse without reading
// outside them, and what a parse keeps is stable: writing it, parsing that
// and writing again gives the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "vrlite/config/config_bytes.h"

namespace {

bool vector_sink(void* context, const BYTE* bytes, std::size_t count) {
  auto* out = static_cast<std::vector<BYTE>*>(context);
  out->insert(out->end(), bytes, bytes + count);
  return true;
}

// Parses as the loader does; null when the header is short.
ConfigRoot* parse(const BYTE* data, std::size_t size) {
  bool v3 = size > 0 && data[0] == CONFIG_VERSION;
  std::size_t header = v3 ? cfg_offset::header_size : cfg_offset::old_header_size;
  if (size < header) return nullptr;
  ConfigRoot* root = new_host_configuration();
  load_header(data, v3, root->header);
  if (!parse_sections(data, size, v3, root, host_node_maker())) std::abort();
  root->header->version = CONFIG_VERSION;
  return root;
}

std::vector<BYTE> save(ConfigRoot* root) {
  std::vector<BYTE> out;
  prepare_header_for_save(root, root->header->diskNumber);
  write_configuration(root, vector_sink, &out);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so that reading one byte too far is caught.
  BYTE* copy = static_cast<BYTE*>(std::malloc(size == 0 ? 1 : size));
  if (size != 0) std::memcpy(copy, data, size);
  ConfigRoot* root = parse(copy, size);
  std::free(copy);
  if (root == nullptr) return 0;
  std::vector<BYTE> first = save(root);
  free_host_configuration(root);

  ConfigRoot* again = parse(first.data(), first.size());
  if (again == nullptr) std::abort();
  std::vector<BYTE> second = save(again);
  free_host_configuration(again);
  if (first != second) std::abort();
  return 0;
}
