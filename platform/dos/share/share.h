// Network shares: SMB file servers reached through libsmbclient, connected by
// the redirector (_dos_redirect_device) as remote drives of the DOS layer.
//
// Servers: "\\SERVER\SHARE" names a server by the name the machine file's
// [network] section gives it (SERVER = [USER@]HOST:PORT); a name that is not
// listed there is looked up as a host name, port 445. The user name is the
// one the entry gives, else the host's login name. The password is the one
// handed to the redirector; it goes to the server in the session setup and is
// then forgotten: the connection lives on without it. (Should the server end
// the session, later calls fail: there is no password left to
// log on again with.) Server names that are no host names (NO_SUCH_SERVER)
// are not sent to the resolver unless the machine file lists them.
//
// libsmbclient is loaded when the first share is connected, so programs that
// never connect one do not pay for it; where it cannot be loaded the
// redirector answers 1 ("network driver may not be loaded").
//
// A share seen as a drive:
// - Names are 8.3 and upper case, with the same aliases as host folders
//   (LONGNA~1.TXT for "long name.txt"), made from the directory's listing,
//   and, as there, of portable characters only (dos_name.h): the server's
//   names are Unicode, which a code page byte is not.
//   A component without '~' is handed to the server as it is, which looks it
//   up without regard to case; an alias is looked up in the listing. (Of two
//   server names differing only in case, DOS shows the first in byte order
//   under the plain name; the server may pick either.)
// - Attributes and stamps are the server's own (its DOS attributes, its last
//   write time in local time, 2-second resolution). Changes made by other
//   clients are seen at once: nothing of the share is cached.
// - Space is the share's, as the server reports it, capped below 4 GiB.
// - A rename never replaces an existing file (the client library would), and
//   the read-only bit and a stamp set on an open file are applied at close.
// - The verify flag's flush at close has nothing to ask the server for: every
//   write has reached the server when the call returns.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/dos/drive.h"

namespace dos::share {

// Where a server is found.
struct Server {
  std::string host;  // host name or address
  unsigned port = 445;
  std::string user;  // empty: the host's login name
};

// "[USER@]HOST:PORT" (IPv6 addresses in brackets: "[::1]:445"). False when it is not so.
bool parse_server(const std::string& text, Server& out);

// Makes the redirector connect SMB shares: servers found by name (upper case)
// in `servers`, others as host names. Replaces any network set before.
void start_network(const std::map<std::string, Server>& servers);

// What start_network's connector does, for tests: connects "\\SERVER\SHARE"
// with the password. 0 with the drive, or a DOS error number: 1 (no client
// library), 53 (server unknown or not answering), 67 (no such share, or a
// malformed name), 86 (user or password refused), 5 (access to the share
// refused), 8 (out of memory).
int connect(const std::map<std::string, Server>& servers, const std::string& network_name, const char* password,
            std::shared_ptr<dos::detail::Drive>& out);

}  // namespace dos::share
