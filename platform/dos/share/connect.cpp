// Connecting a share: the network name, where its server is found, the
// session with the user's name and password, and the DOS numbers of what can
// go wrong on the way.
#include <arpa/inet.h>
#include <netdb.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/dos/share/share.h"
#include "platform/dos/share/share_internal.h"

namespace dos::share {

namespace detail {

namespace {

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The library's own log, taken in so that nothing of it reaches the program's
// output. While a connection is made it is read for one fact the errors do not
// tell: whether the server took the user and password (then a refusal is one
// of the share, not of the password). Nothing of it is kept.
std::atomic<bool> g_watching{false};
std::atomic<bool> g_session_ok{false};

void take_log(void*, int, const char* message) {
  if (g_watching.load(std::memory_order_relaxed) && message && std::strstr(message, "session setup ok"))
    g_session_ok.store(true, std::memory_order_relaxed);
}

// The library asks for credentials before every call (to find its cached
// session by user name); the password is there only while connecting.
void give_credentials(SMBCCTX* ctx, const char*, const char*, char*, int, char* user, int user_size,
                      char* password, int password_size) {
  const Library* smb = library();
  auto* c = smb ? static_cast<Connection*>(smb->get_user_data(ctx)) : nullptr;
  if (!c) return;
  if (user_size > 0) {
    std::size_t n = std::min(c->user.size(), static_cast<std::size_t>(user_size) - 1);
    std::memcpy(user, c->user.data(), n);
    user[n] = 0;
  }
  if (password_size > 0) {
    const char* p = c->password ? c->password : "";
    std::size_t n = ::strnlen(p, static_cast<std::size_t>(password_size) - 1);
    std::memcpy(password, p, n);
    password[n] = 0;
  }
}

std::string login_name() {
  struct passwd pw {};
  struct passwd* found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(::geteuid(), &pw, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
    return found->pw_name;
  return "GUEST";
}

// True for a name DNS could know (labels of letters, digits and inner
// hyphens) or an address. Other server names (NetBIOS names may hold _ ! { ...)
// can only be known from the machine file: no need to ask the resolver.
bool host_name_like(const std::string& name) {
  if (name.size() > 2 && name.front() == '[' && name.back() == ']') return true;  // IPv6 address
  if (name.empty() || name.size() > 253) return false;
  std::size_t label = 0;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    char c = i < name.size() ? name[i] : '.';
    if (c == '.') {
      if (label == 0 || label > 63 || name[i - 1] == '-') return false;
      label = 0;
      continue;
    }
    if (!std::isalnum(static_cast<unsigned char>(c)) && !(c == '-' && label > 0)) return false;
    ++label;
  }
  return true;
}

// The numeric address of a host for the URL ("10.0.0.2", "[fe80::1]"): the
// server's name itself never becomes part of it. Empty when it is unknown.
std::string address_of(const std::string& host) {
  std::string name = host;
  if (name.size() > 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
  struct addrinfo hints {};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  struct addrinfo* found = nullptr;
  if (!host_name_like(host) || ::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found) return "";
  std::string v4, v6;
  char text[INET6_ADDRSTRLEN];
  for (const struct addrinfo* a = found; a; a = a->ai_next) {
    if (a->ai_family == AF_INET && v4.empty() &&
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr, text, sizeof text))
      v4 = text;
    if (a->ai_family == AF_INET6 && v6.empty() &&
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(a->ai_addr)->sin6_addr, text, sizeof text))
      v6 = std::string("[") + text + "]";
  }
  ::freeaddrinfo(found);
  return v4.empty() ? v6 : v4;
}

// What a failed first look at the share means.
int connect_error(int smb_errno, bool session_ok) {
  switch (smb_errno) {
    case EACCES:
    case EPERM:
      return session_ok ? dos::ERROR_ACCESS_DENIED : dos::ERROR_INVALID_PASSWORD;
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
      return dos::ERROR_BAD_NET_NAME;
    case ENOMEM:
      return dos::ERROR_NOT_ENOUGH_MEMORY;
    default:  // refused, unreachable, timed out, not a file server ...
      return dos::ERROR_BAD_NETPATH;
  }
}

// A socket written after the server went away must give an error, not end the program.
void ignore_broken_pipes() {
  struct sigaction now {};
  if (::sigaction(SIGPIPE, nullptr, &now) == 0 && now.sa_handler == SIG_DFL) std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace

Connection::~Connection() {
  if (ctx) smb->free_context(ctx, 1);
}

std::string url_part(const std::string& text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

std::string url_of(const Connection& c, const std::string& host_path) {
  std::string url = c.base;
  std::size_t i = 0;
  while (i < host_path.size()) {
    std::size_t j = host_path.find('/', i);
    if (j == std::string::npos) j = host_path.size();
    url += '/';
    url += url_part(host_path.substr(i, j - i));
    i = j + 1;
  }
  return url;
}

int dos_error(int smb_errno, int fallback) {
  switch (smb_errno) {
    case ENOTDIR:
      return dos::ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
    case ENOTEMPTY:
    case EROFS:
      return dos::ERROR_ACCESS_DENIED;
    case EBUSY:
    case ETXTBSY:
      return dos::ERROR_SHARING_VIOLATION;
    case ENOMEM:
      return dos::ERROR_NOT_ENOUGH_MEMORY;
    case EBADF:
      return dos::ERROR_INVALID_HANDLE;
    case ECONNRESET:
    case ECONNABORTED:
    case ECONNREFUSED:
    case EPIPE:
    case ENOTCONN:
    case ETIMEDOUT:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case ENETDOWN:
      return dos::ERROR_DEV_NOT_EXIST;
    default:
      return fallback;
  }
}

std::uint8_t attributes_of_mode(unsigned mode) {
  std::uint8_t a = 0;
  if (!(mode & S_IWUSR)) a |= dos::_A_RDONLY;
  if (mode & S_IXUSR) a |= dos::_A_ARCH;
  if (mode & S_IXGRP) a |= dos::_A_SYSTEM;
  if (mode & S_IXOTH) a |= dos::_A_HIDDEN;
  return a;
}

}  // namespace detail

int connect(const std::map<std::string, Server>& servers, const std::string& network_name, const char* password,
            std::shared_ptr<dos::detail::Drive>& out) {
  using namespace detail;
  out.reset();
  // "\\SERVER\SHARE", nothing more.
  if (network_name.size() < 3 || network_name[0] != '\\' || network_name[1] != '\\') return dos::ERROR_BAD_NET_NAME;
  std::size_t cut = network_name.find('\\', 2);
  std::string server = network_name.substr(2, cut == std::string::npos ? std::string::npos : cut - 2);
  std::string share = cut == std::string::npos ? "" : network_name.substr(cut + 1);
  if (server.empty()) return dos::ERROR_BAD_NETPATH;
  if (share.empty() || share.find('\\') != std::string::npos || share.find('/') != std::string::npos)
    return dos::ERROR_BAD_NET_NAME;
  for (char c : server + share)
    if (static_cast<unsigned char>(c) < ' ') return dos::ERROR_BAD_NET_NAME;

  Server where;
  auto it = servers.find(upper(server));
  if (it != servers.end()) {
    where = it->second;
  } else {
    where.host = server;
  }
  std::string address = address_of(where.host);
  if (address.empty()) return dos::ERROR_BAD_NETPATH;

  const Library* smb = library();
  if (!smb) return dos::ERROR_INVALID_FUNCTION;
  ignore_broken_pipes();
  SMBCCTX* ctx = smb->new_context();
  if (!ctx) return dos::ERROR_NOT_ENOUGH_MEMORY;
  auto c = std::make_shared<Connection>(smb, ctx, "smb://" + address + "/" + url_part(share));
  c->user = where.user.empty() ? login_name() : where.user;
  smb->set_user_data(ctx, c.get());
  smb->set_auth(ctx, give_credentials);
  smb->set_log_callback(ctx, nullptr, take_log);
  smb->set_debug(ctx, 0);
  smb->set_no_anonymous(ctx, 1);  // a refused password must not end up as a guest session
  smb->set_use_kerberos(ctx, 0);
  smb->set_fallback_after_kerberos(ctx, 1);
  smb->set_use_ccache(ctx, 0);
  smb->set_port(ctx, static_cast<std::uint16_t>(where.port));
  smb->set_timeout(ctx, 10000);
  if (!smb->init_context(ctx)) {
    // Not initialised: the context is freed without the shutdown of its sessions.
    smb->free_context(ctx, 0);
    c->ctx = nullptr;
    return dos::ERROR_INVALID_FUNCTION;
  }

  std::lock_guard<std::mutex> lock(c->mutex);
  c->password = password;
  g_session_ok = false;
  g_watching = true;
  smb->set_debug(ctx, 4);  // the level at which the session's success is told
  struct stat st {};
  errno = 0;
  int r = smb->stat(ctx)(ctx, c->base.c_str(), &st);
  int e = errno;
  smb->set_debug(ctx, 0);
  g_watching = false;
  c->password = nullptr;
  if (r != 0) return connect_error(e, g_session_ok);
  if (!S_ISDIR(st.st_mode)) return dos::ERROR_BAD_NET_NAME;
  out = make_drive(c);
  return out ? 0 : dos::ERROR_NOT_ENOUGH_MEMORY;
}

void start_network(const std::map<std::string, Server>& servers) {
  std::map<std::string, Server> by_name;
  for (const auto& [name, server] : servers) by_name[detail::upper(name)] = server;
  dos::detail::set_network([by_name](const std::string& network_name, const char* password,
                                     std::shared_ptr<dos::detail::Drive>& out) {
    return connect(by_name, network_name, password, out);
  });
}

}  // namespace dos::share
