// Critical errors (not ready, write-protected) with and without the handler,
// and the injected faults of a fault plan.
#include <vector>

#include "tests/dos/fixture.h"

namespace {

using dos::detail::CriticalAnswer;

// Notes each question put to the critical error handler, so that a test can check the result of a
// call as well as how often and with what the handler was asked.
class DosCritical : public DosTest {
 protected:
  struct Asked {
    char letter;
    int error;
    bool writing;
  };
  // The length of this list also decides the handler's answer, so a test that installs a second
  // handler must clear it first.
  std::vector<Asked> asked;
  // Answers retry `retries` times (running `fix` before the last retry), then fail.
  void handler(int retries, std::function<void()> fix = nullptr) {
    // The lambda keeps a pointer to the test object and copies of the other two values, so it must
    // not be called once the test is gone.
    dos::detail::set_critical_error_handler([this, retries, fix](char l, int e, bool w) {
      // Noted before the count is compared, so the size is the number of the current question,
      // starting at 1.
      asked.push_back({l, e, w});
      // With retries 3, questions 1 to 3 are answered with retry and a fourth with fail; with
      // retries 0 the first one already fails.
      if (static_cast<int>(asked.size()) > retries) return CriticalAnswer::fail;
      // The fix runs before retry is returned, so the repeated attempt finds the fault gone.
      if (static_cast<int>(asked.size()) == retries && fix) fix();
      return CriticalAnswer::retry;
    });
  }
};

TEST_F(DosCritical, NotReadyWithoutHandlerOrSuppressedFailsAtOnce) {
  a->sw.ready = false;
  dos::find_t f;
  EXPECT_EQ(dos::_dos_findfirst("A:\\*.*", 0, &f), static_cast<unsigned>(dos::ERROR_NOT_READY));
  // This handler would retry, so an empty list below shows that the error mode kept it from being
  // asked.
  handler(5);
  // SetErrorMode returns the mode it replaces, so this also checks that the mode was 0 before.
  EXPECT_EQ(SetErrorMode(SEM_FAILCRITICALERRORS), 0u);
  dos::diskfree_t df;
  EXPECT_EQ(dos::_dos_getdiskfree(1, &df), static_cast<unsigned>(dos::ERROR_NOT_READY));
  EXPECT_TRUE(asked.empty());  // suppressed: nobody is asked
  EXPECT_EQ(SetErrorMode(0), SEM_FAILCRITICALERRORS);
}

TEST_F(DosCritical, HandlerRetriesUntilTheDisketteIsIn) {
  a->sw.ready = false;
  // The third question makes the diskette ready; the attempt after it succeeds, which leaves
  // exactly three entries.
  handler(3, [this] { a->sw.ready = true; });
  dos::diskfree_t df;
  EXPECT_EQ(dos::_dos_getdiskfree(1, &df), 0u);
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0].letter, 'A');
  EXPECT_EQ(asked[0].error, dos::ERROR_NOT_READY);
  EXPECT_FALSE(asked[0].writing);
}

TEST_F(DosCritical, HandlerCancelAndWriteProtect) {
  a->sw.ready = false;
  // With no retries the first question is answered with fail, and the original error code reaches
  // the caller.
  handler(0);
  int h = -1;
  EXPECT_EQ(dos::_dos_open("A:\\F", 0, &h), static_cast<unsigned>(dos::ERROR_NOT_READY));
  EXPECT_EQ(asked.size(), 1u);
  a->sw.ready = true;
  a->sw.protect = true;
  // Without this the entry left by the open would make the next question number 2, more than the
  // one retry allowed, and the handler would fail at once.
  asked.clear();
  handler(1, [this] { a->sw.protect = false; });
  EXPECT_EQ(dos::_mkdir("A:\\D"), 0);  // asked once, the tab moved, retried
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].error, dos::ERROR_WRITE_PROTECT);
  EXPECT_TRUE(asked[0].writing);
  a->sw.protect = true;
  dos::detail::set_critical_error_handler(nullptr);
  EXPECT_EQ(dos::_dos_creat("A:\\F", 0, &h), static_cast<unsigned>(dos::ERROR_WRITE_PROTECT));
}

TEST_F(DosCritical, ProbeAndDriveTypes) {
  // Starts as true so that the false checked below must have been written by the call.
  bool remote = true;
  EXPECT_EQ(dos::probe_drive(1, &remote), 0u);
  EXPECT_FALSE(remote);
  EXPECT_EQ(dos::probe_drive(2, &remote), static_cast<unsigned>(dos::ERROR_INVALID_DRIVE));
  EXPECT_EQ(dos::probe_drive(0, &remote), 0u);  // the current drive
  auto net = std::make_shared<memdrive::MemDrive>(dos::detail::DriveKind::remote);
  dos::detail::mount('N', net);
  // probe_drive counts from 1: 'N' is 0x4E, and less 0x40 that is 14. GetDriveType below counts
  // from 0, so there N: is 13.
  EXPECT_EQ(dos::probe_drive('N' - 0x40, &remote), 0u);
  EXPECT_TRUE(remote);
  EXPECT_EQ(GetDriveType(0), DRIVE_REMOVABLE);  // 0-based: 0 is A:
  EXPECT_EQ(GetDriveType(1), 0u);
  EXPECT_EQ(GetDriveType(2), DRIVE_FIXED);
  EXPECT_EQ(GetDriveType('N' - 'A'), DRIVE_REMOTE);
  EXPECT_EQ(GetDriveType(26), 0u);
  a->sw.ready = false;  // the probe does not touch the medium
  EXPECT_EQ(dos::probe_drive(1, &remote), 0u);
}

