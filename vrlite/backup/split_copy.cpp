// split_copy_file: a plain file across diskettes.
#include "vrlite/backup/split_copy.h"

#include <cctype>
#include <cstdio>

#include "platform/dos/dos.h"
#include "vrlite/app/app.h"
#include "vrlite/backup/backup_state.h"
#include "vrlite/config/config_records.h"
#include "vrlite/fs/backup_disk.h"
#include "vrlite/fs/dos_services.h"
#include "vrlite/fs/pump.h"
#include "vrlite/fs/text.h"

namespace {

constexpr int STR_FILE_ERROR_CAPTION = 97;
constexpr int STR_FILE_ERROR_OPENING = 100;
constexpr int STR_FILE_ERROR_READING = 101;
constexpr int STR_CANCEL_WHILE_SPLITTING = 317;
constexpr int STR_SET_NO_LONGER_VALID = 318;
constexpr int STR_SURE_TO_CANCEL = 319;

constexpr int SOURCE_CONTROL = 331;
constexpr int DEST_CONTROL = 332;
constexpr int SIZE_CONTROL = 334;
constexpr int COPIED_CONTROL = 337;

struct SplitCopy {
  const char* source_path;
  const char* dest_path;
  short first_disk;
  unsigned attributes;
  int source = -1;
  int dest = -1;
  unsigned date = 0, time = 0;
  long written = 0;  // bytes in all fragments so far
  UINT previous_mode = 0;
};

void tell_path(int id, const char* path, const char* caption, bool beep) {
  char text[STRING_SLOT_SIZE + PATH_SIZE];
  std::snprintf(text, sizeof text, "%s%s", load_string(id, 0), path);
  if (beep) MessageBeep(0);
  MessageBox(GetFocus(), text, caption, MB_OK | MB_TASKMODAL);
}

void show_written(const SplitCopy& copy) {
  char text[24];
  std::snprintf(text, sizeof text, "%8ld", copy.written);
  SetDlgItemText(statusWindow, COPIED_CONTROL, text);
}

// The user pressed Cancel while a file is being cut: a Yes stops the copy
// (the cancel flag stays set), a No goes on as if nothing had happened.
bool confirm_cancel(bool while_copying) {
  char text[STRING_SLOT_SIZE * 3];
  if (while_copying) {
    std::snprintf(text, sizeof text, "%s %s %s", load_string(STR_CANCEL_WHILE_SPLITTING, 0),
                  load_string(STR_SET_NO_LONGER_VALID, 1), load_string(STR_SURE_TO_CANCEL, 2));
  } else {
    std::snprintf(text, sizeof text, "%s %s", load_string(STR_SET_NO_LONGER_VALID, 0),
                  load_string(STR_SURE_TO_CANCEL, 1));
  }
  MessageBeep(0);
  if (MessageBox(GetFocus(), text, "Notice", MB_YESNO) == IDYES) return true;
  cancelFlag = 0;
  return false;
}

// Messages pending are handled; true when the user then wants the copy to stop.
bool cancel_requested(bool while_copying) {
  pump_messages();
  return cancelFlag != 0 && confirm_cancel(while_copying);
}

int create_dest(const char* path) {
  return dos::_open(path, dos::_O_WRONLY | dos::_O_CREAT | dos::_O_TRUNC | dos::_O_BINARY,
                    dos::_S_IREAD | dos::_S_IWRITE);
}

// The missing directories of the destination, made after the source's.
bool make_directories(const SplitCopy& copy) {
  return create_directories_for(copy.dest_path, copy.source_path) != 0;
}

// A fragment is complete: it gets the source's stamp and attributes.
void close_fragment(SplitCopy& copy) {
  dos::_dos_setftime(copy.dest, copy.date, copy.time);
  dos::_close(copy.dest);
  copy.dest = -1;
  set_attributes(copy.dest_path, copy.attributes);
}

// Stops the copy: the fragment being written goes, the earlier ones stay.
int abandon(SplitCopy& copy) {
  dos::_close(copy.source);
  if (copy.dest != -1) dos::_close(copy.dest);
  copy.dest = -1;
  if (dos::remove(copy.dest_path) != 0) {
    dos::_dos_setfileattr(copy.dest_path, dos::_A_NORMAL);
    dos::remove(copy.dest_path);
  }
  return -1;
}

// Opens the fragment on the new diskette; false after the source was closed
// (and the failure told, except for directories that cannot be made).
bool open_next_fragment_on_disk(SplitCopy& copy) {
  copy.previous_mode = SetErrorMode(SEM_FAILCRITICALERRORS);
  copy.dest = create_dest(copy.dest_path);
  if (copy.dest == -1) {
    if (dos::_doserrno == dos::ERROR_ACCESS_DENIED) {
      dos::_dos_setfileattr(copy.dest_path, dos::_A_NORMAL);
    } else if (!make_directories(copy)) {
      dos::_close(copy.source);
      SetErrorMode(copy.previous_mode);
      return false;
    }
    copy.dest = create_dest(copy.dest_path);
    if (copy.dest == -1) {
      dos::_close(copy.source);
      tell_path(STR_FILE_ERROR_OPENING, copy.dest_path, nullptr, true);
      SetErrorMode(copy.previous_mode);
      return false;
    }
  }
  SetErrorMode(copy.previous_mode);
  return true;
}

}  // namespace

