// The redirector of a machine without network software: every call answers
// error 1 (invalid function), as DOS does when no network driver is loaded.
#include "platform/dos/dos.h"
#include "platform/dos/services.h"

namespace dos {

using detail::begin_call;
using detail::fail;

unsigned _dos_redirect_device(unsigned, unsigned, const char*, const char*) {
  begin_call();
  return static_cast<unsigned>(fail(ERROR_INVALID_FUNCTION));
}

unsigned _dos_cancel_redirection(const char*) {
  begin_call();
  return static_cast<unsigned>(fail(ERROR_INVALID_FUNCTION));
}

}  // namespace dos
