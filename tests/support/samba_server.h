// A real SMB file server for a test: Samba's smbd in the foreground on a free
// loopback port, serving a share of a fresh temporary folder to one user with
// a password, every file of it (configuration, accounts, locks, logs) in that
// temporary folder. It is stopped, with every process it started, and the
// folder removed when the SambaServer goes.
//
//   vrtest::SambaServer server;
//   ASSERT_TRUE(server.ok()) << server.error();     // a test that cannot start it fails
//   vrtest::TestMachine m(... extra_lines = server.machine_lines() ...);
//   // \\SERVER\DATA with server.password() now reaches server.folder()
//
// smbd runs as the user running the test (root in CI) and needs root to
// serve; without it ok() is false with smbd's reason. The user name the
// server knows is user() ("VRUSER"); the password is made for each server,
// 8 upper-case letters and digits, as the program's password field takes it.
// Besides share() there is denied_share() ("NOACCESS"), which the user may
// not open: a connection to it is refused after the password was accepted.
#pragma once

#include <filesystem>
#include <string>

namespace vrtest {

class SambaServer {
 public:
  explicit SambaServer(const std::string& share = "DATA");
  ~SambaServer();
  SambaServer(const SambaServer&) = delete;
  SambaServer& operator=(const SambaServer&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  std::string host() const { return "127.0.0.1"; }
  unsigned port() const { return port_; }
  const std::string& share() const { return share_; }
  std::string denied_share() const { return "NOACCESS"; }
  std::string user() const { return "VRUSER"; }
  const std::string& password() const { return password_; }
  // The host folder behind share().
  std::filesystem::path folder() const { return root_ / "share"; }

  // A machine file's [network] section naming this server `name`:
  // "[network]\nSERVER = VRUSER@127.0.0.1:PORT\n".
  std::string machine_lines(const std::string& name = "SERVER") const;

  // Runs smbclient (an independent client) on share() with the commands of
  // its -c option ("ls; get X.TXT /tmp/x"), as user() with password(); its
  // exit status, and its output in *output when given.
  int smbclient(const std::string& commands, std::string* output = nullptr) const;

 private:
  bool start_once(std::string* why);
  void stop();

  std::filesystem::path root_;
  std::string share_;
  std::string password_;
  std::string error_;
  unsigned port_ = 0;
  int keeper_ = -1;  // process id of the keeper of smbd and its children
};

}  // namespace vrtest
