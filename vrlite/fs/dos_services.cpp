// The program's own DOS routines over the DOS services: free and total bytes,
// the verify flag, masked attribute setting, directory chains and the cut
// after a path's last backslash.
#include "vrlite/fs/dos_services.h"

#include <cstring>

#include "platform/dos/dos.h"

namespace {

constexpr std::size_t PATH_BUFFER = 80;  // 79 characters and the terminator
constexpr unsigned SETTABLE_ATTRIBUTES = 0x27;

// Copies path into an 80-byte buffer; 0 when it does not fit.
int copy_path(char* out, const char* path) {
  std::size_t length = std::strlen(path);
  if (length >= PATH_BUFFER) return 0;
  std::memcpy(out, path, length + 1);
  return 1;
}

// A drive root ("E:\") or shorter: nothing above it can be made.
int is_root(const char* path) { return std::strlen(path) <= 3; }

// "E:\A\B\" becomes "E:\A\B"; a root keeps its backslash.
void drop_trailing_backslash(char* path) {
  std::size_t length = std::strlen(path);
  if (length > 3 && path[length - 1] == '\\') path[length - 1] = '\0';
}

// Shortens path to its parent ("E:\A\B" to "E:\A", "E:\A" to "E:\"); 0 when
// it has none, so that no caller can go round in circles.
int parent_of(char* path) {
  drop_trailing_backslash(path);
  char* last = std::strrchr(path, '\\');
  if (last == nullptr) return 0;
  last[1] = '\0';
  drop_trailing_backslash(path);
  return 1;
}

int is_directory(const char* path) {
  unsigned attributes = 0;
  return dos::_dos_getfileattr(path, &attributes) == 0 && (attributes & dos::_A_SUBDIR) != 0;
}

// A directory just made takes the attributes of its counterpart in the
// source, unless it has none or that is a drive root.
void take_attributes(const char* directory, const char* counterpart) {
  unsigned attributes = 0;
  if (counterpart == nullptr || is_root(counterpart)) return;
  if (dos::_dos_getfileattr(counterpart, &attributes) == 0) set_attributes(directory, attributes);
}

// counterpart: the source directory at the same depth, or null for none.
int make_chain(const char* destination, const char* counterpart) {
  if (is_directory(destination)) return 1;
  if (dos::_mkdir(destination) == 0) {
    take_attributes(destination, counterpart);
    return 1;
  }

  char parent[PATH_BUFFER];
  copy_path(parent, destination);
  if (!parent_of(parent) || is_root(parent)) return 0;
  char upper[PATH_BUFFER];
  const char* upper_counterpart = nullptr;
  if (counterpart != nullptr && !is_root(counterpart)) {
    copy_path(upper, counterpart);
    if (parent_of(upper)) upper_counterpart = upper;
  }

  if (!make_chain(parent, upper_counterpart)) return 0;
  if (dos::_mkdir(destination) != 0) return 0;
  take_attributes(destination, counterpart);
  return 1;
}

}  // namespace

std::uint32_t free_bytes(int drive) {
  dos::diskfree_t space{};
  if (dos::_dos_getdiskfree(static_cast<unsigned>(drive), &space) != 0) return FREE_BYTES_UNKNOWN;
  return static_cast<std::uint32_t>(space.avail_clusters) * space.sectors_per_cluster * space.bytes_per_sector;
}

std::uint32_t total_bytes(int drive) {
  dos::diskfree_t space{};
  if (dos::_dos_getdiskfree(static_cast<unsigned>(drive), &space) != 0) return 0;
  return static_cast<std::uint32_t>(space.total_clusters) * space.sectors_per_cluster * space.bytes_per_sector;
}

void set_verify(int on) { dos::_dos_setverify(on); }

int set_attributes(const char* path, unsigned attributes) {
  return static_cast<int>(dos::_dos_setfileattr(path, attributes & SETTABLE_ATTRIBUTES));
}

int set_attributes_of_new_file(const char* path, unsigned attributes) {
  if ((attributes & SETTABLE_ATTRIBUTES) == dos::_A_ARCH) return 0;
  return set_attributes(path, attributes);
}

int create_directory_chain(const char* destination, const char* source) {
  char target[PATH_BUFFER];
  char counterpart[PATH_BUFFER];
  if (!copy_path(target, destination) || !copy_path(counterpart, source)) return 0;
  drop_trailing_backslash(target);
  drop_trailing_backslash(counterpart);
  return make_chain(target, counterpart);
}

int create_directories_for(const char* file_path, const char* source_file_path) {
  char directory[PATH_BUFFER];
  char source_directory[PATH_BUFFER];
  if (!copy_path(directory, file_path) || !copy_path(source_directory, source_file_path)) return 0;
  cut_after_last_backslash(directory);
  cut_after_last_backslash(source_directory);
  return create_directory_chain(directory, source_directory);
}

int cut_after_last_backslash(char* path) {
  int length = static_cast<int>(std::strlen(path));
  char* last = std::strrchr(path, '\\');
  if (last != nullptr) last[1] = '\0';
  return length;
}

void cut_after_last_backslash_in_place(char* path) { cut_after_last_backslash(path); }
