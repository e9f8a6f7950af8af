// Writing vorlane.cfg at the end of the program. The new file is written
// completely under a name of its own and only then takes the place of the
// old one, so a save that fails half-way leaves the previous file as it was.
#include "platform/dos/dos.h"
#include "platform/win/windows.h"
#include "vrlite/app/app.h"
#include "vrlite/config/config.h"
#include "vrlite/config/config_strings.h"
#include "vrlite/config/replace_file.h"

namespace {

void shutdown_error(int string_id) { show_config_error(GetFocus(), string_id, nullptr, MB_TASKMODAL); }

bool handle_sink(void* context, const BYTE* bytes, std::size_t count) {
  int handle = *static_cast<int*>(context);
  int written = dos::_write(handle, bytes, static_cast<unsigned>(count));
  return written >= 0 && static_cast<std::size_t>(written) == count;
}

}  // namespace

void save_configuration() {
  if (configRoot == nullptr) return;
  char target[PATH_SIZE];
  char temp[PATH_SIZE];
  char kept[PATH_SIZE];
  if (!program_file_path(target, "vorlane.cfg") || !program_file_path(temp, "VORLANE.$$$") ||
      !program_file_path(kept, "VORLANE.BAK")) {
    shutdown_error(STR_OPEN_ERROR);
    return;
  }
  // A read-only vorlane.cfg cannot be created anew, so it is not replaced either.
  unsigned attributes = 0;
  if (dos::_dos_getfileattr(target, &attributes) == 0 && (attributes & dos::_A_RDONLY) != 0) {
    shutdown_error(STR_OPEN_ERROR);
    return;
  }
  prepare_header_for_save(configRoot, currentDisk);

  int handle = dos::_open(temp, dos::_O_CREAT | dos::_O_TRUNC | dos::_O_WRONLY | dos::_O_BINARY,
                          dos::_S_IREAD | dos::_S_IWRITE);
  if (handle < 0) {
    shutdown_error(STR_OPEN_ERROR);
    return;
  }
  bool written = write_configuration(configRoot, handle_sink, &handle);
  if (dos::_close(handle) != 0) written = false;
  if (!written) {
    dos::remove(temp);
    shutdown_error(STR_WRITE_ERROR);
    return;
  }
  if (!replace_file(temp, target, kept)) shutdown_error(STR_WRITE_ERROR);
}
