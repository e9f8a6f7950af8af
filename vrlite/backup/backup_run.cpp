// backup_run: the Start command of the backup dialog. It reads and checks
// the options, prepares the buffers, the status window and the first
// diskette, walks each selected source entry (again, incrementally, on a new
// diskette after the full-diskette prompt), runs the selection once more for
// a file that waited for a later diskette, and ends with the last-backup
// stamp and the completion report.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/dos/dos.h"
#include "vrlite/app/app.h"
#include "vrlite/app/status_list.h"
#include "vrlite/backup/backup.h"
#include "vrlite/compress/compression_job.h"
#include "vrlite/config/backup_stamp.h"
#include "vrlite/config/config_records.h"
#include "vrlite/dialogs/move_display.h"
#include "vrlite/fs/backup_disk.h"
#include "vrlite/fs/dos_services.h"
#include "vrlite/fs/mirror_path.h"
#include "vrlite/fs/network.h"
#include "vrlite/fs/path_check.h"
#include "vrlite/fs/pump.h"
#include "vrlite/fs/selection.h"
#include "vrlite/fs/text.h"
#include "vrlite/purge/purge_engine.h"
#include "vrlite/resources/vrlite_ids.h"

std::uint32_t filesCopied = 0;

namespace {

constexpr int STR_SOURCE = 9;              // "Source"
constexpr int STR_MEMORY_SHORT = 98;       // "Not enough memory to read source file\r"
constexpr int STR_BYTES_AVAILABLE = 99;    // " bytes available."
constexpr int STR_DESTINATION = 117;       // "Destination"
constexpr int STR_NOT_FOUND = 126;         // "\rDirectory or filename does not exist."
constexpr int STR_DISK_IN_DRIVE = 276;     // "The disk in drive "
constexpr int STR_IS_FULL = 277;           // " is full.\rPlease replace this disk and click OK to continue."
constexpr int STR_SPLIT_NEEDS_REMOVABLE = 306;
constexpr int STR_PURGE_NEEDS_REMOVABLE = 307;
constexpr int STR_NOTHING_SELECTED = 308;  // "No selected configurations selected for backup."
constexpr int STR_START_WITH_DISK_1 = 311;
constexpr int STR_FILE_SKIPPED = 320;      // "A file was skipped in order to be backed up on a later disk."
constexpr int STR_INSERT_NEW_DISK = 321;
constexpr int STR_BACKUP_ABORTED = 325;
constexpr int STR_BACKUP_COMPLETED = 326;
constexpr int STR_STAMP_NOT_WRITTEN = 333;  // "Error writing last backup date/time."

constexpr int MAX_SOURCES = 64;
constexpr unsigned DESTINATION_CHECK = 0x9F;
// Hidden + system + directory: whether a diskette holds anything at all.
constexpr unsigned ANY_ENTRY_MASK = 0x16;

char message[3 * STRING_SLOT_SIZE + 2 * PATH_SIZE];

int box(HWND owner, const char* caption, UINT flags, bool beep = true) {
  if (beep) MessageBeep(0);
  return MessageBox(owner, message, caption, flags);
}

bool checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

BackupOptions read_options(HWND dialog) {
  BackupOptions options{};
  options.includeSubdirectories = checked(dialog, IDC_BU_SUBDIRECTORIES);
  options.verify = checked(dialog, IDC_BU_VERIFY);
  options.doExclusions = checked(dialog, IDC_BU_EXCLUSIONS);
  options.incremental = checked(dialog, IDC_BU_INCREMENTAL);
  options.splitFiles = checked(dialog, IDC_BU_SPLIT);
  options.purgeBeforeUse = checked(dialog, IDC_BU_PURGE);
  options.recreateTree = checked(dialog, IDC_BU_RECREATE);
  options.compress = checked(dialog, IDC_BU_COMPRESS);
  return options;
}

bool removable(char letter) { return GetDriveType(letter - 'A') == DRIVE_REMOVABLE; }

char drive_letter(const char* path) { return static_cast<char>(std::toupper(static_cast<unsigned char>(path[0]))); }

// The selected entries of the source list, in list order.
struct Sources {
  int count = 0;
  PathText entry[MAX_SOURCES];
};

void read_sources(HWND dialog, Sources& sources) {
  int selected[MAX_SOURCES];
  LRESULT n = SendDlgItemMessage(dialog, IDC_BU_SOURCES, LB_GETSELITEMS, MAX_SOURCES,
                                 reinterpret_cast<LPARAM>(selected));
  sources.count = 0;
  for (LRESULT i = 0; i < n && i < MAX_SOURCES; ++i) {
    char text[256] = "";
    if (SendDlgItemMessage(dialog, IDC_BU_SOURCES, LB_GETTEXTLEN, selected[i], 0) >= static_cast<LRESULT>(sizeof text)) {
      continue;
    }
    SendDlgItemMessage(dialog, IDC_BU_SOURCES, LB_GETTEXT, selected[i], reinterpret_cast<LPARAM>(text));
    text[PathText::capacity] = 0;
    sources.entry[sources.count++].copy(text);
  }
}

void show_status_number(int id, std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(value));
  SetDlgItemText(statusWindow, id, text);
}

