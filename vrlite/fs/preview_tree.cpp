// The preview walk: counts the files and bytes a run with these settings
// would take, level by level in the walk order, without copying anything.
#include "vrlite/app/app.h"
#include "vrlite/fs/pump.h"
#include "vrlite/fs/selection.h"
#include "vrlite/resources/vrlite_ids.h"

namespace {

// The field that shows the path being looked at.
HWND scanning_field(HWND owner) {
  HWND field = owner ? GetDlgItem(owner, IDC_SCANNING_PATH) : nullptr;
  if (field == nullptr && statusWindow != nullptr) field = GetDlgItem(statusWindow, IDC_SCANNING_PATH);
  return field;
}

// The last-write stamp of a file, read from the open file with
// critical-error prompts suppressed. False when it cannot be opened.
bool file_stamp(const char* path, unsigned* date, unsigned* time) {
  UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
  int handle = -1;
  bool read = false;
  if (dos::_dos_open(path, dos::O_ACCESS_READ, &handle) == 0) {
    read = dos::_dos_getftime(handle, date, time) == 0;
    dos::_dos_close(handle);
  }
  SetErrorMode(previous);
  return read;
}

void count_file(std::uint32_t size) {
  if (previewTotals.fileCount < 0xFFFFu) ++previewTotals.fileCount;
  std::uint32_t room = 0xFFFFFFFFu - previewTotals.byteCount;
  previewTotals.byteCount += size < room ? size : room;
}

}  // namespace

void preview_tree(const char* pattern, int include_subdirectories, HWND owner, const char* file_pattern,
                  const DateWindow& window, int do_exclusions, int incremental) {
  PathText level;
  if (!level.copy(pattern)) return;
  HWND shown = scanning_field(owner);

  dos::find_t entry{};
  bool more = dos::_dos_findfirst(level.c_str(), FILE_SEARCH_MASK, &entry) == 0;
  while (more) {
    if (cancelFlag) break;
    // Every pending message before the entry; Cancel is seen at the next test.
    if (pump_one_message()) continue;
    PathText path;
    if (entry_path(path, level.c_str(), entry.name)) {
      anyFileFound = 1;
      if (shown) SetWindowText(shown, path.c_str());
      unsigned date = 0, time = 0;
      if (passes_exclusions(path.c_str(), do_exclusions) && file_stamp(path.c_str(), &date, &time) &&
          passes_stamp(date, time, static_cast<unsigned char>(entry.attrib), window, incremental)) {
        count_file(entry.size);
      }
    }
    more = dos::_dos_findnext(&entry) == 0;
  }

  cut_to_directory(level);
  if (!include_subdirectories) return;
  PathText all = level;
  if (!all.append("*.*")) return;
  more = dos::_dos_findfirst(all.c_str(), SUBDIRECTORY_SEARCH_MASK, &entry) == 0;
  while (more) {
    if (cancelFlag) return;
    if (pump_one_message()) continue;
    PathText below;
    if (walks_into(entry) && subdirectory_pattern(below, level.c_str(), entry.name, file_pattern)) {
      preview_tree(below.c_str(), 1, owner, file_pattern, window, do_exclusions, incremental);
    }
    more = dos::_dos_findnext(&entry) == 0;
  }
}
