// The built-in KERNEL32, ADVAPI32 and USER32 functions, called the way the
// program's wrappers call them.

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "runtime/os/winapi/dllcall.h"
#include "runtime/os/winapi/windowhost.h"
#include "tests/runtime/os/winapi/childprocess.h"
#include "tests/support/seams.h"

namespace {

using rt::Value;
using rt::os::CallDll;
using rt::os::DllArg;

std::string HostName() {
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  return host;
}

// Reads the 32-bit number at position k of a record, lowest byte first, going from byte 3 down to
// byte 0. Bytes 24, 0, 0, 0 at offset 4 give 24 for k = 1. The cast to unsigned char keeps bytes
// from 128 up from spreading their sign over the higher bits. The record must hold at least 4 * k
// + 4 bytes.
int32_t Figure(const std::string& record, int k) {
  uint32_t bits = 0;
  for (int i = 3; i >= 0; --i) bits = (bits << 8) | static_cast<unsigned char>(record[4 * k + i]);
  return static_cast<int32_t>(bits);
}

// This is 0x80000002, the predefined handle HKEY_LOCAL_MACHINE. It does not fit a signed 32-bit
// integer, so it is passed as a double.
constexpr double kLocalMachine = 2147483650.0;
constexpr char kComputerNameKey[] = "System\\CurrentControlSet\\Control\\ComputerName\\ComputerName";

TEST(RegistryTest, ComputerNameReadsLikeTheProgramReadsIt) {
  Value key(0);
  // The opened key comes back through the last argument; the rest of the test depends on it, hence
  // ASSERT.
  ASSERT_EQ(CallDll("ADVAPI32.DLL", "RegOpenKeyExA", {kLocalMachine, kComputerNameKey, 0, 1, DllArg::Ref(key)}), 0);
  ASSERT_NE(key.num(), 0);

  // First read into 64 bytes, then into exactly the size reported.
  Value type(0), data(std::string(64, ' ')), size(64);
  EXPECT_EQ(CallDll("ADVAPI32.DLL", "RegQueryValueExA",
                    {key, "ComputerName", 0, DllArg::Ref(type), DllArg::Ref(data), DllArg::Ref(size)}),
            0);
  const std::string host = HostName();
  EXPECT_EQ(type.num(), 1);
  // The registry counts the closing zero: a host name of 7 letters reports 8.
  EXPECT_EQ(size.num(), host.size() + 1);
  // The buffer is now exactly as long as the reported size, so the name and its zero must fill it
  // with no blanks left.
  data = Value(std::string(static_cast<size_t>(size.num()), ' '));
  EXPECT_EQ(CallDll("ADVAPI32.DLL", "RegQueryValueExA",
                    {key, "ComputerName", 0, DllArg::Ref(type), DllArg::Ref(data), DllArg::Ref(size)}),
            0);
  EXPECT_EQ(data.text(), host + '\0');

  // Two bytes are too few for the name and its zero. The call leaves the text as it was and
  // reports the size needed, so a caller can allocate and try again.
  Value small(std::string(2, ' ')), smallSize(2);
  EXPECT_EQ(CallDll("ADVAPI32.DLL", "RegQueryValueExA",
                    {key, "ComputerName", 0, DllArg::Ref(type), DllArg::Ref(small), DllArg::Ref(smallSize)}),
            234)
      << "more data";
  EXPECT_EQ(small.text(), "  ");
  EXPECT_EQ(smallSize.num(), host.size() + 1);
  // Code 2 means not found, here for a value the key does not have.
  EXPECT_EQ(CallDll("ADVAPI32.DLL", "RegQueryValueExA",
                    {key, "Other", 0, DllArg::Ref(type), DllArg::Ref(data), DllArg::Ref(size)}),
            2);

  EXPECT_EQ(CallDll("ADVAPI32.DLL", "RegCloseKey", {key}), 0);
  EXPECT_EQ(CallDll("ADVAPI32.DLL", "RegCloseKey", {key}), 6) << "a closed key is no key";

  Value none(0);
  EXPECT_EQ(CallDll("ADVAPI32", "RegOpenKeyExA", {kLocalMachine, "Software\\Nothing", 0, 1, DllArg::Ref(none)}), 2);
  // The same path under 0x80000001, HKEY_CURRENT_USER, is not found: the root handle counts as
  // well as the path. A failed open leaves the key variable at 0.
  EXPECT_EQ(CallDll("ADVAPI32", "RegOpenKeyExA", {2147483649.0, kComputerNameKey, 0, 1, DllArg::Ref(none)}), 2);
  EXPECT_EQ(none.num(), 0);
}

TEST(NamesTest, UserAndComputerNamesFollowTheBufferRules) {
  // The user running the tests needs an entry in the user database.
  const std::string login = getpwuid(geteuid())->pw_name;
  Value buffer(std::string(64, ' ')), size(64);
  EXPECT_EQ(CallDll("ADVAPI32", "GetUserNameA", {DllArg::Ref(buffer), DllArg::Ref(size)}), 1);
  EXPECT_EQ(buffer.text().substr(0, login.size() + 1), login + '\0');
  // GetUserNameA counts the closing zero in the size it returns, whereas GetComputerNameA leaves
  // it out on success.
  EXPECT_EQ(size.num(), login.size() + 1);

  Value tiny(std::string(1, ' ')), tinySize(1);
  EXPECT_EQ(CallDll("ADVAPI32", "GetUserNameA", {DllArg::Ref(tiny), DllArg::Ref(tinySize)}), 0);
  EXPECT_EQ(tinySize.num(), login.size() + 1);
  // The failed call wrote the needed size into tinySize. Without this reset the next call would be
  // told that the one-byte buffer is larger than it is.
  tinySize = Value(1);
  EXPECT_EQ(CallDll("KERNEL32", "GetComputerNameA", {DllArg::Ref(tiny), DllArg::Ref(tinySize)}), 0);
  // On failure GetComputerNameA does count the zero, because it then reports the buffer size
  // needed.
  EXPECT_EQ(tinySize.num(), HostName().size() + 1);
}

// Golden files of the error log print a fixed user and computer.
TEST(NamesTest, TheTestsCanFixUserAndComputerNames) {
  rt::testing::FixUserName("agent");
  rt::testing::FixHostName("TRAWLER");
  Value user(std::string(64, ' ')), userSize(64), host(std::string(64, ' ')), hostSize(64);
  EXPECT_EQ(CallDll("ADVAPI32", "GetUserNameA", {DllArg::Ref(user), DllArg::Ref(userSize)}), 1);
  EXPECT_EQ(CallDll("KERNEL32", "GetComputerNameA", {DllArg::Ref(host), DllArg::Ref(hostSize)}), 1);
  // The fixed names apply beyond this test, so they are cleared as soon as both calls are done;
  // the checks below use the texts already fetched.
  rt::testing::ClearSeams();
  // Six characters are the five letters of "agent" and the zero that must follow them.
  EXPECT_EQ(user.text().substr(0, 6), std::string("agent") + '\0');
  EXPECT_EQ(host.text().substr(0, 8), std::string("TRAWLER") + '\0');
}

TEST(KernelTest, FoldersAndShortPaths) {
  const std::string root = testing_support::MakeTempFolder();
  const std::string level = root + "\\new";  // the program writes "\" separators
  EXPECT_EQ(CallDll("KERNEL32", "CreateDirectoryA", {level, 0}), 1);
  EXPECT_TRUE(std::filesystem::is_directory(root + "/new"));
  EXPECT_EQ(CallDll("KERNEL32", "CreateDirectoryA", {level, 0}), 0) << "already there";

  Value buffer(std::string(255, ' '));
  // On success the result is the length without the zero, and with a short buffer it is the size
  // including it. A folder such as "/tmp/vhtest" plus six characters and "\new" has 21 characters,
  // so the calls give 21 and then 22.
  EXPECT_EQ(CallDll("KERNEL32", "GetShortPathNameA", {level, DllArg::Ref(buffer), 255}),
            static_cast<int32_t>(level.size()));
  // The path comes back as it was written, with its backslash, although the folder was found under
  // its native name.
  EXPECT_EQ(buffer.text().substr(0, level.size()), level);
  Value small(std::string(4, ' '));
  EXPECT_EQ(CallDll("KERNEL32", "GetShortPathNameA", {level, DllArg::Ref(small), 4}),
            static_cast<int32_t>(level.size() + 1));
  EXPECT_EQ(CallDll("KERNEL32", "GetShortPathNameA", {root + "/missing", DllArg::Ref(buffer), 255}), 0);

  EXPECT_EQ(CallDll("KERNEL32", "RemoveDirectoryA", {level}), 1);
  EXPECT_EQ(CallDll("KERNEL32", "RemoveDirectoryA", {level}), 0);
  std::filesystem::remove_all(root);
}

TEST(KernelTest, MountPointsAndMemoryRecords) {
  Value drives(std::string(105, ' '));
  const int32_t n = CallDll("KERNEL32", "GetLogicalDriveStringsA", {105, DllArg::Ref(drives)});
  ASSERT_GT(n, 0);
  // The list holds one zero-ended text per mount point and starts with the root. The explicit
  // length 2 is needed because the literal would otherwise end at its zero.
  EXPECT_EQ(drives.text().substr(0, 2), std::string("/\0", 2));
  Value tiny(std::string(1, ' '));
  EXPECT_GT(CallDll("KERNEL32", "GetLogicalDriveStringsA", {1, DllArg::Ref(tiny)}), 1) << "the size needed";

  // The record is eight 4-byte figures, 32 bytes in all: its own length, the percentage of memory
  // in use, then three pairs of total and available amounts.
  Value record(std::string(32, ' '));
  CallDll("KERNEL32", "GlobalMemoryStatus", {DllArg::Ref(record)});
  const std::string& r = record.text();
  EXPECT_EQ(Figure(r, 0), 32);
  EXPECT_GE(Figure(r, 1), 0);
  EXPECT_LE(Figure(r, 1), 100);
  EXPECT_GT(Figure(r, 2), 0);
  // k is 2, 4 and 6, the totals; k + 1 is the available amount of the same pair.
  for (int k = 2; k <= 7; k += 2) {
    EXPECT_GE(Figure(r, k + 1), 0) << "figures read as signed are never negative";
    EXPECT_GE(Figure(r, k), Figure(r, k + 1)) << "total before available";
  }
}

// Records what the window functions ask of the GUI runtime.
class FakeHost : public rt::os::WindowHost {
 public:
  int32_t findTopWindow(std::string_view title) override { return title == "Main" ? 5 : 0; }
  bool setForeground(int32_t) override { return true; }
  bool show(int32_t, int32_t) override { return true; }
  bool bringToTop(int32_t) override { return true; }
  bool workArea(rt::os::ScreenRect& area) override {
    area = {0, 24, 1920, 1080};
    return true;
  }
  int32_t systemMetric(int32_t index) override { return index == 4 ? 23 : 0; }
  int32_t windowLong(int32_t, int32_t) override { return 0; }
  int32_t setWindowLong(int32_t, int32_t, int32_t) override { return 0; }
  bool setTopmost(int32_t window, bool on) override {
    // The sign stores the flag and the number stores the window, so one field shows both: 5 for
    // window 5 set topmost, -5 for it released.
    topmost = on ? window : -window;
    return true;
  }
  int32_t topmost = 0;
};

TEST(WindowTest, WindowFunctionsReachTheGuiRuntime) {
  // Sixteen bytes hold the four 4-byte edges of the work area.
  Value buffer(std::string(16, ' '));
  EXPECT_EQ(CallDll("USER32.DLL", "SystemParametersInfoA", {48, 0, DllArg::Ref(buffer), 2}), 0) << "no GUI yet";

  FakeHost host;
  rt::os::SetWindowHost(&host);
  EXPECT_EQ(CallDll("USER32.DLL", "FindWindowA", {Value(), "Main"}), 5);
  EXPECT_EQ(CallDll("USER32.DLL", "SystemParametersInfoA", {48, 0, DllArg::Ref(buffer), 2}), 1);
  // These figures are the values FakeHost::workArea filled in, in the same order, starting from
  // its second one.
  EXPECT_EQ(Figure(buffer.text(), 1), 24);
  EXPECT_EQ(Figure(buffer.text(), 2), 1920);
  EXPECT_EQ(Figure(buffer.text(), 3), 1080);
  EXPECT_EQ(CallDll("USER32.DLL", "GetSystemMetrics", {4}), 23);
  // The second argument selects the change: -1 makes the window topmost and -2 ends that.
  EXPECT_EQ(CallDll("USER32.DLL", "SetWindowPos", {5, -1, 0, 0, 0, 0, 43}), 1);
  EXPECT_EQ(host.topmost, 5);
  EXPECT_EQ(CallDll("USER32.DLL", "SetWindowPos", {5, -2, 0, 0, 0, 0, 43}), 1);
  EXPECT_EQ(host.topmost, -5);
  // The host is a local object, so the runtime must let go of its address before the test returns.
  rt::os::SetWindowHost(nullptr);
}

}  // namespace