// What the run holds and must give back on every way out.
struct Run {
  HWND dialog;
  BackupOptions options;
  DateWindow window;
  PathText destination;   // as the run uses it (a connected drive path for a network path)
  PathText remembered;    // put back after every source entry
  bool destination_connected = false;
  char letter = 0;        // of the destination drive
  bool buffers = false;
  Sources sources;
};

void release_buffers(Run& run) {
  if (!run.buffers) return;
  if (run.options.compress) {
    free_job_buffers();
  } else if (copyBufferBlock != nullptr) {
    GlobalUnlock(copyBufferBlock);
    GlobalFree(copyBufferBlock);
    copyBufferBlock = nullptr;
    copyBuffer = nullptr;
  }
  run.buffers = false;
}

void disconnect_destination(Run& run) {
  if (!run.destination_connected) return;
  PathText shown = run.remembered;
  disconnect_network_path(statusWindow != nullptr ? statusWindow : run.dialog, run.destination.chars, shown.c_str());
  run.destination_connected = false;
}

bool take_buffers(Run& run) {
  if (run.options.compress) {
    if (alloc_job_buffers() != 1) return false;
  } else {
    GlobalCompact(COPY_BUFFER_SIZE);
    copyBufferBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, COPY_BUFFER_SIZE);
    copyBuffer = copyBufferBlock != nullptr ? static_cast<char*>(GlobalLock(copyBufferBlock)) : nullptr;
    if (copyBuffer == nullptr) {
      if (copyBufferBlock != nullptr) GlobalFree(copyBufferBlock);
      copyBufferBlock = nullptr;
      std::snprintf(message, sizeof message, "%s%d%s", load_string(STR_MEMORY_SHORT, 0),
                    static_cast<int>(GlobalCompact(0)), load_string(STR_BYTES_AVAILABLE, 1));
      box(GetFocus(), "Vorlane Lite", MB_OK | MB_TASKMODAL | MB_ICONSTOP);
      return false;
    }
  }
  run.buffers = true;
  return true;
}

// Steps before the status window: false when the command stops here, with
// the user told why and nothing held.
bool prepare(Run& run) {
  HWND dialog = run.dialog;
  char typed[128] = "";
  GetDlgItemText(dialog, IDC_BU_DESTINATION, typed, sizeof typed);
  std::snprintf(verbBuffer, sizeof verbBuffer, "%s", load_string(STR_DESTINATION, 0));
  if (check_path(dialog, typed, DESTINATION_CHECK) != PATH_OK) {
    SetFocus(GetDlgItem(dialog, IDC_BU_DESTINATION));
    return false;
  }
  run.options = read_options(dialog);
  if (!take_date_window(dialog, BACKUP_DATES, &run.window)) return false;

  char destination[PATH_SIZE] = "";
  GetDlgItemText(dialog, IDC_BU_DESTINATION, destination, sizeof destination);
  run.remembered.copy(destination);
  run.destination.copy(destination);
  if (is_network_path(destination)) {
    const char* connected = connect_network_path(dialog, destination);
    if (connected == nullptr || !run.destination.copy(connected)) {
      if (connected != nullptr) {
        PathText drive;
        drive.copy("?:");
        drive.chars[0] = connected[0];
        disconnect_network_path(dialog, drive.chars, destination);
      }
      return false;
    }
    run.destination_connected = true;
    run.remembered = run.destination;
  }
  run.letter = drive_letter(run.destination.c_str());
  bool on_removable = removable(run.letter);
  if (run.options.compress && !on_removable) run.options.splitFiles = 0;

  int refusal = 0;
  if (run.options.splitFiles && !on_removable) refusal = STR_SPLIT_NEEDS_REMOVABLE;
  else if (run.options.purgeBeforeUse && !on_removable) refusal = STR_PURGE_NEEDS_REMOVABLE;
  if (refusal != 0) {
    std::snprintf(message, sizeof message, "%s", load_string(refusal, 0));
    box(dialog, nullptr, MB_OK, false);
    SetFocus(GetDlgItem(dialog, IDC_BU_DESTINATION));
    disconnect_destination(run);
    return false;
  }
  read_sources(dialog, run.sources);
  if (run.sources.count == 0) {
    std::snprintf(message, sizeof message, "%s", load_string(STR_NOTHING_SELECTED, 0));
    box(dialog, nullptr, MB_OK | MB_ICONEXCLAMATION);
    disconnect_destination(run);
    return false;
  }
  if (!run.options.incremental && run.options.splitFiles && currentDisk > 1) {
    std::snprintf(message, sizeof message, "%s", load_string(STR_START_WITH_DISK_1, 0));
    if (box(dialog, "Notice", MB_YESNO) == IDYES) {
      currentDisk = 1;
      SetDlgItemInt(dialog, IDC_BU_DISK, 1, FALSE);
    }
  }
  if (!take_buffers(run)) {
    disconnect_destination(run);
    return false;
  }
  return true;
}

