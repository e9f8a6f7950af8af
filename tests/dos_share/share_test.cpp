// Network shares through the redirector and the DOS services, against a real
// Samba server, with smbclient as the independent client that reads back
// what the drive wrote (and writes what the drive must read).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/dos/services.h"
#include "platform/dos/share/share.h"
#include "tests/dos/fixture.h"
#include "tests/support/samba_server.h"

namespace {

namespace fs = std::filesystem;

// One server for the suite: each test starts on an empty share.
vrtest::SambaServer* g_server = nullptr;

// The redirector's buffer: network name, zero, password, zero.
std::string call(const std::string& network_name, const std::string& password) {
  std::string c = network_name;
  c.push_back('\0');
  c += password;
  c.push_back('\0');
  return c;
}

std::string read_host(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> names(const char* pattern, unsigned mask) {
  std::set<std::string> out;
  dos::find_t f;
  for (unsigned r = dos::_dos_findfirst(pattern, mask, &f); r == 0; r = dos::_dos_findnext(&f)) out.insert(f.name);
  return out;
}

class Share : public DosTest {
 protected:
  static void SetUpTestSuite() {
    ::setenv("TZ", "UTC", 1);  // stamps compared with smbclient's, which prints them in UTC
    ::tzset();
    g_server = new vrtest::SambaServer;
  }
  static void TearDownTestSuite() {
    delete g_server;
    g_server = nullptr;
  }

  void SetUp() override {
    DosTest::SetUp();
    ASSERT_TRUE(g_server->ok()) << g_server->error();
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(g_server->folder())) fs::remove_all(entry, ignored);
    dos::share::start_network({{"SERVER", server()}});
  }
  void TearDown() override {
    for (char l = 'D'; l <= 'Z'; ++l) {
      char local[3] = {l, ':', 0};
      dos::_dos_cancel_redirection(local);
    }
    dos::detail::set_network(nullptr);
    DosTest::TearDown();
  }

  static dos::share::Server server() { return {g_server->host(), g_server->port(), g_server->user()}; }
  static std::string share_name() { return "\\\\SERVER\\" + g_server->share(); }

  static unsigned connect_f() {
    return dos::_dos_redirect_device(4, 0, "F:", call(share_name(), g_server->password()).c_str());
  }
};

TEST_F(Share, ConnectsUsesAndFreesTheLetter) {
  for (char l : {'B', 'D', 'E'}) dos::detail::mount(l, std::make_shared<memdrive::MemDrive>());
  bool remote = true;
  ASSERT_EQ(dos::probe_drive(6, &remote), dos::ERROR_INVALID_DRIVE);
  ASSERT_EQ(connect_f(), 0u);
  ASSERT_EQ(dos::probe_drive(6, &remote), 0u);
  EXPECT_TRUE(remote);
  EXPECT_EQ(dos::probe_drive(3, &remote), 0u);
  EXPECT_FALSE(remote);

  // A directory behind the share, made and used through the drive.
  ASSERT_EQ(dos::_mkdir("F:\\REPORTS"), 0);
  ASSERT_TRUE(put("F:\\REPORTS\\MAY.TXT", "sales\r\n"));
  EXPECT_EQ(read_host(g_server->folder() / "REPORTS" / "MAY.TXT"), "sales\r\n");
  ASSERT_EQ(dos::_chdir("F:\\REPORTS"), 0);
  EXPECT_EQ(get("F:MAY.TXT"), "sales\r\n");
  EXPECT_EQ(names("F:\\REPORTS\\*.*", dos::_A_SUBDIR), (std::set<std::string>{".", "..", "MAY.TXT"}));
  dos::diskfree_t df{};
  ASSERT_EQ(dos::_dos_getdiskfree(6, &df), 0u);
  EXPECT_GT(df.avail_clusters, 0u);
  EXPECT_LE(df.avail_clusters, df.total_clusters);

  // A second connection takes another letter; F: is taken.
  EXPECT_EQ(connect_f(), static_cast<unsigned>(dos::ERROR_ALREADY_ASSIGNED));
  EXPECT_EQ(dos::_dos_redirect_device(4, 0, "G:", call(share_name(), g_server->password()).c_str()), 0u);

  // Cancelling closes what is still open on the drive (its data reaches the
  // server) and frees the letter for the next connection.
  int h = -1;
  ASSERT_EQ(dos::_dos_creat("F:\\OPEN.TXT", 0, &h), 0u);
  unsigned done = 0;
  ASSERT_EQ(dos::_dos_write(h, "kept", 4, &done), 0u);
  ASSERT_EQ(dos::_dos_cancel_redirection("F:"), 0u);
  EXPECT_EQ(dos::probe_drive(6, &remote), dos::ERROR_INVALID_DRIVE);
  EXPECT_EQ(dos::_dos_write(h, "x", 1, &done), static_cast<unsigned>(dos::ERROR_INVALID_HANDLE));
  EXPECT_EQ(read_host(g_server->folder() / "OPEN.TXT"), "kept");
  EXPECT_EQ(get("F:\\REPORTS\\MAY.TXT"), "<error 15>");
  EXPECT_EQ(get("G:\\REPORTS\\MAY.TXT"), "sales\r\n");
  EXPECT_EQ(dos::_dos_cancel_redirection("F:"), static_cast<unsigned>(dos::ERROR_INVALID_DRIVE));
  ASSERT_EQ(connect_f(), 0u);
  EXPECT_EQ(get("F:\\REPORTS\\MAY.TXT"), "sales\r\n");
}

TEST_F(Share, RefusedConnectionsGiveTheirDosNumbers) {
  struct Case {
    const char* what;
    std::string network_name, password;
    const char* local;
    unsigned device;
    int expected;
  };
  std::string right = g_server->password();
  const Case cases[] = {
      {"wrong password", share_name(), "WRONG", "F:", 4, dos::ERROR_INVALID_PASSWORD},
      {"empty password", share_name(), "", "F:", 4, dos::ERROR_INVALID_PASSWORD},
      {"unknown share", "\\\\SERVER\\NOSUCH", right, "F:", 4, dos::ERROR_BAD_NET_NAME},
      {"share refused to the user", "\\\\SERVER\\" + g_server->denied_share(), right, "F:", 4,
       dos::ERROR_ACCESS_DENIED},
      {"server not listed, and no host name", "\\\\NO_SUCH_SERVER\\DATA", right, "F:", 4,
       dos::ERROR_BAD_NETPATH},
      {"listed server not answering", "\\\\DEAD\\DATA", right, "F:", 4, dos::ERROR_BAD_NETPATH},
      {"no share in the name", "\\\\SERVER", right, "F:", 4, dos::ERROR_BAD_NET_NAME},
      {"a path behind the share", share_name() + "\\DIR", right, "F:", 4, dos::ERROR_BAD_NET_NAME},
      {"no server in the name", "\\\\\\DATA", right, "F:", 4, dos::ERROR_BAD_NETPATH},
      {"not a network name", "SERVER\\DATA", right, "F:", 4, dos::ERROR_BAD_NET_NAME},
      {"local name in use", share_name(), right, "C:", 4, dos::ERROR_ALREADY_ASSIGNED},
      {"local name not a drive", share_name(), right, "LPT1", 4, dos::ERROR_INVALID_DRIVE},
      {"a printer", share_name(), right, "F:", 3, dos::ERROR_INVALID_PARAMETER},
  };
  // DEAD: a loopback port nobody listens on.
  dos::share::start_network({{"SERVER", server()}, {"DEAD", {"127.0.0.1", 9, ""}}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(dos::_dos_redirect_device(c.device, 0, c.local, call(c.network_name, c.password).c_str()),
              static_cast<unsigned>(c.expected));
    bool remote = false;
    EXPECT_EQ(dos::probe_drive(6, &remote), dos::ERROR_INVALID_DRIVE);
  }
  // The right password after a wrong one; server and share names in any case.
  EXPECT_EQ(dos::_dos_redirect_device(4, 0, "F:", call("\\\\server\\data", right).c_str()), 0u);

  // A machine without a network.
  dos::detail::set_network(nullptr);
  EXPECT_EQ(dos::_dos_redirect_device(4, 0, "G:", call(share_name(), right).c_str()),
            static_cast<unsigned>(dos::ERROR_INVALID_FUNCTION));
  EXPECT_EQ(dos::_dos_cancel_redirection("F:"), static_cast<unsigned>(dos::ERROR_INVALID_FUNCTION));
}

TEST_F(Share, FilesReadBackBySmbclientWithContentsAndStamps) {
  ASSERT_EQ(connect_f(), 0u);
  ASSERT_EQ(dos::_mkdir("F:\\BACKUP"), 0);
  std::string big(100000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 251);
  int h = -1;
  unsigned done = 0;
  ASSERT_EQ(dos::_dos_creat("F:\\BACKUP\\DATA.BIN", 0, &h), 0u);
  ASSERT_EQ(dos::_dos_write(h, big.data(), static_cast<unsigned>(big.size()), &done), 0u);
  ASSERT_EQ(done, big.size());
  ASSERT_EQ(dos::_dos_setftime(h, dos::pack_date(1994, 5, 31), dos::pack_time(18, 22, 10)), 0u);
  ASSERT_EQ(dos::_dos_close(h), 0u);
  ASSERT_TRUE(put("F:\\BACKUP\\NOTE.TXT", "hello\r\n"));
  ASSERT_EQ(dos::set_file_stamp("F:\\BACKUP\\NOTE.TXT", dos::pack_date(2001, 12, 24), dos::pack_time(9, 5, 0)), 0u);

  fs::path local = fs::temp_directory_path() / ("vr_share_get_" + std::to_string(::getpid()));
  std::string out;
  ASSERT_EQ(g_server->smbclient("get BACKUP\\DATA.BIN " + local.string(), &out), 0) << out;
  EXPECT_EQ(read_host(local), big);
  fs::remove(local);
  ASSERT_EQ(g_server->smbclient("get BACKUP\\NOTE.TXT " + local.string(), &out), 0) << out;
  EXPECT_EQ(read_host(local), "hello\r\n");
  fs::remove(local);
  ASSERT_EQ(g_server->smbclient("allinfo BACKUP\\DATA.BIN", &out), 0) << out;
  EXPECT_NE(out.find("write_time:     Tue May 31 18:22:10 1994"), std::string::npos) << out;
  ASSERT_EQ(g_server->smbclient("allinfo BACKUP\\NOTE.TXT", &out), 0) << out;
  EXPECT_NE(out.find("write_time:     Mon Dec 24 09:05:00 2001"), std::string::npos) << out;
  EXPECT_NE(out.find("attributes: A (20)"), std::string::npos) << out;

  // And the other way: a file put by smbclient, read through the drive with
  // the server's stamp.
  fs::path source = fs::temp_directory_path() / ("vr_share_put_" + std::to_string(::getpid()));
  std::ofstream(source, std::ios::binary) << "from the other client";
  ASSERT_EQ(g_server->smbclient("put " + source.string() + " BACKUP\\OTHER.TXT", &out), 0) << out;
  fs::remove(source);
  EXPECT_EQ(get("F:\\BACKUP\\OTHER.TXT"), "from the other client");
  struct timespec times[2] = {{0, UTIME_OMIT}, {1046692800, 0}};  // 2003-03-03 12:00:00 UTC
  ASSERT_EQ(::utimensat(AT_FDCWD, (g_server->folder() / "BACKUP" / "OTHER.TXT").c_str(), times, 0), 0);
  dos::stat_t st{};
  ASSERT_EQ(dos::_stat("F:\\BACKUP\\OTHER.TXT", &st), 0);
  EXPECT_EQ(st.date, dos::pack_date(2003, 3, 3));
  EXPECT_EQ(st.time, dos::pack_time(12, 0, 0));
  EXPECT_EQ(st.size, 21u);
}

TEST_F(Share, AttributesFindMasksAndLongNames) {
  ASSERT_EQ(connect_f(), 0u);
  ASSERT_TRUE(put("F:\\PLAIN.TXT", "p"));
  ASSERT_TRUE(put("F:\\SECRET.TXT", "s"));
  ASSERT_TRUE(put("F:\\CORE.SYS", "c"));
  ASSERT_EQ(dos::_mkdir("F:\\SUB"), 0);
  ASSERT_EQ(dos::_dos_setfileattr("F:\\SECRET.TXT", dos::_A_HIDDEN | dos::_A_ARCH), 0u);
  std::string out;
  // The server keeps the bits: smbclient sees them, and sets one of its own.
  ASSERT_EQ(g_server->smbclient("allinfo SECRET.TXT", &out), 0) << out;
  EXPECT_NE(out.find("attributes: HA (22)"), std::string::npos) << out;
  ASSERT_EQ(g_server->smbclient("setmode CORE.SYS +s", &out), 0) << out;

  using S = std::set<std::string>;
  EXPECT_EQ(names("F:\\*.*", 0), (S{"PLAIN.TXT"}));
  EXPECT_EQ(names("F:\\*.*", dos::_A_HIDDEN), (S{"PLAIN.TXT", "SECRET.TXT"}));
  EXPECT_EQ(names("F:\\*.*", dos::_A_SYSTEM), (S{"PLAIN.TXT", "CORE.SYS"}));
  EXPECT_EQ(names("F:\\*.*", dos::_A_SUBDIR | dos::_A_HIDDEN | dos::_A_SYSTEM),
            (S{"PLAIN.TXT", "SECRET.TXT", "CORE.SYS", "SUB"}));
  EXPECT_EQ(names("F:\\*.TXT", dos::_A_HIDDEN), (S{"PLAIN.TXT", "SECRET.TXT"}));

  // A stamp set through a handle open for writing only keeps the bits.
  int w = -1;
  ASSERT_EQ(dos::_dos_open("F:\\SECRET.TXT", dos::O_ACCESS_WRITE, &w), 0u);
  ASSERT_EQ(dos::_dos_setftime(w, dos::pack_date(1990, 1, 1), 0), 0u);
  ASSERT_EQ(dos::_dos_close(w), 0u);
  unsigned bits = 0;
  ASSERT_EQ(dos::_dos_getfileattr("F:\\SECRET.TXT", &bits), 0u);
  EXPECT_EQ(bits, static_cast<unsigned>(dos::_A_HIDDEN | dos::_A_ARCH));
  EXPECT_EQ(get("F:\\SECRET.TXT"), "s");

  // Clearing every bit (the archive bit after a backup) and setting read-only.
  unsigned a = 0;
  ASSERT_EQ(dos::_dos_setfileattr("F:\\PLAIN.TXT", 0), 0u);
  ASSERT_EQ(dos::_dos_getfileattr("F:\\PLAIN.TXT", &a), 0u);
  EXPECT_EQ(a, 0u);
  ASSERT_EQ(g_server->smbclient("allinfo PLAIN.TXT", &out), 0) << out;
  EXPECT_NE(out.find("attributes:  (80)"), std::string::npos) << out;
  ASSERT_EQ(dos::_dos_setfileattr("F:\\PLAIN.TXT", dos::_A_RDONLY), 0u);
  EXPECT_EQ(dos::remove("F:\\PLAIN.TXT"), -1);
  int h = -1;
  EXPECT_EQ(dos::_dos_open("F:\\PLAIN.TXT", dos::O_ACCESS_WRITE, &h), static_cast<unsigned>(dos::ERROR_ACCESS_DENIED));
  // A stamp set by path keeps the attributes.
  ASSERT_EQ(dos::set_file_stamp("F:\\PLAIN.TXT", dos::pack_date(1999, 1, 2), dos::pack_time(3, 4, 6)), 0u);
  ASSERT_EQ(dos::_dos_getfileattr("F:\\PLAIN.TXT", &a), 0u);
  EXPECT_EQ(a, dos::_A_RDONLY);
  // A hidden directory keeps its bit too.
  ASSERT_EQ(dos::_dos_setfileattr("F:\\SUB", dos::_A_HIDDEN), 0u);
  ASSERT_EQ(dos::_dos_getfileattr("F:\\SUB", &a), 0u);
  EXPECT_EQ(a, static_cast<unsigned>(dos::_A_SUBDIR | dos::_A_HIDDEN));
  EXPECT_EQ(names("F:\\*.*", dos::_A_SUBDIR), (S{"PLAIN.TXT"}));
  EXPECT_EQ(names("F:\\*.*", dos::_A_SUBDIR | dos::_A_HIDDEN), (S{"PLAIN.TXT", "SECRET.TXT", "SUB"}));

  // Names the server holds that are no DOS names show under aliases, as on
  // host folders, and are found by them.
  std::ofstream(g_server->folder() / "Quarterly Report.txt") << "long";
  std::ofstream(g_server->folder() / "readme.txt") << "lower";
  EXPECT_EQ(names("F:\\*.TXT", dos::_A_HIDDEN), (S{"PLAIN.TXT", "QUARTE~1.TXT", "README.TXT", "SECRET.TXT"}));
  EXPECT_EQ(get("F:\\QUARTE~1.TXT"), "long");
  EXPECT_EQ(get("F:\\README.TXT"), "lower");
  EXPECT_EQ(dos::rename("F:\\QUARTE~1.TXT", "F:\\SUB\\Q1.TXT"), 0);
  EXPECT_EQ(read_host(g_server->folder() / "SUB" / "Q1.TXT"), "long");
  // A rename never replaces a file.
  EXPECT_EQ(dos::rename("F:\\README.TXT", "F:\\SUB\\Q1.TXT"), -1);
  EXPECT_EQ(read_host(g_server->folder() / "SUB" / "Q1.TXT"), "long");
  EXPECT_EQ(get("F:\\README.TXT"), "lower");
}

// '%' is a DOS character, and the client library reads %XX in its URLs:
// names must reach the server as they are, never decoded into others.
TEST_F(Share, NamesReachTheServerAsTheyAre) {
  ASSERT_EQ(connect_f(), 0u);
  ASSERT_EQ(dos::_mkdir("F:\\%2E%2E"), 0);
  ASSERT_TRUE(put("F:\\%2E%2E\\%41.TXT", "percent"));
  ASSERT_TRUE(put("F:\\A#B$C.{}", "signs"));
  EXPECT_EQ(read_host(g_server->folder() / "%2E%2E" / "%41.TXT"), "percent");
  EXPECT_EQ(read_host(g_server->folder() / "A#B$C.{}"), "signs");
  EXPECT_FALSE(fs::exists(g_server->folder() / "A.TXT"));
  EXPECT_EQ(names("F:\\%2E%2E\\*.*", 0), (std::set<std::string>{"%41.TXT"}));
}

TEST_F(Share, AServerThatGoesAwayGivesErrorsNotSuccess) {
  auto own = std::make_unique<vrtest::SambaServer>();
  ASSERT_TRUE(own->ok()) << own->error();
  dos::share::start_network({{"OWN", {own->host(), own->port(), own->user()}}});
  ASSERT_EQ(dos::_dos_redirect_device(4, 0, "F:", call("\\\\OWN\\DATA", own->password()).c_str()), 0u);
  ASSERT_TRUE(put("F:\\A.TXT", "a"));
  own.reset();
  EXPECT_FALSE(put("F:\\B.TXT", "b"));
  dos::find_t f;
  EXPECT_NE(dos::_dos_findfirst("F:\\*.*", 0, &f), 0u);
  EXPECT_EQ(dos::_dos_cancel_redirection("F:"), 0u);
}

}  // namespace
