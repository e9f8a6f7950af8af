// The raw HTTP client of the server tests.
#include "tests/ui_web/raw_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace rawhttp {
namespace {

// Talks to a server over a loopback TCP socket: get and post only build request text, send writes
// bytes unchanged, and read cuts one answer at a time out of what has arrived. Bytes past an
// answer stay in pending_, which read and closed_within share, so the next answer on the same
// connection is not lost. Answer parses its stored head again for each header lookup. A failed
// connect leaves fd_ at -1, which the other methods take as a closed connection.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Starts at the first CRLF, so the status line is skipped. Repeated names stay as separate entries
// in order, which count needs: "HTTP/1.1 200 OK\r\nA: 1\r\nA: 2" gives {a, 1} and {a, 2}. Lines
// without a colon are dropped.
std::vector<std::pair<std::string, std::string>> fields(const std::string& head) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t pos = head.find("\r\n");
  while (pos != std::string::npos && pos + 2 < head.size()) {
    std::size_t end = head.find("\r\n", pos + 2);
    std::string line = head.substr(pos + 2, end == std::string::npos ? std::string::npos : end - pos - 2);
    std::size_t colon = line.find(':');
    if (colon != std::string::npos) {
      std::string value = line.substr(colon + 1);
      // For a value of spaces only the search gives npos, and erase then empties the whole string.
      value.erase(0, value.find_first_not_of(' '));
      out.emplace_back(lower(line.substr(0, colon)), value);
    }
    pos = end;
  }
  return out;
}

}  // namespace

std::string Answer::header(const std::string& name) const {
  for (const auto& [n, v] : fields(head)) {
    if (n == lower(name)) return v;
  }
  return "";
}

int Answer::count(const std::string& name) const {
  int n = 0;
  for (const auto& f : fields(head)) n += f.first == lower(name) ? 1 : 0;
  return n;
}

Connection::Connection(int port) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Closing on failure puts fd_ back to -1, which is how ok() reports that no connection was made.
  if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) close();
}

Connection::~Connection() { close(); }

void Connection::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool Connection::send(const std::string& bytes) {
  std::size_t done = 0;
  while (fd_ >= 0 && done < bytes.size()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return; without it SIGPIPE would
    // end the test process. A call may take only part of the bytes, hence the loop.
    ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return fd_ >= 0;
}

// One deadline covers the head and the body together; linger starts only afterwards. Without a
// complete head the answer keeps status -1, and the bytes received so far stay in pending_.
Answer Connection::read(std::chrono::milliseconds timeout, std::chrono::milliseconds linger) {
  Answer answer;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  bool eof = false;
  auto fill = [&](std::chrono::steady_clock::time_point until) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd p{fd_, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[65536];
    ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) {
      // An error counts as the end too, so a reset connection is reported as closed.
      eof = true;
      return false;
    }
    pending_.append(buffer, static_cast<std::size_t>(n));
    return true;
  };
  std::size_t head_end;
  while ((head_end = pending_.find("\r\n\r\n")) == std::string::npos) {
    if (fd_ < 0 || !fill(deadline)) return answer;
  }
  answer.head = pending_.substr(0, head_end);
  // Takes the text after the first space: from "HTTP/1.1 200 OK" atoi reads "200 OK" and stops at
  // 200.
  answer.status = std::atoi(answer.head.substr(answer.head.find(' ') + 1).c_str());
  // A missing header gives length 0, so the body is then empty and whatever follows the head stays
  // in pending_.
  std::size_t length = static_cast<std::size_t>(std::atol(answer.header("Content-Length").c_str()));
  // The 4 is the blank line's CRLF CRLF: with head_end 40 and length 5 this waits for 49 bytes.
  // When time runs out the body is simply shorter.
  while (pending_.size() < head_end + 4 + length) {
    if (!fill(deadline)) break;
  }
  answer.body = pending_.substr(head_end + 4, length);
  pending_.erase(0, std::min(pending_.size(), head_end + 4 + length));
  // Bytes left over already belong to a next answer, so there is nothing to wait for. Bytes that
  // arrive during linger are kept for the next read.
  if (!eof && pending_.empty()) fill(std::chrono::steady_clock::now() + linger);
  answer.closed = eof;
  return answer;
}

bool Connection::closed_within(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (fd_ >= 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[4096];
    ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) return true;
    // Data that arrives before the close is kept, so a later read can still take it.
    pending_.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

std::string get(int port, const std::string& path, const std::vector<std::string>& headers) {
  std::string text = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n";
  for (const std::string& h : headers) text += h + "\r\n";
  return text + "\r\n";
}

std::string post(int port, const std::string& path, const std::string& type, const std::string& body,
                 const std::vector<std::string>& headers) {
  std::string text = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                     "\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  // The extra lines follow the built ones, so a test can send a second Host or Content-Length.
  for (const std::string& h : headers) text += h + "\r\n";
  return text + "\r\n" + body;
}

}  // namespace rawhttp
