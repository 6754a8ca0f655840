// The quit request's descriptor: readable at a request whatever the system
// gives (an eventfd, a pipe, neither), errno kept for the code a signal
// interrupted, and no request lost to a take of the wake-ups it overlaps.
// Each test is a process of its own: the descriptor is made once a process.

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include "runtime/core/thread.h"
#include "tests/runtime/core/quitwakeseam.h"

namespace rt {
namespace {

using testing::QuitWakeKindMade;
using testing::RefuseQuitWakes;

bool Readable() {
  pollfd wake{QuitRequestDescriptor(), POLLIN, 0};
  return ::poll(&wake, 1, 0) == 1 && (wake.revents & POLLIN) != 0;
}

// Requests quits until the descriptor holds all it can: the next request's
// write is refused.
void FillQuitWake() {
  const int wake = QuitRequestDescriptor();
  if (QuitWakeKindMade() == QuitWakeKind::kEventFd) {
    uint64_t held;
    [[maybe_unused]] ssize_t taken = ::read(wake, &held, sizeof held);  // its counter is 0 now
    const uint64_t most = UINT64_MAX - 1;  // and holds no more than this
    ASSERT_EQ(::write(wake, &most, sizeof most), ssize_t(sizeof most));
    return;
  }
  const int capacity = ::fcntl(wake, F_GETPIPE_SZ);
  ASSERT_GT(capacity, 0);
  int held = 0;
  while (held + int(sizeof(uint64_t)) <= capacity) {
    RequestQuit(0);
    ASSERT_EQ(::ioctl(wake, FIONREAD, &held), 0);
  }
}

struct WakeCase {
  const char* name;
  bool eventFdRefused, pipeRefused;
  std::optional<QuitWakeKind> made;
};
void PrintTo(const WakeCase& c, std::ostream* out) { *out << c.name; }

void RefuseAsTheCaseSays(const WakeCase& c) {
  if (c.eventFdRefused) RefuseQuitWakes({QuitWakeKind::kEventFd});
  if (c.pipeRefused) RefuseQuitWakes({QuitWakeKind::kPipe});
}

class QuitWake : public ::testing::TestWithParam<WakeCase> {};

// A request turns the descriptor readable, a take leaves it so while the
// request stands, and a clear makes it wait for the next one.
TEST_P(QuitWake, TurnsReadableAtARequestWhateverTheSystemGives) {
  const WakeCase& c = GetParam();
  RefuseAsTheCaseSays(c);
  ::testing::internal::CaptureStderr();
  ClearQuitRequest();
  const std::string said = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(QuitWakeKindMade(), c.made) << "an earlier test of this process made the descriptor";
  EXPECT_EQ(said.find("no eventfd or pipe") != std::string::npos, !c.made) << said;
  if (!c.made) {
    RequestQuit(4);
    TakeQuitWakeUps();
    EXPECT_EQ(QuitExitCode(), 4) << "the request stands without a descriptor";
    return;
  }
  EXPECT_FALSE(Readable());
  RequestQuit(4);
  RequestQuit(5);
  EXPECT_TRUE(Readable());
  EXPECT_EQ(QuitExitCode(), 4);
  TakeQuitWakeUps();
  EXPECT_TRUE(Readable()) << "the request stands";
  ClearQuitRequest();
  EXPECT_FALSE(Readable());
  EXPECT_FALSE(QuitRequested());
}

// A plain end's 0 gives way to an error's code that comes after it (a write
// that fails as the program's tables close): the end is not told as success.
// A nonzero code, once there, stays.
TEST(QuitExitCode, AnErrorAfterAPlainEndIsNotToldAsSuccess) {
  const struct {
    int first, then, kept;
  } cases[] = {{0, 1, 1}, {0, 0, 0}, {3, 1, 3}, {1, 0, 1}};
  for (const auto& c : cases) {
    ClearQuitRequest();
    RequestQuit(c.first);
    RequestQuit(c.then);
    EXPECT_EQ(QuitExitCode(), c.kept) << c.first << " then " << c.then;
  }
  ClearQuitRequest();
}

// A signal handler's request leaves errno as the code it interrupted had it,
// even when the descriptor's write is refused.
TEST_P(QuitWake, ARequestKeepsErrno) {
  const WakeCase& c = GetParam();
  RefuseAsTheCaseSays(c);
  ::testing::internal::CaptureStderr();  // what a refusal of both says is seen above
  ClearQuitRequest();
  ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(QuitWakeKindMade(), c.made) << "an earlier test of this process made the descriptor";
  for (bool full : {false, true}) {
    if (full && !c.made) continue;  // nothing to fill
    if (full) {
      ASSERT_NO_FATAL_FAILURE(FillQuitWake());
    }
    errno = EDOM;
    RequestQuit(0);
    EXPECT_EQ(errno, EDOM) << (full ? "with the descriptor full" : "");
  }
}

INSTANTIATE_TEST_SUITE_P(Systems, QuitWake,
                         ::testing::Values(WakeCase{"eventfd", false, false, QuitWakeKind::kEventFd},
                                           WakeCase{"pipe", true, false, QuitWakeKind::kPipe},
                                           WakeCase{"none", true, true, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

// Busy-waits about `turns` steps, so that two threads meet at varying moments.
void Spin(int turns) {
  for (volatile int i = 0; i < turns * 20; i = i + 1) {
  }
}

// A request from another thread in the middle of a take (as ClearQuitRequest
// and the Qt loop's watch make) is never left without its wake-up: the
// program would not end.
TEST(QuitWakeTake, ARequestWhileTheWakeUpsAreTakenStaysReadable) {
  const std::pair<const char*, std::function<void()>> takes[] = {{"ClearQuitRequest", [] { ClearQuitRequest(); }},
                                                                  {"TakeQuitWakeUps", [] { TakeQuitWakeUps(); }}};
  ClearQuitRequest();
  ASSERT_GE(QuitRequestDescriptor(), 0);
  constexpr int kRounds = 10000;
  for (const auto& [name, take] : takes) {
    std::atomic<int> go{0}, requested{0};
    std::thread requester([&] {
      for (int round = 1; round <= kRounds; ++round) {
        while (go.load() < round) {
        }
        Spin(round % 32);
        RequestQuit(1);
        requested = round;
      }
    });
    int lost = 0;
    for (int round = 1; round <= kRounds; ++round) {
      ClearQuitRequest();
      go = round;
      Spin(round / 32 % 32);
      take();
      while (requested.load() < round) {
      }
      lost += QuitRequested() && !Readable();
    }
    requester.join();
    EXPECT_EQ(lost, 0) << name << ": of " << kRounds << " requests";
  }
}

}  // namespace
}  // namespace rt