int split_copy_file(const char* source_path, const char* dest_path, short first_disk, unsigned buffer_size,
                    unsigned attributes, short purge_before_use) {
  SplitCopy copy{source_path, dest_path, first_disk, attributes};
  char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(dest_path[0])));
  if (buffer_size > COPY_BUFFER_SIZE) buffer_size = COPY_BUFFER_SIZE;

  copy.previous_mode = SetErrorMode(SEM_FAILCRITICALERRORS);
  copy.source = dos::_open(source_path, dos::_O_RDONLY | dos::_O_BINARY);
  if (copy.source == -1) {
    SetErrorMode(copy.previous_mode);
    tell_path(STR_FILE_ERROR_OPENING, source_path, nullptr, false);
    return -1;
  }
  long size = dos::_filelength(copy.source);
  dos::_dos_getftime(copy.source, &copy.date, &copy.time);

  copy.dest = create_dest(dest_path);
  if (copy.dest == -1) {
    if (!make_directories(copy)) {
      dos::_close(copy.source);
      SetErrorMode(copy.previous_mode);
      return -1;
    }
    copy.dest = create_dest(dest_path);
    if (copy.dest == -1) {
      dos::_close(copy.source);
      tell_path(STR_FILE_ERROR_OPENING, dest_path, nullptr, true);
      SetErrorMode(copy.previous_mode);
      return -1;
    }
  }
  SetErrorMode(copy.previous_mode);
  SetDlgItemText(statusWindow, SOURCE_CONTROL, source_path);
  SetDlgItemText(statusWindow, DEST_CONTROL, dest_path);
  char text[24];
  std::snprintf(text, sizeof text, "%ld", size);
  SetDlgItemText(statusWindow, SIZE_CONTROL, text);
  SetDlgItemText(statusWindow, COPIED_CONTROL, "0");

  for (;;) {
    int got = dos::_read(copy.source, copyBuffer, buffer_size);
    if (got == 0) break;
    if (got < 0) {
      char caption[STRING_SLOT_SIZE];
      std::snprintf(caption, sizeof caption, "%s", load_string(STR_FILE_ERROR_CAPTION, 3));
      tell_path(STR_FILE_ERROR_READING, source_path, caption, true);
      return abandon(copy);
    }
    if (cancel_requested(true)) return abandon(copy);
    unsigned block = static_cast<unsigned>(got);
    int count = dos::_write(copy.dest, copyBuffer, block);
    unsigned done = count > 0 ? static_cast<unsigned>(count) : 0;
    if (done != 0) {
      copy.written += done;
      show_written(copy);
    }
    // A short or failed write: the diskette is full, and the rest of the
    // block goes on the next one (and the next, until it is all written).
    while (done < block) {
      if (cancel_requested(false)) return abandon(copy);
      close_fragment(copy);
      append_split_entry(dest_path, first_disk, currentDisk + 1);
      if (request_backup_disk(drive, 1, purge_before_use, 1) != 0) {
        dos::_close(copy.source);
        return -1;
      }
      if (!open_next_fragment_on_disk(copy)) return -1;
      count = dos::_write(copy.dest, copyBuffer + done, block - done);
      if (count > 0) {
        done += static_cast<unsigned>(count);
        copy.written += count;
        show_written(copy);
      }
    }
  }
  close_fragment(copy);
  append_split_entry(dest_path, first_disk, 0);
  dos::_close(copy.source);
  return 1;
}
