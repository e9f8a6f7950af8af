// Internals of the share drive: the client library's calls (loaded at run
// time), one connection to a share, and the mapping of its errors.
#pragma once

#include <libsmbclient.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dos/drive.h"

namespace dos::share::detail {

// The calls of libsmbclient the drive uses, looked up once in the library.
struct Library {
  decltype(&::smbc_new_context) new_context;
  decltype(&::smbc_free_context) free_context;
  decltype(&::smbc_init_context) init_context;
  decltype(&::smbc_setFunctionAuthDataWithContext) set_auth;
  decltype(&::smbc_setOptionUserData) set_user_data;
  decltype(&::smbc_getOptionUserData) get_user_data;
  decltype(&::smbc_setOptionNoAutoAnonymousLogin) set_no_anonymous;
  decltype(&::smbc_setOptionUseKerberos) set_use_kerberos;
  decltype(&::smbc_setOptionFallbackAfterKerberos) set_fallback_after_kerberos;
  decltype(&::smbc_setOptionUseCCache) set_use_ccache;
  decltype(&::smbc_setPort) set_port;
  decltype(&::smbc_setTimeout) set_timeout;
  decltype(&::smbc_setDebug) set_debug;
  decltype(&::smbc_setLogCallback) set_log_callback;
  decltype(&::smbc_getFunctionOpen) open;
  decltype(&::smbc_getFunctionRead) read;
  decltype(&::smbc_getFunctionWrite) write;
  decltype(&::smbc_getFunctionLseek) lseek;
  decltype(&::smbc_getFunctionClose) close;
  decltype(&::smbc_getFunctionFstat) fstat;
  decltype(&::smbc_getFunctionStat) stat;
  decltype(&::smbc_getFunctionFtruncate) ftruncate;
  decltype(&::smbc_getFunctionOpendir) opendir;
  decltype(&::smbc_getFunctionClosedir) closedir;
  decltype(&::smbc_getFunctionReaddirPlus) readdirplus;
  decltype(&::smbc_getFunctionMkdir) mkdir;
  decltype(&::smbc_getFunctionRmdir) rmdir;
  decltype(&::smbc_getFunctionUnlink) unlink;
  decltype(&::smbc_getFunctionRename) rename;
  decltype(&::smbc_getFunctionUtimes) utimes;
  decltype(&::smbc_getFunctionChmod) chmod;
  decltype(&::smbc_getFunctionSetxattr) setxattr;
  decltype(&::smbc_getFunctionStatVFS) statvfs;
};
// Null when the library cannot be loaded.
const Library* library();

// Overwrites n bytes in a way the compiler keeps.
void wipe(void* p, std::size_t n);

// One connection to a share. Its calls are serialised; files and the drive
// share it, and it is closed when the last of them goes.
struct Connection {
  Connection(const Library* lib, SMBCCTX* ctx, std::string base) : smb(lib), ctx(ctx), base(std::move(base)) {}
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  const Library* smb;
  SMBCCTX* ctx;
  std::string base;  // "smb://HOST/SHARE" (the port is the context's)
  std::string user;  // given to the server at every session setup
  // The password, only while the connection is being made; null after (the
  // library asks again whenever it looks for its cached session, and gets
  // an empty one).
  const char* password = nullptr;
  std::mutex mutex;
};

// The URL of a host path below the share ("DIR/FILE.TXT"; "" for the root).
std::string url_of(const Connection& c, const std::string& host_path);
// Percent-encodes what the library's URL parser would read as syntax.
std::string url_part(const std::string& text);

// A library errno as a DOS error number; `fallback` for anything unexpected.
int dos_error(int smb_errno, int fallback);

// DOS attributes from the mode bits the library makes of them (files only:
// a directory's mode carries no hidden, system or archive).
std::uint8_t attributes_of_mode(unsigned mode);

std::unique_ptr<dos::detail::DriveFile> open_share_file(std::shared_ptr<Connection> c, SMBCFILE* file,
                                                        std::string host_path, std::uint32_t size,
                                                        bool read_only_at_close);

// The drive over a connection.
std::shared_ptr<dos::detail::Drive> make_drive(std::shared_ptr<Connection> c);

// Sets a host entry's DOS attributes (read-only, hidden, system, archive;
// directory for directories). Called with the connection's mutex held.
int set_dos_attributes(Connection& c, const std::string& host_path, std::uint8_t attributes, bool directory);
// Sets a host entry's last-write stamp (DOS words, local time) and, in the
// same call, its attributes (the library's setting of times alone clears
// them). Called with the mutex held.
int set_times(Connection& c, const std::string& host_path, std::uint16_t date, std::uint16_t time,
              std::uint8_t attributes, bool directory);

}  // namespace dos::share::detail
