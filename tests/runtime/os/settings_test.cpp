/*
 * Checks where settings files are looked for, how their lines are read and how one value is
 * stored. The folder comes from XDG_CONFIG_HOME, or from HOME when that is unset or empty, so each
 * test sets these variables through a guard object that restores them. The file tests point
 * XDG_CONFIG_HOME at their temporary folder, which makes Setting and StoreSetting work on the
 * files created there.
 */
#include "runtime/os/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tempfolder.h"

namespace rt::os {
namespace {

// Sets an environment variable for one test and puts the old value back.
class EnvironmentVariable {
 public:
  // The old value is copied before setenv or unsetenv runs, because either may invalidate the
  // pointer from getenv. A null value removes the variable, and had_ keeps "was unset" apart from
  // "was empty" for the destructor.
  EnvironmentVariable(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    if (old) old_ = old;
    had_ = old != nullptr;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~EnvironmentVariable() { had_ ? setenv(name_, old_.c_str(), 1) : unsetenv(name_); }

 private:
  // Only the pointer is kept, so the name must outlive this object; string literals do.
  const char* name_;
  std::string old_;
  bool had_ = false;
};

TEST(SettingsFolder, XdgConfigHomeElseDotConfig) {
  EnvironmentVariable home("HOME", "/home/agent");
  struct Case {
    const char* xdg;
    const char* folder;
  };
  const Case cases[] = {
      {"/etc/xdg", "/etc/xdg/varnholt"},
      {"/etc/xdg/", "/etc/xdg/varnholt"},
      {"", "/home/agent/.config/varnholt"},
      {nullptr, "/home/agent/.config/varnholt"},
  };
  for (const Case& c : cases) {
    EnvironmentVariable xdg("XDG_CONFIG_HOME", c.xdg);
    EXPECT_EQ(SettingsFolder(), c.folder) << (c.xdg ? c.xdg : "unset");
  }
  EnvironmentVariable xdg("XDG_CONFIG_HOME", "/cfg");
  EXPECT_EQ(SettingsFile("print.conf"), "/cfg/varnholt/print.conf");
}

using SettingsFileTest = rt::testing::TempFolder;

TEST_F(SettingsFileTest, KeysValuesAndComments) {
  // A "#" starts a comment at the start of a line or after a blank, so "a#b" stays whole. Lines
  // without an equals sign or without a key are skipped, "\r" is dropped, and the later "server"
  // line wins over the first.
  makeFile("varnholt/print.conf",
           "# the printer\n"
           "pdf_folder = /home/agent/reports   # where the PDF files go\n"
           "  server=smtp.example.com\r\n"
           "tag = a#b\n"
           "no equals sign\n"
           "=no key\n"
           "empty =\n"
           "server = second\n");
  auto settings = ReadSettingsFile(path("varnholt/print.conf"));
  EXPECT_EQ(settings, (std::map<std::string, std::string>{{"pdf_folder", "/home/agent/reports"},
                                                           {"server", "second"},
                                                           {"tag", "a#b"},
                                                           {"empty", ""}}));
  EXPECT_TRUE(ReadSettingsFile(path("missing.conf")).empty());

  // With the root as configuration folder, Setting reads the same varnholt/print.conf that was
  // parsed above by its path.
  EnvironmentVariable xdg("XDG_CONFIG_HOME", root_.c_str());
  EXPECT_EQ(Setting("print.conf", "pdf_folder"), "/home/agent/reports");
  EXPECT_EQ(Setting("print.conf", "missing"), "");
  EXPECT_EQ(Setting("missing.conf", "pdf_folder"), "");
}

TEST_F(SettingsFileTest, AStoredValueReplacesTheKeysLastLineAndKeepsTheRest) {
  EnvironmentVariable xdg("XDG_CONFIG_HOME", root_.c_str());
  struct Case {
    const char* before;  // nullptr: no file yet
    const char* after;
  };
  // The third case has the key on lines one and three. Only line three, the one a reader would
  // use, is rewritten; the first keeps its old value and its comment. A commented-out key does not
  // count, so the last case appends a line.
  const Case cases[] = {
      {nullptr, "data_folder = /srv/v h\n"},
      {"# shared\nvorn_folder = /mnt/vorn\n", "# shared\nvorn_folder = /mnt/vorn\ndata_folder = /srv/v h\n"},
      {"data_folder = /old # was\nx = 1\n data_folder=/older\n",
       "data_folder = /old # was\nx = 1\ndata_folder = /srv/v h\n"},
      {"# data_folder = /commented\n", "# data_folder = /commented\ndata_folder = /srv/v h\n"},
  };
  for (const Case& c : cases) {
    // The whole folder goes, so the nullptr case also makes StoreSetting create the folder.
    std::filesystem::remove_all(path("varnholt"));
    if (c.before) makeFile("varnholt/varnholt.conf", c.before);
    EXPECT_EQ(StoreSetting("varnholt.conf", "data_folder", "/srv/v h"), "") << (c.before ? c.before : "none");
    EXPECT_EQ(contents("varnholt/varnholt.conf"), c.after) << (c.before ? c.before : "none");
    EXPECT_EQ(Setting("varnholt.conf", "data_folder"), "/srv/v h");
    // In the other cases makeFile created the folder with default permissions, so the mode is
    // checked only here.
    if (!c.before) {
      EXPECT_EQ(std::filesystem::status(path("varnholt")).permissions() & std::filesystem::perms::all,
                std::filesystem::perms::owner_all)
          << "a folder made here is closed to others";
    }
  }
}

TEST_F(SettingsFileTest, AValueThatWouldNotReadBackIsRefusedAndChangesNothing) {
  EnvironmentVariable xdg("XDG_CONFIG_HOME", root_.c_str());
  makeFile("varnholt/varnholt.conf", "data_folder = /srv/v\n");
  // Each value would change on reading: a line break ends the line, outer blanks are trimmed, and
  // "#" after a space or tab starts a comment.
  for (const char* value : {"/a\nb", "/a\r", " /a", "/a ", "/a #1", "/a\t#1"}) {
    // StoreSetting returns an empty text on success and a non-empty one when it refuses.
    EXPECT_NE(StoreSetting("varnholt.conf", "data_folder", value), "") << value;
    EXPECT_EQ(contents("varnholt/varnholt.conf"), "data_folder = /srv/v\n") << value;
  }
  // Here "#" follows a letter, so the value reads back whole and is accepted.
  EXPECT_EQ(StoreSetting("varnholt.conf", "data_folder", "/a#1"), "");
}

}  // namespace
}  // namespace rt::os
