// Host commands for the tests: the independent tools that check our media
// (mtools, fsck.fat) run through the shell, with their output kept.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace vrtest {

struct Shell {
  int status = 0;
  std::string out;  // standard output and standard error
};

inline Shell run_shell(const std::string& command) {
  Shell r;
  // fsck.fat and mkfs.fat live in /usr/sbin, which a user's PATH may lack.
  std::string full = "PATH=\"$PATH:/usr/sbin:/sbin\" MTOOLS_SKIP_CHECK=1 " + command + " 2>&1";
  FILE* p = popen(full.c_str(), "r");
  if (!p) return {-1, ""};
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// fsck.fat -n reports nothing to fix. The output is returned for messages.
inline ::testing::AssertionResult fsck_clean(const std::string& image) {
  Shell r = run_shell("fsck.fat -n " + image);
  if (r.status == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "fsck.fat -n " << image << ":\n" << r.out;
}

}  // namespace vrtest
