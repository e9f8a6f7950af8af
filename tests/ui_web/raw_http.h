// A raw HTTP client for the server tests: connections that send exactly the
// bytes a test gives (slowly, twice the same header, too much), and answers
// read back with their status, headers and whether the server closed after.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace rawhttp {

struct Answer {
  int status = -1;  // -1: no answer
  std::string head;  // status line and headers
  std::string body;
  bool closed = false;  // the server closed the connection after it

  // The value of one header (name in any case), "" when missing.
  std::string header(const std::string& name) const;
  // How many times a header appears.
  int count(const std::string& name) const;
};

class Connection {
 public:
  explicit Connection(int port);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool ok() const { return fd_ >= 0; }
  // Sends every byte; false when the server has closed or reset.
  bool send(const std::string& bytes);
  // Reads one answer (by its Content-Length), then waits up to linger to see
  // whether the server closes.
  Answer read(std::chrono::milliseconds timeout = std::chrono::seconds(5),
              std::chrono::milliseconds linger = std::chrono::milliseconds(300));
  // Whether the server has closed its end (within timeout).
  bool closed_within(std::chrono::milliseconds timeout);
  void close();

 private:
  int fd_ = -1;
  std::string pending_;  // received and not yet taken
};

// A GET of path with the given extra header lines ("Name: value").
std::string get(int port, const std::string& path, const std::vector<std::string>& headers = {});
// A POST of path with a body.
std::string post(int port, const std::string& path, const std::string& type, const std::string& body,
                 const std::vector<std::string>& headers = {});

}  // namespace rawhttp
