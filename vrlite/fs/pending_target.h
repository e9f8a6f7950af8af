// Writing a file so that it never replaces an older copy half-done: the new
// bytes go to a file under a free temporary name in the target's directory,
// and that file takes the target's name only once it is complete. An older
// file at the target survives every failure before that moment, and a
// failure leaves nothing behind but the older file. The restore engine's
// copies (plain and decompressed) write their targets this way.
#pragma once

#include "vrlite/fs/text.h"

// Creates a new, empty file in the directory of target under a temporary name
// that no file there has yet ("~VR0000.TMP", "~VR0001.TMP" ...; a shorter
// "~0", "~1" ... when the long form would not fit the 79 characters), and
// puts its path into temp. Returns the open handle (read and write), or -1
// with the DOS error of the failed create in dos::_doserrno.
int create_pending_target(const char* target, PathText& temp);

// Gives the complete file temp the name target. An existing target is
// replaced only now (its read-only attribute is no obstacle): it is first
// moved aside under another free name, and removed once temp has taken its
// place. 1 on success; 0 when temp could not take the name, in which case the
// old target is back under its name and temp is deleted.
int commit_pending_target(const char* temp, const char* target);

// Deletes the unfinished file temp (clearing its attributes when a plain
// delete is refused). temp must be closed.
void discard_pending_target(const char* temp);
