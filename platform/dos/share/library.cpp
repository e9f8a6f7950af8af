// libsmbclient, loaded when the first share is connected: linking it would
// load its hundred libraries at the start of every program.
#include <dlfcn.h>

#include <cstring>
#include <mutex>

#include "platform/dos/share/share_internal.h"

namespace dos::share::detail {

namespace {

// Turns the client library's exported names into one table of typed function pointers, through
// which connections and drives make their calls. The first call of library() runs load(), which
// opens the shared object and fills the table by way of look_up; later calls get the same answer.
// The table is all or nothing, so callers test one pointer for null and no single entries.
template <class F>
bool look_up(void* handle, const char* name, F& out) {
  // The type comes from the field passed in, so a field declared with the wrong signature still
  // compiles and resolves, and fails only when called.
  out = reinterpret_cast<F>(::dlsym(handle, name));
  return out != nullptr;
}

const Library* load() {
  static Library lib;
  // RTLD_NOW makes an unresolved function fail here, not in the middle of a later call; RTLD_LOCAL
  // keeps the library's symbols from resolving those of others loaded afterwards.
  void* h = ::dlopen("libsmbclient.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!h) return nullptr;
  // The first missing name ends the chain and load() gives null, which connect() reports as
  // ERROR_INVALID_FUNCTION.
  bool ok = look_up(h, "smbc_new_context", lib.new_context) && look_up(h, "smbc_free_context", lib.free_context) &&
            look_up(h, "smbc_init_context", lib.init_context) &&
            look_up(h, "smbc_setFunctionAuthDataWithContext", lib.set_auth) &&
            look_up(h, "smbc_setOptionUserData", lib.set_user_data) &&
            look_up(h, "smbc_getOptionUserData", lib.get_user_data) &&
            look_up(h, "smbc_setOptionNoAutoAnonymousLogin", lib.set_no_anonymous) &&
            look_up(h, "smbc_setOptionUseKerberos", lib.set_use_kerberos) &&
            look_up(h, "smbc_setOptionFallbackAfterKerberos", lib.set_fallback_after_kerberos) &&
            look_up(h, "smbc_setOptionUseCCache", lib.set_use_ccache) && look_up(h, "smbc_setPort", lib.set_port) &&
            look_up(h, "smbc_setTimeout", lib.set_timeout) && look_up(h, "smbc_setDebug", lib.set_debug) &&
            look_up(h, "smbc_setLogCallback", lib.set_log_callback) &&
            look_up(h, "smbc_getFunctionOpen", lib.open) && look_up(h, "smbc_getFunctionRead", lib.read) &&
            look_up(h, "smbc_getFunctionWrite", lib.write) && look_up(h, "smbc_getFunctionLseek", lib.lseek) &&
            look_up(h, "smbc_getFunctionClose", lib.close) && look_up(h, "smbc_getFunctionFstat", lib.fstat) &&
            look_up(h, "smbc_getFunctionStat", lib.stat) && look_up(h, "smbc_getFunctionFtruncate", lib.ftruncate) &&
            look_up(h, "smbc_getFunctionOpendir", lib.opendir) &&
            look_up(h, "smbc_getFunctionClosedir", lib.closedir) &&
            look_up(h, "smbc_getFunctionReaddirPlus", lib.readdirplus) &&
            look_up(h, "smbc_getFunctionMkdir", lib.mkdir) && look_up(h, "smbc_getFunctionRmdir", lib.rmdir) &&
            look_up(h, "smbc_getFunctionUnlink", lib.unlink) && look_up(h, "smbc_getFunctionRename", lib.rename) &&
            look_up(h, "smbc_getFunctionUtimes", lib.utimes) && look_up(h, "smbc_getFunctionChmod", lib.chmod) &&
            look_up(h, "smbc_getFunctionSetxattr", lib.setxattr) &&
            look_up(h, "smbc_getFunctionStatVFS", lib.statvfs);
  // The library stays loaded for the rest of the run: contexts may outlive any caller.
  return ok ? &lib : nullptr;
}

}  // namespace

const Library* library() {
  static std::once_flag once;
  static const Library* lib = nullptr;
  // Threads arriving together wait for one load. A null result is kept too: a failed load is not
  // tried again in this run.
  std::call_once(once, [] { lib = load(); });
  return lib;
}

// Unlike a plain memset, explicit_bzero is not optimised away when the memory is never read again.
void wipe(void* p, std::size_t n) { ::explicit_bzero(p, n); }

}  // namespace dos::share::detail
