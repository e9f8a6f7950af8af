// Putting a completely written new file in place of an old one.
#include "vrlite/config/replace_file.h"

#include "platform/dos/dos.h"

int replace_file(const char* temp, const char* target, const char* kept) {
  dos::stat_t info;
  bool had_target = dos::_stat(target, &info) == 0;
  if (had_target) {
    dos::remove(kept);
    if (dos::rename(target, kept) != 0) {
      dos::remove(temp);
      return 0;
    }
  }
  if (dos::rename(temp, target) != 0) {
    if (had_target) dos::rename(kept, target);
    dos::remove(temp);
    return 0;
  }
  if (had_target) dos::remove(kept);
  return 1;
}