// Whether the diskette in the drive holds any entry at all.
bool disk_holds_anything(char letter) {
  char pattern[8];
  std::snprintf(pattern, sizeof pattern, "%c:\\*.*", letter);
  dos::find_t entry{};
  UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
  bool any = dos::_dos_findfirst(pattern, ANY_ENTRY_MASK, &entry) == 0;
  SetErrorMode(previous);
  return any;
}

void walk(const Run& run, const PathText& source, const PathText& destination, const char* pattern,
          int incremental) {
  const BackupOptions& o = run.options;
  backup_tree(source.c_str(), destination.c_str(), o.includeSubdirectories, statusWindow, pattern,
              COPY_BUFFER_SIZE, run.window, o.doExclusions, incremental, o.splitFiles, o.purgeBeforeUse, o.compress);
}

// One source entry: prepared, walked, and walked again on each new diskette
// while the destination is full. False when the run is to end here (a
// network path not connected, a drive that is not ready).
bool back_up_entry(Run& run, const PathText& entry) {
  PathText source = entry;
  PathText shown = entry;
  bool source_connected = false;
  if (is_network_path(source.c_str())) {
    // The destination's check has let go of any password held before.
    std::snprintf(verbBuffer, sizeof verbBuffer, "%s", load_string(STR_SOURCE, 0));
    ask_network_password(statusWindow);
    const char* connected = connect_network_path(statusWindow, source.c_str());
    if (connected == nullptr) return false;
    if (!source.copy(connected)) {
      char drive[4] = {connected[0], ':', 0, 0};
      disconnect_network_path(statusWindow, drive, shown.c_str());
      return false;
    }
    source_connected = true;
  }
  auto disconnect_source = [&] {
    if (source_connected) disconnect_network_path(statusWindow, source.chars, shown.c_str());
    source_connected = false;
  };

  PathText destination = run.destination;
  char pattern[PATH_SIZE] = "";
  if (run.options.recreateTree) {
    const char* found = mirror_source_path(source.chars, destination.chars);
    if (found == nullptr) {
      disconnect_source();
      return false;
    }
    std::snprintf(pattern, sizeof pattern, "%s", found);
  } else {
    if (complete_source_spec(source.chars) != 1) {
      disconnect_source();
      return false;
    }
    const char* last = std::strrchr(source.c_str(), '\\');
    std::snprintf(pattern, sizeof pattern, "%s", last != nullptr ? last + 1 : source.c_str());
    std::size_t n = destination.length();
    if ((n == 0 || destination.chars[n - 1] != '\\') && !destination.append('\\')) {
      disconnect_source();
      return false;
    }
    if (drive_not_ready(drive_of(destination.c_str()))) {
      disconnect_source();
      return false;
    }
  }

  anyFileFound = 0;
  walk(run, source, destination, pattern, run.options.incremental);
  // A walk cancelled before its first file has not looked.
  if (!anyFileFound && cancelFlag == 0) {
    std::snprintf(message, sizeof message, "%s%s", source.c_str(), load_string(STR_NOT_FOUND, 0));
    box(statusWindow, "Notice", MB_OK);
  }
  while (out_of_space && cancelFlag == 0) {
    laterDiskNotice = 0;
    out_of_space = 0;
    std::snprintf(message, sizeof message, "%s%c%s", load_string(STR_DISK_IN_DRIVE, 0), run.letter,
                  load_string(STR_IS_FULL, 1));
    if (box(statusWindow, "Vorlane Lite", MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) {
      cancelFlag = 1;
      break;
    }
    if (run.options.purgeBeforeUse && disk_holds_anything(run.letter)) purge_disk(statusWindow, run.letter);
    read_split_table(run.letter);
    walk(run, source, destination, pattern, 1);
  }
  disconnect_source();
  return true;
}

void start_pass() {
  SetFocus(statusWindow);
  out_of_space = 0;
  show_status_number(IDC_BS_FILES, filesCopied);
  show_status_number(IDC_BS_BYTES, totalBytes);
  SetDlgItemText(statusWindow, IDC_BS_DISK_LABEL, "Disk Number");
  SetWindowText(statusWindow, "Backup Utility");
}

}  // namespace

