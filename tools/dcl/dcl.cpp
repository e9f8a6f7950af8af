// dcl: the compression library as a command-line filter.
//
//   dcl implode [--dict 1024|2048|4096]   stdin -> stdout, binary mode
//   dcl explode                           stdin -> stdout
//   dcl unpack [--force] FILE OUT         one compressed backup file -> the original
//
// implode and explode exit with the library's result (0 done, 1 invalid
// dictionary size, 2 invalid mode, 3 bad data) and say what went wrong in
// words. unpack checks the ten-byte signature of a compressed backup file
// ("SZVRL" and the bytes 06 57 13 40 36) and explodes what follows it; it
// exits 3 when FILE is not a compressed backup file or its stream is
// damaged, and 5 when a file cannot be opened or written, when OUT exists
// (unless --force is given) or when OUT is FILE itself under any name. OUT is
// written only through a new temporary file beside it, renamed when
// complete, so a failed unpack leaves no partial OUT behind and an existing
// OUT as it was.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dcl/dcl.h"

namespace {

constexpr unsigned char SIGNATURE[10] = {0x53, 0x5A, 0x56, 0x52, 0x4C, 0x06, 0x57, 0x13, 0x40, 0x36};
constexpr int EXIT_USAGE = 64;
constexpr int EXIT_FILE = 5;

struct Io {
  FILE* in;
  FILE* out;
  bool write_failed = false;
  bool input_ended = false;  // a read found nothing more
};

unsigned read_cb(char* buf, unsigned* size, void* param) {
  Io* io = static_cast<Io*>(param);
  auto n = static_cast<unsigned>(std::fread(buf, 1, *size, io->in));
  if (n == 0) io->input_ended = true;
  return n;
}

void write_cb(char* buf, unsigned* size, void* param) {
  Io* io = static_cast<Io*>(param);
  if (std::fwrite(buf, 1, *size, io->out) != *size) io->write_failed = true;
}

int usage() {
  std::fprintf(stderr,
               "usage: dcl implode [--dict 1024|2048|4096] <in >out\n"
               "       dcl explode <in >out\n"
               "       dcl unpack [--force] FILE OUT\n");
  return EXIT_USAGE;
}

// What an explode result means, for `what` ("the input", a file's name).
void say_explode_result(unsigned result, const Io& io, const char* what) {
  switch (result) {
    case dcl::CMP_INVALID_MODE:
      std::fprintf(stderr, "dcl: %s: not an implode stream in binary mode (its first byte is not 0)\n", what);
      break;
    case dcl::CMP_INVALID_DICTSIZE:
      std::fprintf(stderr, "dcl: %s: not an implode stream (its dictionary code, the second byte, is not 4, 5 or 6)\n",
                   what);
      break;
    case dcl::CMP_BAD_DATA:
      if (io.input_ended)
        std::fprintf(stderr, "dcl: %s: the stream ends before its end marker (cut short?)\n", what);
      else
        std::fprintf(stderr, "dcl: %s: the stream is damaged (a code that means nothing, or a copy from before its start)\n",
                     what);
      break;
    default:
      break;
  }
}

int finish(unsigned result, Io& io) {
  if (std::fflush(io.out) != 0) io.write_failed = true;
  if (io.write_failed) {
    std::fprintf(stderr, "dcl: error writing the output\n");
    return EXIT_FILE;
  }
  if (std::ferror(io.in)) {
    std::fprintf(stderr, "dcl: error reading the input\n");
    return EXIT_FILE;
  }
  return static_cast<int>(result);
}

int run_implode(int argc, char** argv) {
  unsigned dsize = 1024;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--dict") == 0 && i + 1 < argc) {
      char* end = nullptr;
      unsigned long v = std::strtoul(argv[++i], &end, 10);
      if (*end != '\0' || v > 65536) return usage();
      dsize = static_cast<unsigned>(v);
    } else {
      return usage();
    }
  }
  std::vector<char> work(dcl::CMP_BUFFER_SIZE);
  Io io{stdin, stdout};
  unsigned type = dcl::CMP_BINARY;
  unsigned result = dcl::implode(read_cb, write_cb, work.data(), &io, &type, &dsize);
  if (result == dcl::CMP_INVALID_DICTSIZE)
    std::fprintf(stderr, "dcl: the dictionary size is 1024, 2048 or 4096 bytes, not %u\n", dsize);
  return finish(result, io);
}

