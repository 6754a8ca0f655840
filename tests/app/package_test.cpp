// The Debian package as a user gets it: made by CPack from the build tree,
// checked by lintian, unpacked into a root of the test's own, and the
// installed program started from its desktop entry under Xvfb, as a menu
// starts it (in the home folder), on a data folder of the test's own.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <thread>

#include "tests/support/xsession.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using rt::testing::CommandResult;
using rt::testing::RunCommand;
using rt::testing::XSession;

constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
constexpr char kDesktopEntry[] = "usr/share/applications/nz.varnholt.varnholt.desktop";
constexpr char kMetainfo[] = "usr/share/metainfo/nz.varnholt.varnholt.metainfo.xml";

// Runs argv with its error output merged into its output, so a failed check can print what the
// tool said. The lone "sh" after the script fills $0, which leaves argv as "$@", each word kept
// whole even with spaces in it. With exec the exit code is the tool's own.
CommandResult Shell(const std::vector<std::string>& argv, std::chrono::seconds limit = 300s) {
  std::vector<std::string> shell = {"sh", "-c", "exec \"$@\" 2>&1", "sh"};
  shell.insert(shell.end(), argv.begin(), argv.end());
  return RunCommand(shell, {}, limit);
}

// command is a shell builtin, hence the inner sh -c. The name is pasted into the script text, so
// it must be a plain word.
bool Installed(const std::string& program) { return Shell({"sh", "-c", "command -v " + program}).exitCode == 0; }

// A file that can't be opened gives "" rather than an error; PngSize then answers {0, 0} and the
// search for Exec finds nothing.
std::string Contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Width and height from a PNG's header; {0, 0} when it is not one.
std::pair<int, int> PngSize(const fs::path& file) {
  const std::string bytes = Contents(file);
  // 24 bytes reach the end of the height: 8 of signature, 4 of length, 4 of chunk type, then the
  // width at 16 and the height at 20.
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
  auto word = [&bytes](size_t at) {
    int value = 0;
    // The number is stored high byte first: 0 0 1 0 gives 256. Without the cast the byte 0x80 of a
    // 128 pixel icon would turn negative where char is signed.
    for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
  };
  return {word(16), word(20)};
}

class Package : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip here keeps the test body from running, but TearDown still runs, with work_ empty and
    // nothing to remove.
    for (const char* tool : {"dpkg-deb", "lintian"})
      if (!Installed(tool)) GTEST_SKIP() << tool << " is not installed (make deps installs it): package not checked";
    // The process id keeps test processes running side by side apart; a folder left under the same
    // id is cleared first.
    work_ = fs::temp_directory_path() / ("package-" + std::to_string(::getpid()));
    fs::remove_all(work_);
    fs::create_directories(work_ / "root");
  }
  void TearDown() override { fs::remove_all(work_); }

  // Makes the package; its path.
  fs::path build() {
    // -B puts the package straight into work_, where the loop below looks without going into
    // subfolders.
    const CommandResult made =
        Shell({VARNHOLT_CPACK, "-G", "DEB", "--config", VARNHOLT_BINARY_DIR "/CPackConfig.cmake", "-B", work_.string()});
    // Not an ASSERT, which can't be used in a function that returns a value; the caller stops on
    // the empty path instead.
    EXPECT_EQ(made.exitCode, 0) << made.out;
    for (const auto& entry : fs::directory_iterator(work_))
      if (entry.path().extension() == ".deb") return entry.path();
    ADD_FAILURE() << "no package made:\n" << made.out;
    return {};
  }

  fs::path work_;
};

