// The network redirector: redirect device (5F03h) mounts the drive of a
// network share on a free local name, cancel redirection (5F04h) takes it away.
// The share itself is reached through the network the machine sets
// (set_network); without one both calls fail with 1.
//
// The password travels in the caller's buffer behind the network name. It is
// copied once, for the connection, into a buffer of our own that is wiped as
// soon as the connection is made or refused.
#include <cctype>
#include <cstring>

#include "platform/dos/services.h"

namespace dos::detail {

namespace {

// DOS keeps network names and passwords in 128-byte fields.
constexpr std::size_t kNetField = 128;

NetworkConnect& network() {
  static NetworkConnect connect;
  return connect;
}

// "F:" (a letter, a colon, nothing after): the upper-case letter, else 0.
char local_letter(const char* local_name) {
  if (!local_name) return 0;
  unsigned char c = static_cast<unsigned char>(local_name[0]);
  if (!std::isalpha(c) || local_name[1] != ':' || local_name[2] != 0) return 0;
  return static_cast<char>(std::toupper(c));
}

// Wipes a buffer in a way the compiler cannot drop as a dead store.
void wipe(void* p, std::size_t n) {
  volatile unsigned char* q = static_cast<volatile unsigned char*>(p);
  while (n--) *q++ = 0;
}

}  // namespace

void set_network(NetworkConnect connect) { network() = std::move(connect); }

}  // namespace dos::detail

namespace dos {

using namespace detail;

unsigned _dos_redirect_device(unsigned device_type, unsigned user_value, const char* local_name,
                              const char* network_name_and_password) {
  begin_call();
  (void)user_value;  // kept by DOS for the caller's own use; nothing reads it back here
  if (!network()) return fail(ERROR_INVALID_FUNCTION);
  if (device_type != 4) return fail(ERROR_INVALID_PARAMETER);  // only disks: no printers here
  char letter = local_letter(local_name);
  if (!letter) return fail(ERROR_INVALID_DRIVE);
  if (drive_ptr(letter)) return fail(ERROR_ALREADY_ASSIGNED);
  if (!network_name_and_password) return fail(ERROR_INVALID_PARAMETER);
  std::size_t name_length = ::strnlen(network_name_and_password, kNetField);
  if (name_length == kNetField) return fail(ERROR_BAD_NET_NAME);
  const char* given = network_name_and_password + name_length + 1;
  std::size_t password_length = ::strnlen(given, kNetField);
  if (password_length == kNetField) return fail(ERROR_INVALID_PASSWORD);
  char password[kNetField];
  std::memcpy(password, given, password_length);
  password[password_length] = 0;
  std::shared_ptr<Drive> drive;
  int r = network()(std::string(network_name_and_password, name_length), password, drive);
  wipe(password, sizeof password);
  if (r == 0 && !drive) r = ERROR_GEN_FAILURE;
  if (r) return fail(r);
  mount(letter, std::move(drive));
  mark_redirected(letter);
  state().cwd[letter - 'A'].clear();
  return 0;
}

unsigned _dos_cancel_redirection(const char* local_name) {
  begin_call();
  if (!network()) return fail(ERROR_INVALID_FUNCTION);
  char letter = local_letter(local_name);
  if (!letter || !is_redirected(letter)) return fail(ERROR_INVALID_DRIVE);
  close_handles_of(letter);
  unmount(letter);
  state().cwd[letter - 'A'].clear();
  return 0;
}

}  // namespace dos
