// vrdos: DOS commands over the drives of a machine, printed as DOS prints them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "tools/password/password.h"

namespace vrdos {

using Args = std::vector<std::string>;

// Output to standard output (buffered until the end of the run).
void say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void say_raw(const char* data, std::size_t size);
void flush_output();

// Prints the DOS message for a DOS error number about `path` and returns 1.
int report(int error, const std::string& path, bool writing);
// Prints a message of the command itself and returns 1.
int complain(const std::string& message);
// 0 when the path names no drive or one the machine has; otherwise prints
// "Invalid drive specification", the one message for a drive that does not
// exist, and returns 1.
int check_drive(const std::string& path);

std::string commas(std::uint64_t n);             // 1457664 -> "1,457,664"
std::string date_text(unsigned date);            // "05-31-94"
std::string time_text(unsigned time);            // " 6:22a"
char drive_of(const std::string& path);          // the path's drive letter, else the current drive
bool has_wildcards(const std::string& path);
bool is_switch(const std::string& word);          // "/S"
bool is_directory(const std::string& path);
std::string join(const std::string& dir, const std::string& name);  // "C:\" + "X" -> "C:\X"
// The directory part of a path with its last component cut ("A:\X\*.TXT" -> "A:\X").
std::string full(const std::string& path);       // full_path, or the path as given when it fails

// Entries of a directory matching a pattern and mask, in directory order.
int find_all(const std::string& dir, const std::string& pattern, unsigned mask, std::vector<dos::find_t>& out);

int cmd_dir(const Args& a);
int cmd_copy(const Args& a);
int cmd_xcopy(const Args& a);
int cmd_del(const Args& a);
int cmd_md(const Args& a);
int cmd_rd(const Args& a);
int cmd_cd(const Args& a);
int cmd_attrib(const Args& a);
int cmd_type(const Args& a);
int cmd_format(const Args& a);
int cmd_insert(const Args& a);
int cmd_eject(const Args& a);
int cmd_protect(const Args& a);
int cmd_free(const Args& a);
int cmd_net(const Args& a);

// NET: true when a command of the line is NET (the line then needs the build
// of vrdos that carries the network client).
bool is_net_command(const std::vector<std::string>& words);
// Overwrites the passwords of /PASSWORD: arguments in the process's own
// argument strings, which other users could read while it runs.
void scrub_password_arguments(int argc, char** argv);
// Wipes a string that may have held a password.
using tools::scrub;
// Takes away the connections NET USE made (at the end of the run).
void end_connections();

// A path split into its directory and its last component; a directory (or a
// drive, or a path ending in '\') yields pattern "*.*".
struct Spec {
  std::string dir;      // full DOS path of the directory
  std::string pattern;  // "*.*", "X.TXT", ...
  bool named_directory = false;  // the path itself names a directory
};
int split_spec(const std::string& path, Spec& out);

}  // namespace vrdos