TEST_F(Package, InstallsWhereADebianDesktopLooksAndStartsFromItsMenuEntry) {
  const fs::path deb = build();
  ASSERT_FALSE(deb.empty());

  const std::string depends = Shell({"dpkg-deb", "-f", deb.string(), "Depends"}).out;
  EXPECT_NE(depends.find("xdg-utils"), std::string::npos) << depends;
  EXPECT_NE(depends.find("libqt6widgets6"), std::string::npos) << "no library dependencies: " << depends;
  EXPECT_NE(Shell({"dpkg-deb", "-f", deb.string(), "Recommends"}).out.find("qt6-wayland"), std::string::npos);
  // Warnings don't fail the test, so the report is printed below even when lintian passes.
  const CommandResult lintian = Shell({"lintian", "--fail-on", "error", "--allow-root", deb.string()});
  EXPECT_EQ(lintian.exitCode, 0) << lintian.out;
  std::cerr << "lintian:\n" << lintian.out;

  const fs::path root = work_ / "root";
  // -x unpacks the files without running the package's scripts or touching the system's package
  // database.
  ASSERT_EQ(Shell({"dpkg-deb", "-x", deb.string(), root.string()}).exitCode, 0);
  for (const char* file : {"usr/lib/varnholt/varnholt", "usr/lib/varnholt/libqmxmapi.so",
                           "usr/lib/varnholt/libaunzip32.so", "usr/lib/varnholt/Varnholt.html",
                           "usr/lib/varnholt/resources/icon110.png", "usr/share/man/man1/varnholt.1.gz",
                           "usr/share/doc/varnholt/copyright", "usr/share/doc/varnholt/changelog.Debian.gz",
                           "usr/share/icons/hicolor/scalable/apps/varnholt.svg", kMetainfo})
    EXPECT_TRUE(fs::exists(root / file)) << file;
  // The link's own text is compared: being relative, it stays inside the test's root, where an
  // absolute one would lead to the system's /usr.
  EXPECT_EQ(fs::read_symlink(root / "usr/bin/varnholt"), "../lib/varnholt/varnholt");
  for (int size : kIconSizes) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    EXPECT_EQ(PngSize(root / "usr/share/icons/hicolor" / name / "apps/varnholt.png"), std::make_pair(size, size))
        << name;
  }
  if (Installed("desktop-file-validate")) {
    const CommandResult checked = Shell({"desktop-file-validate", (root / kDesktopEntry).string()});
    EXPECT_EQ(checked.exitCode, 0);
    // The validator can print warnings and still exit with 0, so its output must be empty too.
    EXPECT_EQ(checked.out, "");
  }
  if (Installed("appstreamcli")) {
    const CommandResult checked = Shell({"appstreamcli", "validate", "--no-net", (root / kMetainfo).string()});
    EXPECT_EQ(checked.exitCode, 0) << checked.out;
  }

  // The entry's command, found in the package's bin as a menu finds it on the PATH.
  std::smatch exec;
  const std::string entry = Contents(root / kDesktopEntry);
  // The line break before Exec rules out TryExec, and the command must be a single word:
  // "Exec=varnholt" gives "varnholt", while one with arguments doesn't match. The match points
  // into entry, which must outlive it.
  ASSERT_TRUE(std::regex_search(entry, exec, std::regex("\nExec=([^ \n]+)\n")));
  const fs::path data = work_ / "data", config = work_ / "config";
  fs::create_directories(data);
  fs::create_directories(config / "varnholt");
  // The unnamed stream closes at the end of this statement, so the settings are written before the
  // program starts.
  std::ofstream(config / "varnholt" / "varnholt.conf") << "data_folder = " << data.string() << "\n";

  XSession x(VARNHOLT_PICTURES);
  ASSERT_EQ(x.error(), "");
  ASSERT_TRUE(x.start((root / "usr/bin" / exec[1].str()).string(), x.home(), {"XDG_CONFIG_HOME=" + config.string()}));
  const std::string main = x.awaitWindow("^Kestrine Interface");
  EXPECT_NE(main, "") << "the installed program's main window did not come:\n" << x.programLog();
  // The table may come later than the window, so its file is polled for; its arrival in data shows
  // that the program took data_folder from the test's settings.
  for (auto until = std::chrono::steady_clock::now() + rt::testing::kPatience;
       !fs::exists(data / "CLIENTS.dbf") && std::chrono::steady_clock::now() < until;)
    std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(fs::exists(data / "CLIENTS.dbf"));
  EXPECT_NE(x.screenshot("Package_installed_from_menu_entry.png"), "");
}

}  // namespace
