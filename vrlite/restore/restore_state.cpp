// The restore state and the small services the engine's parts share: the
// status window's fields, counting a restored file, and the messages of
// opening a backup copy, a drive that went away and a cancel half-way.
#include <cstdio>
#include <cstring>

#include "platform/dos/dos.h"
#include "vrlite/app/app.h"
#include "vrlite/app/status_list.h"
#include "vrlite/fs/dos_services.h"
#include "vrlite/fs/pump.h"
#include "vrlite/resources/vrlite_ids.h"
#include "vrlite/restore/restore.h"
#include "vrlite/restore/restore_internal.h"

// Holds the restore's shared counters, flags and passwords, and gives the copying code its window
// output, error messages and small file services. Progress goes through a cache of what the status
// window last showed, so that repeated calls for one file write a field only when it changes.
// Failures are told here and passed on through cancelFlag: once it is set, the dialog's restore
// loops end, while a failure that leaves it alone costs one file.
std::uint32_t files_restored = 0;
std::uint32_t total_restored = 0;
char pending_source[80] = "";
char pending_dest[80] = "";
unsigned pending_attributes = 0;
short pending = 0;
// Cleared by the dialog before each pass; found set afterwards, it makes the dialog run the pass
// again without asking for the next diskette.
short disk_changed = 0;
// Both passwords are filled by the dialog's path check and cleared when a run starts and again
// when it ends, so none outlives its restore.
Text<9> source_password;
Text<9> dest_password;

namespace restore_detail {

char* copy_buffer = nullptr;

namespace {

constexpr int STR_SOURCE_LABEL = 9;
constexpr int STR_DRIVE = 55;
constexpr int STR_NOT_READY = 56;
constexpr int STR_PARTIAL_DELETED = 79;
constexpr int STR_FUNCTION_ABORTED = 83;
constexpr int STR_AS = 90;
constexpr int STR_COMPARING = 91;
constexpr int STR_RESTORING = 92;
constexpr int STR_VERSUS = 93;
constexpr int STR_CANCEL_RESTORE = 95;
constexpr int STR_FILE_ERROR_CAPTION = 97;
constexpr int STR_FILE_ERROR_OPENING = 100;
constexpr int STR_SHARING_VIOLATION = 104;

// The activity the status window's two labels show (0: as its template
// has them), and the two paths under them: each field changes only when
// what it shows does (a file is compared, then restored, under the same paths).
int labelledActivity = 0;
PathText shownPaths[2];

// An empty cache entry means the field's content is unknown, so the path is written. A path that
// does not fit the cache leaves it empty too, which costs a rewrite next time but never compares
// against a cut-off path.
void show_path(int control, PathText& shown, const char* path) {
  if (!shown.empty() && std::strcmp(shown.c_str(), path) == 0) return;
  show(control, path);
  if (!shown.copy(path)) shown.clear();
}

void show_activity(int activity_id, const char* first, int second_id, const char* second) {
  if (activity_id != labelledActivity) {
    show(IDC_RS_ACTIVITY, load_string(activity_id, 0));
    show(IDC_RS_SECOND, load_string(second_id, 0));
    labelledActivity = activity_id;
  }
  show_path(IDC_RS_PATH, shownPaths[0], first);
  show_path(IDC_RS_OTHER_PATH, shownPaths[1], second);
}

}  // namespace

// Must go with each new status window: with the old cache, a path equal to the last one shown
// would be taken as already there and its field would stay blank.
void forget_status_labels() {
  labelledActivity = 0;
  shownPaths[0].clear();
  shownPaths[1].clear();
}

void show(int control, const char* text) {
  if (statusWindow == nullptr) return;
  if (HWND hwnd = status_item(statusWindow, control)) SetWindowText(hwnd, text);
}

void show_number(int control, std::uint32_t value) { show_status_number(statusWindow, control, value); }

void show_comparing(const char* source, const char* target) {
  show_activity(STR_COMPARING, source, STR_VERSUS, target);
}

void show_restoring(const char* source, const char* target) {
  show_activity(STR_RESTORING, source, STR_AS, target);
}

// The counters advance even without a status window; only the list line needs one. The list gets
// the bare name: C:\DATA\A.TXT is listed as A.TXT.
void count_restored_file(int& count, const char* target, std::uint32_t bytes) {
  ++count;
  ++files_restored;
  total_restored += bytes;
  show_number(IDC_RS_FILES, files_restored);
  show_number(IDC_RS_TOTAL, total_restored);
  if (statusWindow == nullptr) return;
  const char* name = std::strrchr(target, '\\');
  list_status_line(statusWindow, IDC_RS_LIST, name != nullptr ? name + 1 : target, RESTORED_LIST_LINES);
}

void tell(HWND owner, const char* text, const char* caption, UINT type) {
  MessageBeep(0);
  MessageBox(owner, text, caption, type);
}

const char* file_error_caption() { return load_string(STR_FILE_ERROR_CAPTION, 4); }

char drive_letter(const char* path) {
  char letter = path[0];
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter >= 'A' && letter <= 'Z' && path[1] == ':') return letter;
  // _getdrive counts from 1 for A, so drive 3 gives 'A' + 3 - 1 = 'C'.
  return static_cast<char>('A' + dos::_getdrive() - 1);
}

