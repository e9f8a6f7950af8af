// dcl: the compression library as a command-line filter.
//
//   dcl implode [--dict 1024|2048|4096]   stdin -> stdout, binary mode
//   dcl explode                           stdin -> stdout
//   dcl unpack FILE OUT                   one compressed backup file -> the original
//
// implode and explode exit with the library's result (0 done, 1 invalid
// dictionary size, 2 invalid mode, 3 bad data). unpack checks the ten-byte
// signature of a compressed backup file and explodes what follows it; it
// exits 3 when FILE is not a compressed backup file or its stream is damaged,
// and 5 when a file cannot be opened or written. OUT is written only through a
// new temporary file beside it, renamed when complete, so a failed unpack leaves
// no partial OUT behind.
#include <sys/stat.h>
#include <unistd.h>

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
};

unsigned read_cb(char* buf, unsigned* size, void* param) {
  Io* io = static_cast<Io*>(param);
  return static_cast<unsigned>(std::fread(buf, 1, *size, io->in));
}

void write_cb(char* buf, unsigned* size, void* param) {
  Io* io = static_cast<Io*>(param);
  if (std::fwrite(buf, 1, *size, io->out) != *size) io->write_failed = true;
}

int usage() {
  std::fprintf(stderr,
               "usage: dcl implode [--dict 1024|2048|4096] <in >out\n"
               "       dcl explode <in >out\n"
               "       dcl unpack FILE OUT\n");
  return EXIT_USAGE;
}

int finish(unsigned result, Io& io) {
  if (std::fflush(io.out) != 0) io.write_failed = true;
  if (io.write_failed) {
    std::fprintf(stderr, "dcl: error writing output\n");
    return EXIT_FILE;
  }
  if (std::ferror(io.in)) {
    std::fprintf(stderr, "dcl: error reading input\n");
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
  if (result == dcl::CMP_INVALID_DICTSIZE) std::fprintf(stderr, "dcl: invalid dictionary size\n");
  return finish(result, io);
}

int run_explode(int argc) {
  if (argc != 2) return usage();
  std::vector<char> work(dcl::EXP_BUFFER_SIZE);
  Io io{stdin, stdout};
  unsigned result = dcl::explode(read_cb, write_cb, work.data(), &io);
  if (result != dcl::CMP_NO_ERROR) std::fprintf(stderr, "dcl: explode failed (%u)\n", result);
  return finish(result, io);
}

int run_unpack(int argc, char** argv) {
  if (argc != 4) return usage();
  const char* from = argv[2];
  const std::string to = argv[3];
  FILE* in = std::fopen(from, "rb");
  if (!in) {
    std::fprintf(stderr, "dcl: cannot open %s\n", from);
    return EXIT_FILE;
  }
  unsigned char head[sizeof SIGNATURE];
  if (std::fread(head, 1, sizeof head, in) != sizeof head || std::memcmp(head, SIGNATURE, sizeof head) != 0) {
    std::fclose(in);
    std::fprintf(stderr, "dcl: %s is not a compressed backup file\n", from);
    return dcl::CMP_BAD_DATA;
  }
  // A new file of our own beside OUT (never an existing one), renamed at the end.
  std::vector<char> name(to.begin(), to.end());
  for (char c : std::string(".XXXXXX")) name.push_back(c);
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  FILE* out = fd >= 0 ? fdopen(fd, "wb") : nullptr;
  if (!out) {
    if (fd >= 0) {
      close(fd);
      unlink(name.data());
    }
    std::fclose(in);
    std::fprintf(stderr, "dcl: cannot create a file beside %s\n", to.c_str());
    return EXIT_FILE;
  }
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);  // as a file created the ordinary way
  const std::string temp = name.data();
  std::vector<char> work(dcl::EXP_BUFFER_SIZE);
  Io io{in, out};
  unsigned result = dcl::explode(read_cb, write_cb, work.data(), &io);
  if (result != dcl::CMP_NO_ERROR) std::fprintf(stderr, "dcl: %s: damaged compressed data (%u)\n", from, result);
  int status = finish(result, io);
  std::fclose(in);
  if (std::fclose(out) != 0 && status == 0) {
    std::fprintf(stderr, "dcl: error writing %s\n", temp.c_str());
    status = EXIT_FILE;
  }
  if (status != 0) {
    std::remove(temp.c_str());
    return status;
  }
  if (std::rename(temp.c_str(), to.c_str()) != 0) {
    std::fprintf(stderr, "dcl: cannot create %s\n", to.c_str());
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
