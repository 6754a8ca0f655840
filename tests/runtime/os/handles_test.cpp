/*
 * Drives the numbered file handles through real files: creating, opening, reading, writing,
 * seeking, closing and erasing, with the error code FError gives after a failure. A good handle is
 * positive and a failed open gives -1. Several tests reach a file under another letter case than
 * it was made with, so they also hold the calls to finding names regardless of case. The sharing
 * tests go from two opens in one thread to racing threads and then to a forked process, where
 * pipes fix which side acts next.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "runtime/os/files.h"
#include "tempfolder.h"

namespace rt {
namespace {

using HandlesTest = rt::testing::TempFolder;
using namespace os;

TEST_F(HandlesTest, ReadWriteSeekAndShortReadAtTheEnd) {
  int h = FCreate(path("Log.TXT"));
  ASSERT_GT(h, 0);
  EXPECT_EQ(FWrite(h, "hello world"), 11);
  EXPECT_EQ(FSeek(h, 6), 6);
  std::string buffer;
  // The file holds 11 bytes and the position is 6, so 11 - 6 = 5 are left; the buffer is cut to
  // what was read, not padded to 100.
  EXPECT_EQ(FRead(h, buffer, 100), 5);  // fewer than asked: the end of the file
  EXPECT_EQ(buffer, "world");
  // The end of the file and a refused read both return 0, so only FError tells them apart: it
  // stays 0 here.
  EXPECT_EQ(FRead(h, buffer, 10), 0);
  EXPECT_EQ(FError(), 0);
  EXPECT_EQ(FSeek(h, 0), 0);
  EXPECT_EQ(FRead(h, buffer, int64_t{1} << 40), 11);  // a huge count is no huge buffer
  EXPECT_EQ(buffer, "hello world");
  EXPECT_TRUE(FClose(h));

  h = FOpen(path("log.txt"), kOpenWrite | kShareDenyNone);  // the appending writers' mode 65
  ASSERT_GT(h, 0);
  EXPECT_EQ(FSeek(h, 0, kSeekEnd), 11);
  EXPECT_EQ(FWrite(h, "\r\n"), 2);
  // Writing two bytes at offset 11 leaves the position at 13, and three back is 10; a seek returns
  // the new position counted from the start of the file.
  EXPECT_EQ(FSeek(h, -3, kSeekCurrent), 10);
  FClose(h);
  EXPECT_EQ(contents("Log.TXT"), "hello world\r\n");

  h = FCreate(path("LOG.txt"));  // creating again empties it
  ASSERT_GT(h, 0);
  FClose(h);
  EXPECT_EQ(contents("Log.TXT"), "");
  // A single entry shows that all three spellings reached the same file instead of making others
  // beside it.
  EXPECT_EQ(entryCount(), 1);
}

TEST_F(HandlesTest, FailuresSetWindowsStyleCodes) {
  makeFile("Folder/file.txt", "x");
  makeFile("ro.txt", "x");
  chmod(path("ro.txt").c_str(), 0444);
  struct Case {
    const char* name;
    int mode;
    int error;
  };
  // A name missing from an existing folder and a missing folder give different codes. A mode adds
  // an access to a sharing value, as 65 is write (1) plus deny none (64); an access of 3 or a
  // sharing part of 80 matches no mode and is refused although the file exists.
  const Case cases[] = {
      {"missing.txt", kOpenRead, winerr::kFileNotFound},
      {"nofolder/x.txt", kOpenRead, winerr::kPathNotFound},
      {"folder", kOpenRead, winerr::kAccessDenied},
      {"ro.txt", kOpenWrite | kShareDenyNone, winerr::kAccessDenied},
      {"folder/file.txt", 3, winerr::kInvalidParameter},
      {"folder/file.txt", kOpenRead | 80, winerr::kInvalidParameter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FOpen(path(c.name), c.mode), -1);
    EXPECT_EQ(FError(), c.error);
  }
  EXPECT_EQ(FCreate(path("ro.txt")), -1);
  EXPECT_EQ(FError(), winerr::kAccessDenied);
  EXPECT_EQ(FCreate(path("nofolder/x.txt")), -1);
  EXPECT_EQ(FError(), winerr::kPathNotFound);
  EXPECT_EQ(FOpen(""), -1);
  EXPECT_EQ(FError(), winerr::kPathNotFound);
  EXPECT_EQ(FErase(""), -1);
  EXPECT_EQ(FError(), winerr::kPathNotFound);

  int readOnly = FOpen(path("FOLDER/FILE.TXT"), kOpenRead);
  int writeOnly = FOpen(path("folder/file.txt"), kOpenWrite | kShareDenyNone);
  ASSERT_GT(readOnly, 0);
  ASSERT_GT(writeOnly, 0);
  std::string buffer;
  // Each handle refuses the direction it was not opened for by moving 0 bytes, with the reason in
  // FError.
  EXPECT_EQ(FWrite(readOnly, "y"), 0);
  EXPECT_EQ(FError(), winerr::kAccessDenied);
  EXPECT_EQ(FRead(writeOnly, buffer, 1), 0);
  EXPECT_EQ(FError(), winerr::kAccessDenied);
  EXPECT_TRUE(FClose(readOnly));
  EXPECT_TRUE(FClose(writeOnly));

  // One number that was a handle until just now, and three that are never handed out; a closed
  // handle must be refused like those.
  for (int closed : {readOnly, 0, 1, -1}) {
    SCOPED_TRACE(closed);
    EXPECT_FALSE(FClose(closed));
    EXPECT_EQ(FError(), winerr::kInvalidHandle);
    EXPECT_EQ(FRead(closed, buffer, 1), 0);
    EXPECT_EQ(FError(), winerr::kInvalidHandle);
  }
}

TEST_F(HandlesTest, ReadOnlyAttributeHoldsForLaterOpensOnly) {
  int h = FCreate(path("locked.txt"), kAttrReadOnly);
  ASSERT_GT(h, 0);
  EXPECT_EQ(FWrite(h, "written once"), 12);  // the creating handle may still write
  FClose(h);
  EXPECT_EQ(contents("locked.txt"), "written once");
  // Listing a file's own path yields its entry; the R shows that the read-only mark is on the file
  // itself and outlasts the handle that set it.
  EXPECT_EQ(ListDirectory(path("locked.txt"))[0].attributes, "RA");
  EXPECT_EQ(FOpen(path("locked.txt"), kOpenReadWrite), -1);
  EXPECT_EQ(FError(), winerr::kAccessDenied);
}

TEST_F(HandlesTest, SharingModesDecideWhetherASecondOpenIsAllowed) {
  makeFile("shared.dat", "data");
  constexpr int kRead = kOpenRead, kWrite = kOpenWrite, kBoth = kOpenReadWrite;
  struct Case {
    int first;
    int second;
    bool allowed;
  };
  // Both directions count: the second open's access must suit what the first denies, and the
  // first's access must suit what the second denies. In the third case the first open denies
  // nothing, yet the second is refused because it denies writing while a writer is in.
  const Case cases[] = {
      {kRead | kShareDenyWrite, kRead | kShareDenyNone, true},    // mode 32 then a reader
      {kRead | kShareDenyWrite, kWrite | kShareDenyNone, false},  // mode 32 then mode 65
      {kWrite | kShareDenyNone, kRead | kShareDenyWrite, false},  // a writer is in already
      {kWrite | kShareDenyNone, kWrite | kShareDenyNone, true},   // 65 and 65: appenders
      {kBoth | kShareExclusive, kRead | kShareDenyNone, false},
      {kRead | kShareDenyNone, kBoth | kShareExclusive, false},
      {kRead | kShareDenyRead, kRead | kShareDenyNone, false},
      {kRead | kShareDenyRead, kWrite | kShareDenyNone, true},
      {kRead | kShareCompat, kRead | kShareCompat, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
    int first = FOpen(path("shared.dat"), c.first);
    ASSERT_GT(first, 0);
    int second = FOpen(path("SHARED.DAT"), c.second);
    EXPECT_EQ(second > 0, c.allowed);
    EXPECT_EQ(FError(), c.allowed ? winerr::kNone : winerr::kSharingViolation);
    // Both handles must go before the next case, or a claim left over from this one would decide
    // it.
    if (second > 0) FClose(second);
    FClose(first);
  }
  int again = FOpen(path("shared.dat"), kBoth | kShareExclusive);  // all closed: nothing held
  EXPECT_GT(again, 0);
  FClose(again);
}

// Threads racing for an exclusive open: exactly one gets the file.
TEST_F(HandlesTest, OneOfManyConcurrentExclusiveOpensWins) {
  makeFile("race.dat", "x");
  constexpr int kThreads = 8;
  std::atomic<int> waiting{kThreads};
  std::vector<int> handles(kThreads, -1);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      // Each thread counts itself in and spins until all eight have, so the opens start close
      // together instead of one after another as the threads are made.
      --waiting;
      while (waiting > 0) std::this_thread::yield();
      handles[i] = FOpen(path("race.dat"), kOpenReadWrite | kShareExclusive);
    });
  }
  // No winner closes its handle before all threads are joined, so even a late thread finds the
  // file held and the count must be exactly 1.
  for (std::thread& t : threads) t.join();
  int winners = 0;
  for (int h : handles) {
    if (h > 0) {
      ++winners;
      FClose(h);
    }
  }
  EXPECT_EQ(winners, 1);
}

// Another process that holds the file denying writes refuses our write open.
TEST_F(HandlesTest, SharingHoldsAcrossProcesses) {
  makeFile("other.dat", "data");
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child reports only after its open and then blocks on the release pipe, so the parent's
    // attempts all run while the file is held.
    int h = FOpen(path("other.dat"), kOpenRead | kShareDenyWrite);
    char byte = h > 0 ? 'y' : 'n';
    (void)!write(ready[1], &byte, 1);
    (void)!read(release[0], &byte, 1);
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'y');
  EXPECT_EQ(FOpen(path("other.dat"), kOpenWrite | kShareDenyNone), -1);
  EXPECT_EQ(FError(), winerr::kSharingViolation);
  EXPECT_EQ(FErase(path("other.dat")), -1);
  EXPECT_EQ(FError(), winerr::kSharingViolation);
  // The holder denies only writing, so a reader that denies nothing still gets in.
  int reader = FOpen(path("other.dat"), kOpenRead | kShareDenyNone);
  EXPECT_GT(reader, 0);
  FClose(reader);

  ASSERT_EQ(write(release[1], "x", 1), 1);
  int status = 0;
  // The child never closes its handle; its exit drops the hold, so the parent must wait for that
  // before trying again.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  int writer = FOpen(path("other.dat"), kOpenWrite | kShareDenyNone);  // the holder has ended
  EXPECT_GT(writer, 0);
  FClose(writer);
  for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
}

// Two processes asking for the file exclusively at the same instant, round
// after round: both may be refused, but never may both get it.
TEST_F(HandlesTest, ConcurrentExclusiveOpensOfTwoProcessesNeverBothWin) {
  makeFile("race.dat", "x");
  constexpr int kRounds = 300;
  // One byte on go starts a round, and one on done lets the child close. The result pipe carries
  // two bytes a round, first the child's outcome and then word that it has closed.
  int go[2], result[2], done[2];
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(result), 0);
  ASSERT_EQ(pipe(done), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char byte;
    for (int round = 0; round < kRounds; ++round) {
      if (read(go[0], &byte, 1) != 1) _exit(1);
      int h = FOpen(path("race.dat"), kOpenReadWrite | kShareExclusive);
      byte = h > 0 ? 'y' : 'n';
      (void)!write(result[1], &byte, 1);
      if (read(done[0], &byte, 1) != 1) _exit(1);
      if (h > 0) FClose(h);
      (void)!write(result[1], &byte, 1);  // closed
    }
    _exit(0);
  }
  int bothWon = 0;
  for (int round = 0; round < kRounds; ++round) {
    ASSERT_EQ(write(go[1], "g", 1), 1);
    int h = FOpen(path("race.dat"), kOpenReadWrite | kShareExclusive);
    char theirs = 0;
    // Both sides keep what they got until the parent knows both outcomes. Closing earlier would
    // let the other side open the file rightly afterwards, and that would count as both winning.
    ASSERT_EQ(read(result[0], &theirs, 1), 1);
    if (h > 0 && theirs == 'y') ++bothWon;
    if (h > 0) FClose(h);
    ASSERT_EQ(write(done[1], "d", 1), 1);
    // Waits until the child has closed, so that its handle cannot refuse an open of the next
    // round.
    ASSERT_EQ(read(result[0], &theirs, 1), 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(bothWon, 0);
  for (int fd : {go[0], go[1], result[0], result[1], done[0], done[1]}) close(fd);
}

// With standard input closed the system offers descriptor 0, which the
// program would take for a failed open.
TEST_F(HandlesTest, HandlesAreNeverStandardStreams) {
  makeFile("x.dat", "x");
  int savedInput = dup(0);
  ASSERT_GE(savedInput, 0);
  // A new descriptor takes the lowest free number, so closing 0 makes the next open in the process
  // be offered it.
  close(0);
  int created = FCreate(path("new.dat"));
  int opened = FOpen(path("x.dat"));
  // Standard input comes back before the checks, so nothing after this runs without it.
  dup2(savedInput, 0);
  close(savedInput);
  EXPECT_GT(created, 2);
  EXPECT_GT(opened, 2);
  EXPECT_EQ(FWrite(created, "ok"), 2);
  FClose(created);
  FClose(opened);
  EXPECT_EQ(contents("new.dat"), "ok");
}

TEST_F(HandlesTest, NativeHandleOnlyForOpenHandles) {
  int h = FCreate(path("x.dat"));
  ASSERT_GT(h, 0);
  EXPECT_GE(NativeHandle(h), 0);
  FClose(h);
  // A closed handle gives -1, not the descriptor it once had, whose number the system may since
  // have given to another file.
  EXPECT_EQ(NativeHandle(h), -1);
}

}  // namespace
}  // namespace rt