class DosFaults : public DosTest {};

TEST_F(DosFaults, NthOperationFailsOnce) {
  ASSERT_TRUE(put("C:\\F", "data"));
  // Each number picks the operation of that kind that is to fail, counted from 1; 0 leaves that
  // kind alone.
  auto plan = [](long open, long create, long read, long write) {
    dos::detail::FaultPlan p;
    p.fail_open = open;
    p.fail_create = create;
    p.fail_read = read;
    p.fail_write = write;
    return p;
  };
  struct Case {
    dos::detail::FaultPlan plan;
    // Counted from 1 over all seven steps, not within one kind: the second create is step 4, the
    // first write step 5.
    int failing_step;
    unsigned error;
  };
  const Case cases[] = {
      {plan(2, 0, 0, 0), 2, dos::ERROR_GEN_FAILURE},
      {plan(0, 2, 0, 0), 4, dos::ERROR_ACCESS_DENIED},
      {plan(0, 0, 2, 0), 7, dos::ERROR_READ_FAULT},
      {plan(0, 0, 0, 1), 5, dos::ERROR_WRITE_FAULT},
  };
  // Steps: 1 open, 2 open, 3 create, 4 create, 5 write, 6 read, 7 read; in two rounds,
  // of which only the first meets the fault.
  auto run_steps = [&]() {
    std::vector<unsigned> results;
    int h1 = -1, h2 = -1, w1 = -1, w2 = -1;
    unsigned done = 0;
    char buf[8];
    results.push_back(dos::_dos_open("C:\\F", 0, &h1));
    results.push_back(dos::_dos_open("C:\\F", 0, &h2));
    results.push_back(dos::_dos_creat("C:\\G", 0, &w1));
    results.push_back(dos::_dos_creat("C:\\H", 0, &w2));
    results.push_back(dos::_dos_write(w1, "x", 1, &done));
    results.push_back(dos::_dos_read(h1, buf, 1, &done));
    results.push_back(dos::_dos_read(h1, buf, 1, &done));
    // The handles are not closed one by one. The reset has to release them, since a writer still
    // open on G or H would make the second round's creates fail.
    dos::detail::reset_state('C', "\\");
    return results;
  };
  for (const Case& c : cases) {
    dos::detail::set_fault_plan(c.plan);
    // The two rounds run in the order written. The plan is not set again between them, so a fault
    // that struck twice would show in the second.
    std::vector<unsigned> first = run_steps(), second = run_steps();
    std::vector<unsigned> expected(7, 0u);
    expected[c.failing_step - 1] = c.error;
    EXPECT_EQ(first, expected) << "case " << (&c - cases);
    EXPECT_EQ(second, std::vector<unsigned>(7, 0u)) << "case " << (&c - cases);
  }
}

TEST_F(DosFaults, MediumFullAfterNBytes) {
  dos::detail::FaultPlan p;
  // Given in lower case, yet it has to match the drive written to as A: below.
  p.full_drive = 'a';
  p.full_after = 5;
  dos::detail::set_fault_plan(p);
  int h = -1;
  ASSERT_EQ(dos::_dos_creat("A:\\F", 0, &h), 0u);
  unsigned done = 0;
  EXPECT_EQ(dos::_dos_write(h, "abc", 3, &done), 0u);
  EXPECT_EQ(done, 3u);
  // Three of the five bytes are used, so two of these four fit. The call still returns 0; a full
  // medium shows only in the count.
  EXPECT_EQ(dos::_dos_write(h, "defg", 4, &done), 0u);
  EXPECT_EQ(done, 2u);
  EXPECT_EQ(dos::_dos_write(h, "h", 1, &done), 0u);
  EXPECT_EQ(done, 0u);
  dos::_dos_close(h);
  EXPECT_TRUE(put("C:\\OTHER", "unaffected"));
}

TEST_F(DosFaults, MediumTakenOutBeforeCallN) {
  std::vector<char> ejected;
  // The lambda refers to the local vector, so it must be replaced before this test ends.
  dos::detail::set_eject_handler([&](char letter) {
    ejected.push_back(letter);
    a->sw.ready = false;
  });
  dos::detail::FaultPlan p;
  p.eject_drive = 'A';
  p.eject_before = 3;
  dos::detail::set_fault_plan(p);
  EXPECT_EQ(dos::_mkdir("A:\\ONE"), 0);  // call 1
  EXPECT_EQ(dos::_mkdir("A:\\TWO"), 0);  // call 2
  EXPECT_EQ(dos::_mkdir("A:\\THREE"), -1);
  EXPECT_EQ(dos::_doserrno, dos::ERROR_NOT_READY);
  EXPECT_EQ(ejected, std::vector<char>{'A'});
  // Without a handler the drive disappears.
  dos::detail::set_eject_handler(nullptr);
  // The medium is still not ready from above, so the invalid drive error below shows that the
  // drive itself is gone. The new plan counts its calls from 1 again.
  p.eject_before = 1;
  dos::detail::set_fault_plan(p);
  dos::diskfree_t df;
  EXPECT_EQ(dos::_dos_getdiskfree(1, &df), static_cast<unsigned>(dos::ERROR_INVALID_DRIVE));
}

}  // namespace
