#pragma once
// A real X desktop for tests that drive the program as a user does: its own
// Xvfb on a display number the server picks, its key repeat off, openbox as
// the window manager, the program started as a separate process, and input
// only through xdotool (XTEST key presses, typing, clicks). Every wait is
// bounded and fails with a message naming what did not come.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/await.h"

class QImage;

namespace rt::testing {

// What a command printed and how it ended.
struct CommandResult {
  int exitCode = -1;  // -1: it did not end in time and was killed
  std::string out;    // standard output
};

// Runs `argv` with `extraEnv` ("NAME=value") added to this process's
// environment; gives up and kills it after `limit`.
CommandResult RunCommand(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
                         std::chrono::milliseconds limit);

class XSession {
 public:
  // Starts Xvfb (1280x1024, 24 bits, no key repeat) and openbox on it, and
  // presses the first key, whose keyboard map change openbox handles; see error().
  // Screenshots go to `pictureFolder`.
  explicit XSession(std::string pictureFolder);
  ~XSession();  // ends the program if it still runs, then openbox and Xvfb
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  // Empty when the server and the window manager run, else what failed.
  const std::string& error() const { return error_; }
  // ":N"
  const std::string& display() const { return display_; }
  // HOME of everything started here (the XDG folders below it unless
  // `extraEnv` names others); removed with the session.
  const std::string& home() const { return home_; }

  // Starts `program` with `args` in `folder` on this display, `extraEnv` added.
  bool start(const std::string& program, const std::string& folder, const std::vector<std::string>& extraEnv = {},
             const std::vector<std::string>& args = {});
  // Sends the signal `number` to the program; false when it is not running.
  bool signal(int number);
  // Waits up to `limit` for the program to end; its exit code (128 + the
  // signal that ended it), or -1.
  int awaitExit(std::chrono::milliseconds limit);
  // What the program wrote to its standard output and error so far.
  std::string programLog() const;
  // What the server, the window manager and the program wrote, each named:
  // what a failed test shows.
  std::string logs() const;

  // The ids of the managed windows whose titles match the regular
  // expression `title` (POSIX extended) now.
  std::vector<std::string> windows(const std::string& title);
  // The title of `window`; nothing when it is not there.
  std::optional<std::string> title(const std::string& window);
  // The id of a managed window whose title matches the regular expression
  // `title`, waiting up to `limit`; "" when none came.
  std::string awaitWindow(const std::string& title, std::chrono::milliseconds limit = kPatience);
  // The id of a shown window whose title matches `title`, whether the window
  // manager took it on or not, waiting up to `limit`; "" when none came.
  std::string awaitShownWindow(const std::string& title, std::chrono::milliseconds limit = kPatience);
  // Waits until no managed window's title matches `title`.
  bool awaitWindowGone(const std::string& title, std::chrono::milliseconds limit = kPatience);
  // For a window the program takes away by itself on a timer (a note): the
  // id of a window of the server titled `title`, managed or not yet, found
  // with the program stopped (SIGSTOP), which then stays stopped, holding
  // the window, until release(). Between looks it runs in short turns, so
  // that a window it shows stays until the next look, however slow the
  // machine. "" when none came within `limit` (the program then runs).
  std::string holdWindow(const std::string& title, std::chrono::milliseconds limit = kPatience);
  // Lets the program held by holdWindow() or pause() run on; false when it does not run.
  bool release();
  // Stops the program (SIGSTOP) until release(), waiting until it is
  // stopped: the input given meanwhile reaches it together once it runs on,
  // as if given in one moment, whatever its threads would have done between.
  bool pause();
  // Waits until `window` holds the keyboard focus (the window manager's active window).
  bool awaitActive(const std::string& window, std::chrono::milliseconds limit = kPatience);
  // Gives `window` the keyboard focus itself, managed or not.
  bool focus(const std::string& window);
  // Asks the window manager to activate `window`, and waits until it is.
  bool activate(const std::string& window);
  // The active window's id, "" when none.
  std::string activeWindow();
  // Managed windows from the bottom of the stack to the top.
  std::vector<std::string> stacking();

  // Key presses in xdotool's names ("Tab", "ctrl+a", "Next"), each sent to
  // the window holding the focus.
  bool keys(const std::vector<std::string>& names);
  // Types `text` as key presses into the window holding the focus.
  bool type(const std::string& text);
  // Key presses as keys() sends them, with no pause between them: quicker
  // than the program answers one.
  bool burst(const std::vector<std::string>& names);
  // Presses the key `name` ("alt+f": its keys together) and holds it until
  // `shown` holds, as a user holds keys until what they open shows, then
  // lets go. False when `shown` did not hold within `limit`.
  bool holdKey(const std::string& name, const std::function<bool()>& shown,
               std::chrono::milliseconds limit = kPatience);
  // A left click at `x`, `y` in `window`'s pixels (from its top-left corner).
  bool click(const std::string& window, int x, int y);
  // The same click and, with no pause after it, the key presses `names`.
  bool clickThenBurst(const std::string& window, int x, int y, const std::vector<std::string>& names);
  // Two left clicks there, as quick as a double click.
  bool doubleClick(const std::string& window, int x, int y);
  // Moves the pointer to `x`, `y` in `window`'s pixels and leaves it there.
  bool hover(const std::string& window, int x, int y);
  // As hover(), and returns once the server has the pointer there (the
  // picture of the window under it shown).
  bool pointTo(const std::string& window, int x, int y);
  // Turns the wheel at `x`, `y` in `window`'s pixels by `notches` towards
  // the user (negative: away from the user).
  bool wheel(const std::string& window, int x, int y, int notches);
  // Presses the left button at `from` in `window`'s pixels, moves the
  // pointer in small steps to `to` and lets go there.
  bool drag(const std::string& window, std::pair<int, int> from, std::pair<int, int> to);