int run_explode(int argc) {
  if (argc != 2) return usage();
  std::vector<char> work(dcl::EXP_BUFFER_SIZE);
  Io io{stdin, stdout};
  unsigned result = dcl::explode(read_cb, write_cb, work.data(), &io);
  say_explode_result(result, io, "the input");
  return finish(result, io);
}

// A new temporary file beside `to`, with the mode an ordinary new file gets.
FILE* create_beside(const std::string& to, std::string& temp) {
  std::vector<char> name(to.begin(), to.end());
  for (char c : std::string(".XXXXXX")) name.push_back(c);
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) return nullptr;
  temp = name.data();
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  FILE* out = fdopen(fd, "wb");
  if (!out) {
    close(fd);
    unlink(temp.c_str());
  }
  return out;
}

// Puts the finished temporary file in OUT's place: over an existing OUT only
// when replacing is allowed. 0, or errno (EEXIST when OUT appeared meanwhile).
int put_in_place(const std::string& temp, const std::string& to, bool replace) {
  if (replace) return std::rename(temp.c_str(), to.c_str()) == 0 ? 0 : errno;
  if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the no-replace form: a new link fails on an existing name.
  if (link(temp.c_str(), to.c_str()) != 0) return errno;
  unlink(temp.c_str());
  return 0;
}

int run_unpack(int argc, char** argv) {
  bool force = false;
  std::vector<const char*> names;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--force") == 0) force = true;
    else if (argv[i][0] == '-' && argv[i][1] != '\0') return usage();
    else names.push_back(argv[i]);
  }
  if (names.size() != 2) return usage();
  const char* from = names[0];
  const std::string to = names[1];
  FILE* in = std::fopen(from, "rb");
  if (!in) {
    std::fprintf(stderr, "dcl: cannot open %s: %s\n", from, std::strerror(errno));
    return EXIT_FILE;
  }
  struct stat in_st {}, out_st {};
  if (stat(to.c_str(), &out_st) == 0) {
    if (fstat(fileno(in), &in_st) == 0 && in_st.st_dev == out_st.st_dev && in_st.st_ino == out_st.st_ino) {
      std::fclose(in);
      std::fprintf(stderr, "dcl: %s is %s itself: unpacking would destroy it\n", to.c_str(), from);
      return EXIT_FILE;
    }
    if (!force) {
      std::fclose(in);
      std::fprintf(stderr, "dcl: %s exists (--force replaces it)\n", to.c_str());
      return EXIT_FILE;
    }
  }
  unsigned char head[sizeof SIGNATURE];
  std::size_t got = std::fread(head, 1, sizeof head, in);
  if (got != sizeof head || std::memcmp(head, SIGNATURE, sizeof head) != 0) {
    std::fclose(in);
    if (got < sizeof head)
      std::fprintf(stderr, "dcl: %s is not a compressed backup file: it is shorter than the ten-byte signature\n", from);
    else
      std::fprintf(stderr, "dcl: %s is not a compressed backup file: its first ten bytes are not the signature\n",
                   from);
    return dcl::CMP_BAD_DATA;
  }
  std::string temp;
  FILE* out = create_beside(to, temp);
  if (!out) {
    std::fclose(in);
    std::fprintf(stderr, "dcl: cannot create a file beside %s: %s\n", to.c_str(), std::strerror(errno));
    return EXIT_FILE;
  }
  std::vector<char> work(dcl::EXP_BUFFER_SIZE);
  Io io{in, out};
  unsigned result = dcl::explode(read_cb, write_cb, work.data(), &io);
  say_explode_result(result, io, from);
  int status = finish(result, io);
  std::fclose(in);
  if (std::fclose(out) != 0 && status == 0) {
    std::fprintf(stderr, "dcl: error writing %s: %s\n", temp.c_str(), std::strerror(errno));
    status = EXIT_FILE;
  }
  if (status != 0) {
    std::remove(temp.c_str());
    return status;
  }
  if (int e = put_in_place(temp, to, force)) {
    if (e == EEXIST)
      std::fprintf(stderr, "dcl: %s exists (--force replaces it)\n", to.c_str());
    else
      std::fprintf(stderr, "dcl: cannot create %s: %s\n", to.c_str(), std::strerror(e));
    std::remove(temp.c_str());
    return EXIT_FILE;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  if (std::strcmp(argv[1], "implode") == 0) return run_implode(argc, argv);
  if (std::strcmp(argv[1], "explode") == 0) return run_explode(argc);
  if (std::strcmp(argv[1], "unpack") == 0) return run_unpack(argc, argv);
  return usage();
}
