// NET USE: connects a network share to a drive letter for the rest of the
// run, lists the connections and takes them away again.
//
//   NET USE F: \\SERVER\SHARE [/PASSWORD:secret]
//   NET USE F: /DELETE
//   NET USE
//
// Without /PASSWORD the password is asked for: typed without echo at a
// terminal, else read as one line from standard input, which keeps it off
// the command line (where other users of the computer can see it).
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>

#include "platform/dos/services.h"
#include "tools/password/password.h"
#include "tools/vrdos/vrdos.h"

namespace vrdos {

namespace {

// The connections of this run: letter -> network name.
std::map<char, std::string>& connections() {
  static std::map<char, std::string> c;
  return c;
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool starts_with_switch(const std::string& word, const char* name) {
  std::size_t n = std::strlen(name);
  return word.size() >= n && upper(word.substr(0, n)) == name;
}

// The network error texts of the DOS network client.
int net_error(int error) {
  const char* text;
  switch (error) {
    case dos::ERROR_INVALID_FUNCTION: text = "The network is not started on this machine."; break;
    case dos::ERROR_ACCESS_DENIED:
    case dos::ERROR_NETWORK_ACCESS_DENIED: text = "Access has been denied."; break;
    case dos::ERROR_BAD_NETPATH: text = "The computer name specified in the network path cannot be located."; break;
    case dos::ERROR_DEV_NOT_EXIST: text = "The network device no longer exists."; break;
    case dos::ERROR_BAD_NET_NAME: text = "The network name cannot be found."; break;
    case dos::ERROR_SHARING_PAUSED: text = "The server is paused."; break;
    case dos::ERROR_OUT_OF_STRUCTURES: text = "The device table is full."; break;
    case dos::ERROR_ALREADY_ASSIGNED: text = "The local device name is already in use."; break;
    case dos::ERROR_INVALID_PASSWORD: text = "The specified network password is not correct."; break;
    case dos::ERROR_INVALID_DRIVE: text = "This network connection does not exist."; break;
    default: text = "The network request failed."; break;
  }
  return complain("Error " + std::to_string(error) + ": " + text);
}

int use_list() {
  say("Status       Local name        Remote name\n\n"
      "-------------------------------------------------------------------------------\n");
  for (const auto& [letter, name] : connections()) say("OK           %c:                %s\n", letter, name.c_str());
  say("The command completed successfully.\n");
  return 0;
}

int use_delete(char letter) {
  char local[3] = {letter, ':', 0};
  if (unsigned e = dos::_dos_cancel_redirection(local)) return net_error(static_cast<int>(e));
  connections().erase(letter);
  say("%c: was deleted successfully.\n", letter);
  return 0;
}

int use_connect(char letter, const std::string& network_name, std::string& password) {
  // The network name, its zero, the password and its zero, as DOS takes them.
  std::string call = network_name;
  call.push_back('\0');
  call += password;
  call.push_back('\0');
  scrub(password);
  char local[3] = {letter, ':', 0};
  unsigned e = dos::_dos_redirect_device(4, 0, local, call.c_str());
  scrub(call);
  if (e) return net_error(static_cast<int>(e));
  connections()[letter] = network_name;
  say("Drive %c: is now connected to %s.\n", letter, network_name.c_str());
  return 0;
}

}  // namespace

int cmd_net(const Args& a) {
  if (a.empty() || upper(a[0]) != "USE") return complain("NET: only NET USE is known here");
  std::string letter_word, network_name, password;
  bool has_password = false, remove = false;
  for (std::size_t i = 1; i < a.size(); ++i) {
    const std::string& w = a[i];
    if (starts_with_switch(w, "/PASSWORD:")) {
      password = w.substr(10);
      has_password = true;
    } else if (upper(w) == "/DELETE" || upper(w) == "/D") {
      remove = true;
    } else if (is_switch(w)) {
      return complain("Invalid switch - " + w);
    } else if (letter_word.empty() && w.size() == 2 && w[1] == ':') {
      letter_word = upper(w);
    } else if (network_name.empty() && w.size() > 2 && w[0] == '\\' && w[1] == '\\') {
      network_name = upper(w);
    } else {
      scrub(password);
      return complain("Invalid parameter - " + w);
    }
  }
  if (letter_word.empty() && network_name.empty() && !remove) return use_list();
  char letter = letter_word.empty() ? 0 : letter_word[0];
  if (!letter || !std::isalpha(static_cast<unsigned char>(letter))) {
    scrub(password);
    return complain("Required parameter missing - a drive letter");
  }
  if (remove) {
    scrub(password);
    if (!network_name.empty()) return complain("Invalid parameter - " + network_name);
    return use_delete(letter);
  }
  if (network_name.empty()) {
    scrub(password);
    return complain("Required parameter missing - \\\\SERVER\\SHARE");
  }
  if (!has_password) {
    flush_output();
    password = tools::ask_password(network_name);
  }
  return use_connect(letter, network_name, password);
}

bool is_net_command(const std::vector<std::string>& words) {
  bool first = true;
  for (const std::string& w : words) {
    if (first && upper(w) == "NET") return true;
    first = w == "&&";
  }
  return false;
}

void scrub_password_arguments(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    for (char* p = argv[i]; (p = ::strcasestr(p, "/PASSWORD:")) != nullptr;) {
      p += 10;
      while (*p && !std::isspace(static_cast<unsigned char>(*p)) && *p != '"') *p++ = '*';
    }
  }
}

void end_connections() {
  for (const auto& [letter, name] : connections()) {
    char local[3] = {letter, ':', 0};
    dos::_dos_cancel_redirection(local);
  }
  connections().clear();
}

}  // namespace vrdos