  // Where a window lies on the screen, its client area without frame.
  struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
  };
  // The geometry of `window`; all zero when it is not there.
  Geometry geometry(const std::string& window);
  // The program's shown windows the window manager does not manage: its
  // popup lists, menus and tooltips, bottom to top.
  std::vector<std::string> popups();
  // Waits up to `limit` until `found(popups())` is true.
  template <class Found>
  bool awaitPopups(Found found, std::chrono::milliseconds limit = kPatience);

  // The whole screen as a PNG file `name` in the picture folder; its path or "".
  std::string screenshot(const std::string& name);
  // How many pixels within `area` of the screen have the colour `rgb` (0xRRGGBB) now.
  long pixelsOfColour(uint32_t rgb, const Geometry& area);
  // The colours (0xRRGGBB) of the pixels within `area` of the screen now,
  // row by row; empty when the screen could not be read.
  std::vector<uint32_t> pixels(const Geometry& area);
  // Waits until the picture of `area` holds still for two looks in a row;
  // that picture, or empty when it did not within `limit`.
  std::vector<uint32_t> awaitStill(const Geometry& area, std::chrono::milliseconds limit = kPatience);
  // Waits until the picture of `area` differs from `before` and then holds
  // still for two looks in a row: what changed it is drawn in full.
  bool awaitRedrawn(const Geometry& area, const std::vector<uint32_t>& before,
                    std::chrono::milliseconds limit = kPatience);

  // For a check that an input made nothing happen, which a look alone cannot
  // tell from an input not yet handled: sends the keys `probe`, which the
  // program handles after every key and click sent before them, and waits
  // until `handled` shows that it did. True when it did and `happened` held
  // at no look until then; false when it held, or when `handled` did not
  // come within `limit`.
  bool nothingHappened(const std::vector<std::string>& probe, const std::function<bool()>& handled,
                       const std::function<bool()>& happened, std::chrono::milliseconds limit = kPatience);

 private:
  CommandResult x(const std::vector<std::string>& argv,
                  std::chrono::milliseconds limit = kPatience);
  pid_t spawn(const std::vector<std::string>& argv, const std::string& folder,
              const std::vector<std::string>& extraEnv, int keepFd = -1);
  bool startServer();
  bool startWindowManager();
  bool settleWindowManagersKeys();  // the first key's map change handled
  QImage screen() const;  // the screen as the server holds it now
  std::filesystem::path logFile(const std::string& program) const;  // where what `program` writes goes

  std::string pictureFolder_;
  std::string home_;  // HOME and runtime folder of everything started here, and their logs
  std::string programName_;
  std::string display_;
  std::string error_;
  pid_t server_ = -1;
  pid_t windowManager_ = -1;
  pid_t program_ = -1;
};

template <class Found>
bool XSession::awaitPopups(Found found, std::chrono::milliseconds limit) {
  return AwaitTrue([&] { return found(popups()); }, limit, std::chrono::milliseconds(50));
}

// A Wayland compositor (weston with its desktop shell) on a socket of its
// own. Headless, with one output of 1280x1024, for tests that run Qt's
// Wayland platform in their own process; or shown as a window titled
// kWestonWindow, its output 1024x768, on the X display `xDisplay`, so that X
// input (xdotool) reaches its clients as a user's would. Like the X server,
// it repeats no key.
class WaylandSession {
 public:
  static constexpr char kWestonWindow[] = "^Weston Compositor";
  explicit WaylandSession(const std::string& xDisplay = "");
  ~WaylandSession();  // ends the compositor
  WaylandSession(const WaylandSession&) = delete;
  WaylandSession& operator=(const WaylandSession&) = delete;

  // Empty when the compositor runs, else why it does not (weston missing,
  // no such backend).
  const std::string& error() const { return error_; }
  // The variables ("NAME=value") that make a Qt client connect to it on
  // Qt's Wayland platform `platform`.
  std::vector<std::string> clientEnvironment(const std::string& platform = "wayland") const;
  // Whether it runs and what it wrote, and on X the server's windows: what
  // a failed test shows.
  std::string state();

 private:
  // Waits until its output window shows on the X display, asking for it
  // again while it does not; the test's own wait tells when it never did.
  void showOutputWindow();

  std::string home_;  // its runtime folder, socket and log
  std::string xDisplay_;  // the X display its output shows on, "" when headless
  std::string error_;
  pid_t compositor_ = -1;
};

}  // namespace rt::testing
