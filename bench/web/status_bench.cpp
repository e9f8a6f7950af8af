// A long run with the page open must not be slower than 1.1 times the same
// run without it. The run: a status window's texts set many times with
// PeekMessage between the updates (the pattern of the utilities' engines),
// under the web front end; once with a client following the state as the
// page does (long polling, reading every published state), once with none,
// alternating. Prints each time and the ratio of the medians.
//
//   build/bench/web_status_bench [UPDATES] [ROUNDS]   (default 10000000, 5: over a second a run,
//   so that the page reads a few tens of states)
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/ui/program_start.h"
#include "platform/ui/ui.h"
#include "platform/win/windows.h"
#include "tests/support/test_machine.h"
#include "tests/ui_web/test_program.h"

namespace {

struct Follower {
  std::atomic<bool> stop{false};
  std::atomic<long> states{0};
  std::atomic<long> bytes{0};
  std::thread thread;

  void start() {
    thread = std::thread([this] {
      std::string address;
      while (!stop && (address = ui::detail::page_address()).empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      if (stop) return;
      std::size_t colon = address.rfind(':');
      int port = std::atoi(address.c_str() + colon + 1);
      std::string secret = address.substr(address.find("#k=") + 3);
      httplib::Client client("127.0.0.1", port);
      client.set_read_timeout(30, 0);
      std::string version = "0";
      while (!stop) {
        auto res = client.Get(("/api/state?since=" + version).c_str(), {{"X-Vr-Key", secret}});
        if (!res || res->status != 200) break;
        states++;
        bytes += static_cast<long>(res->body.size());
        // {"version":N,"closed":B,...
        std::size_t start = res->body.find(':') + 1;
        version = res->body.substr(start, res->body.find(',') - start);
        if (res->body.find("\"closed\":true") != std::string::npos) break;
      }
    });
  }
  void join() {
    stop = true;
    if (thread.joinable()) thread.join();
  }
};

Follower* current_follower = nullptr;

// With a page: the updates start once the page has seen the status window,
// the program pumping meanwhile as it would while idle.
void wait_for_page() {
  if (current_follower == nullptr) return;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  MSG msg;
  while (current_follower->states < 1 && std::chrono::steady_clock::now() < deadline) {
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  current_follower->states = 0;
}

// The duration of the update loop alone.
double run_once(bool with_page, long* states) {
  Follower follower;
  if (with_page) {
    current_follower = &follower;
    follower.start();
  }
  ui::WebOptions options;
  options.open_browser = false;
  int code = ui::run_web(webtest::status_program(), options);
  long read = follower.states;
  follower.join();
  current_follower = nullptr;
  if (code != 0) std::fprintf(stderr, "the run ended with %d\n", code);
  if (states != nullptr) *states = read;
  return webtest::status_seconds;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  webtest::status_updates = argc > 1 ? std::atol(argv[1]) : 10000000;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  webtest::before_status_updates = wait_for_page;
  vrtest::TestMachine test_machine{vrtest::no_diskette()};
  if (!test_machine.ok()) {
    std::fprintf(stderr, "%s\n", test_machine.error().c_str());
    return 1;
  }
  std::vector<double> without, with;
  run_once(false, nullptr);  // warm up
  for (int i = 0; i < rounds; ++i) {
    without.push_back(run_once(false, nullptr));
    long states = 0;
    with.push_back(run_once(true, &states));
    std::printf("round %d: without page %.3f s, with page %.3f s (%ld states read)\n", i + 1, without.back(),
                with.back(), states);
  }
  double ratio = median(with) / median(without);
  std::printf("status updates: %ld, median without page %.3f s, with page %.3f s, ratio %.3f (target <= 1.1)\n",
              webtest::status_updates, median(without), median(with), ratio);
  return 0;
}