void show_date_window(const DateWindow& window) {
  auto show = [](int id, unsigned date, unsigned time) {
    StampParts p = describe_stamp(date, time);
    char text[48];
    std::snprintf(text, sizeof text, "%d/%.2d/%d %d:%.2d %cm", p.month, p.day, p.year, p.hour, p.minute, p.ampm);
    SetDlgItemText(statusWindow, id, text);
  };
  if (window.lowerDate != NO_DATE_LIMITS.lowerDate) show(IDC_BS_NEWER, window.lowerDate, window.lowerTime);
  if (window.upperDate != NO_DATE_LIMITS.upperDate) show(IDC_BS_OLDER, window.upperDate, window.upperTime);
}

void backup_run(HWND dialog) {
  compressionJob.compressed_total = 0;
  laterDiskNotice = 0;
  cancelFlag = 0;
  static Run run;
  run = Run{};
  run.dialog = dialog;
  if (!prepare(run)) return;

  if (run.options.verify) set_verify(1);
  EnableWindow(dialog, FALSE);
  statusWindow = CreateDialog(hInstance, "VRDSKDSPLY", dialog, MOVEDISPLAY);
  linesListed = 0;
  totalBytes = 0;
  filesCopied = 0;
  if (removable(run.letter)) {
    request_backup_disk(run.letter, run.options.splitFiles, run.options.purgeBeforeUse, currentDisk < 1);
  }

  bool ended_early = false;
  for (;;) {
    start_pass();
    show_date_window(run.window);
    for (int i = 0; i < run.sources.count && cancelFlag == 0; ++i) {
      if (!back_up_entry(run, run.sources.entry[i])) {
        ended_early = true;
        break;
      }
    }
    if (ended_early || !laterDiskNotice || cancelFlag != 0) break;
    laterDiskNotice = 0;
    if (run.options.splitFiles) {
      if (currentDisk == noticeDisk) request_backup_disk(run.letter, 1, 0, 1);
    } else {
      std::snprintf(message, sizeof message, "%s %s", load_string(STR_FILE_SKIPPED, 0),
                    load_string(STR_INSERT_NEW_DISK, 1));
      if (box(dialog, "Notice", MB_OKCANCEL) != IDOK) cancelFlag = 1;
    }
    read_split_table(run.letter);
    if (cancelFlag != 0) break;
    run.options.incremental = 1;
    run.options.purgeBeforeUse = 0;
  }
  // A run that could not go on is no backup: no stamp, and the report says so.
  if (ended_early) cancelFlag = 1;

  if (run.options.verify) set_verify(0);
  release_buffers(run);
  disconnect_destination(run);
  if (run.options.splitFiles) SetDlgItemInt(dialog, IDC_BU_DISK, currentDisk > 0 ? currentDisk : 1, FALSE);
  if (cancelFlag == 0 && write_backup_stamp() != 1) {
    std::snprintf(message, sizeof message, "%s", load_string(STR_STAMP_NOT_WRITTEN, 0));
    box(GetFocus(), nullptr, MB_OK);
  }

  completionReport.fileCount = filesCopied;
  completionReport.byteCount = totalBytes;
  completionReport.storedBytes = run.options.compress ? compressionJob.compressed_total : totalBytes;
  std::snprintf(completionReport.caption, sizeof completionReport.caption, "%s",
                load_string(cancelFlag != 0 ? STR_BACKUP_ABORTED : STR_BACKUP_COMPLETED, 0));
  DialogBox(hInstance, "VRBUCMPLTE", statusWindow, BUCMPLTE);

  EnableWindow(dialog, TRUE);
  if (statusWindow != nullptr) DestroyWindow(statusWindow);
  statusWindow = nullptr;
  SetFocus(GetDlgItem(dialog, IDC_BU_SOURCES));
}
