// A Samba server for the share benchmark (and for trying a share by hand):
// prints "PORT USER PASSWORD FOLDER" on one line and serves until its
// standard input ends.
#include <iostream>
#include <string>

#include "tests/support/samba_server.h"

int main() {
  vrtest::SambaServer server;
  if (!server.ok()) {
    std::cerr << "share_server: " << server.error() << "\n";
    return 1;
  }
  std::cout << server.port() << " " << server.user() << " " << server.password() << " " << server.folder().string()
            << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  return 0;
}