// With critical errors failing at once, an empty drive gives an error result instead of a system
// prompt. free_bytes takes drive numbers from 1, so 'C' is asked as 3.
bool drive_not_ready(char letter) {
  UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
  bool not_ready = free_bytes(letter - 'A' + 1) == FREE_BYTES_UNKNOWN;
  SetErrorMode(previous);
  return not_ready;
}

void tell_not_ready(int label_id, char letter) {
  char text[STRING_SLOT_SIZE * 3];
  std::snprintf(text, sizeof text, "%s %s%c%s", load_string(label_id, 0), load_string(STR_DRIVE, 1), letter,
                load_string(STR_NOT_READY, 2));
  tell(statusWindow, text, nullptr, MB_OK | MB_ICONEXCLAMATION);
  cancelFlag = 1;
}

bool confirm_cancel(const char* target) {
  char text[STRING_SLOT_SIZE * 2 + 96];
  std::snprintf(text, sizeof text, "%s %s %s", load_string(STR_CANCEL_RESTORE, 0), target,
                load_string(STR_PARTIAL_DELETED, 1));
  MessageBeep(0);
  if (MessageBox(GetFocus(), text, nullptr, MB_YESNO) == IDYES) return true;
  // The flag was set by the cancel request, so a No has to take it back or the run would still
  // stop; a Yes leaves it set.
  cancelFlag = 0;
  return false;
}

int open_backup_copy(const char* source) {
  UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
  int handle = dos::_open(source, dos::_O_RDONLY | dos::_O_BINARY);
  // Taken before any other call can overwrite the error of the open.
  int error = dos::_doserrno;
  SetErrorMode(previous);
  if (handle != -1) return handle;
  char text[STRING_SLOT_SIZE * 2 + 96];
  if (error == dos::ERROR_ACCESS_DENIED || error == dos::ERROR_SHARING_VIOLATION) {
    std::snprintf(text, sizeof text, "%s%s", load_string(STR_SHARING_VIOLATION, 0), source);
    tell(GetFocus(), text, file_error_caption(), MB_OK | MB_TASKMODAL | MB_ICONINFORMATION);
    return -1;
  }
  char letter = drive_letter(source);
  // A missing path may only mean that the diskette is out, so the drive itself is asked before the
  // message is chosen. If it answers, the general opening error below is told.
  if ((error == dos::ERROR_FILE_NOT_FOUND || error == dos::ERROR_PATH_NOT_FOUND || error == dos::ERROR_NOT_READY) &&
      drive_not_ready(letter)) {
    tell_not_ready(STR_SOURCE_LABEL, letter);
    return -1;
  }
  std::snprintf(text, sizeof text, "%s%s%s", load_string(STR_FILE_ERROR_OPENING, 0), source,
                load_string(STR_FUNCTION_ABORTED, 1));
  tell(GetFocus(), text, file_error_caption(), MB_OK | MB_TASKMODAL | MB_ICONEXCLAMATION);
  cancelFlag = 1;
  return -1;
}

void delete_file(const char* path) {
  if (path[0] == 0 || dos::remove(path) == 0) return;
  // DOS refuses to delete a read-only file until that attribute is cleared.
  dos::_dos_setfileattr(path, dos::_A_NORMAL);
  dos::remove(path);
}

std::uint32_t stamp_of(const char* path, std::uint32_t* size) {
  dos::stat_t info{};
  if (dos::_stat(path, &info) != 0) {
    if (size != nullptr) *size = 0;
    return 0;
  }
  if (size != nullptr) *size = info.size;
  // With the date in the high half, stamps compare as plain numbers, date first and then time:
  // date 0x1E21 and time 0x6000 give 0x1E216000. The cast comes before the shift so that the
  // date's top bits are kept.
  return static_cast<std::uint32_t>(info.date) << 16 | info.time;
}

}  // namespace restore_detail
