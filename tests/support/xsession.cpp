#include "tests/support/xsession.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

extern char** environ;

namespace rt::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The variables `base` ("NAME=value") with `extra` put over them.
std::vector<std::string> Overlaid(const std::vector<std::string>& base, const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  auto overridden = [&extra](const std::string& entry) {
    for (const std::string& e : extra)
      if (entry.compare(0, e.find('=') + 1, e, 0, e.find('=') + 1) == 0) return true;
    return false;
  };
  for (const std::string& entry : base)
    if (!overridden(entry)) env.push_back(entry);
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// This process's environment with `extra` put over it.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& extra) {
  std::vector<std::string> own;
  for (char** e = environ; *e; ++e) own.emplace_back(*e);
  return Overlaid(own, extra);
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> list;
  for (std::string& t : texts) list.push_back(t.data());
  list.push_back(nullptr);
  return list;
}

// Waits up to `limit` for `pid` to end; its exit code (128 + the signal that
// ended it), or -1 when it runs on.
int Reap(pid_t pid, std::chrono::milliseconds limit) {
  for (auto until = Clock::now() + limit;;) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (Clock::now() >= until) return -1;
    std::this_thread::sleep_for(10ms);
  }
}

// Ends `pid`: asked first, then killed.
void Stop(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  kill(pid, SIGCONT);  // a program a failed test left held hears the request
  if (Reap(pid, 3s) < 0) {
    kill(pid, SIGKILL);
    Reap(pid, 3s);
  }
  pid = -1;
}

// Reads what `fd` gives until it closes or `until` passes.
std::string Drain(int fd, Clock::time_point until) {
  std::string out;
  char buffer[65536];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) break;
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  return out;
}

uint32_t BigEndian32(const std::string& bytes, size_t at) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + at);
  return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

// The picture of an X window dump (xwd) of a screen of 24-bit colour held
// in 3 or 4 bytes a pixel; a null image for any other kind.
QImage FromXwd(const std::string& dump) {
  constexpr size_t kHeaderWords = 25;
  if (dump.size() < kHeaderWords * 4) return {};
  uint32_t h[kHeaderWords];
  for (size_t i = 0; i < kHeaderWords; ++i) h[i] = BigEndian32(dump, i * 4);
  const uint32_t headerSize = h[0], width = h[4], height = h[5], byteOrder = h[7], bitsPerPixel = h[11],
                 bytesPerLine = h[12], redMask = h[14], greenMask = h[15], blueMask = h[16], colours = h[19];
  const size_t pixelsAt = headerSize + size_t(colours) * 12;
  const uint32_t bytesPerPixel = bitsPerPixel / 8;
  if ((bytesPerPixel != 3 && bytesPerPixel != 4) || bytesPerLine < width * bytesPerPixel ||
      dump.size() < pixelsAt + size_t(bytesPerLine) * height)
    return {};
  auto channel = [](uint32_t pixel, uint32_t mask) {
    return mask ? (pixel & mask) >> std::countr_zero(mask) : 0u;
  };
  QImage image(int(width), int(height), QImage::Format_RGB32);
  for (uint32_t y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const unsigned char*>(dump.data() + pixelsAt + size_t(y) * bytesPerLine);
    for (uint32_t x = 0; x < width; ++x) {
      const unsigned char* b = row + x * bytesPerPixel;
      uint32_t pixel = 0;
      for (uint32_t i = 0; i < bytesPerPixel; ++i)
        pixel |= uint32_t(b[i]) << (8 * (byteOrder == 0 ? i : bytesPerPixel - 1 - i));
      image.setPixel(int(x), int(y),
                     qRgb(int(channel(pixel, redMask)), int(channel(pixel, greenMask)), int(channel(pixel, blueMask))));
    }
  }
  return image;
}

// What the file `path` holds; "" when there is none.
std::string FileText(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// How `pid` stands: "runs", or how it ended (then `pid` is -1).
std::string ProcessState(pid_t& pid) {
  if (pid <= 0) return "not started";
  const int code = Reap(pid, 0ms);
  if (code < 0) return "runs";
  pid = -1;
  return "ended with " + std::to_string(code);
}

// A window of the X server, managed by the window manager or not.
struct TitledWindow {
  std::string id;
  bool shown = false;  // mapped, its parents too
};

// The windows of the X server on `display` whose titles match the regular
// expression `title` (POSIX extended), whether a window manager took them on
// or not.
std::vector<TitledWindow> WindowsTitled(const std::string& display, const std::string& title) {
  // Every window of the server, one a line: 0x400005 "Its title": ...
  static const std::regex named(R"((0x[0-9a-fA-F]+) "([^"]*)\")");
  const std::regex wanted(title, std::regex::extended);
  const std::vector<std::string> env = {"DISPLAY=" + display};
  std::vector<TitledWindow> found;
  std::istringstream tree(RunCommand({"xwininfo", "-root", "-tree"}, env, kPatience).out);
  std::smatch window;
  for (std::string line; std::getline(tree, line);) {
    if (!std::regex_search(line, window, named) || !std::regex_search(window[2].str(), wanted)) continue;
    const std::string id = std::to_string(std::stoul(window[1].str(), nullptr, 16));
    found.push_back({id, RunCommand({"xwininfo", "-id", id}, env, kPatience).out.find("IsViewable") != std::string::npos});
  }
  return found;
}

// A folder of this session's own for the server's, the window manager's and
// the program's files.
fs::path SessionFolder() {
  static std::atomic<int> made = 0;
  fs::path folder = fs::temp_directory_path() / ("xsession-" + std::to_string(getpid()) + "-" + std::to_string(made++));
  fs::remove_all(folder);
  fs::create_directories(folder / "run");
  fs::permissions(folder / "run", fs::perms::owner_all, fs::perm_options::replace);
  return folder;
}

}  // namespace

CommandResult RunCommand(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
                         std::chrono::milliseconds limit) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::vector<std::string> args = argv, env = EnvironmentWith(extraEnv);
  pid_t pid = -1;
  const bool started = posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, Pointers(args).data(),
                                    Pointers(env).data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  CommandResult result;
  if (started) {
    const auto until = Clock::now() + limit;
    result.out = Drain(out[0], until);
    result.exitCode = Reap(pid, std::max(std::chrono::milliseconds(0),
                                         std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now())));
    if (result.exitCode < 0) {
      kill(pid, SIGKILL);
      Reap(pid, 3s);
    }
  }
  close(out[0]);
  return result;
}

XSession::XSession(std::string pictureFolder)
    : pictureFolder_(std::move(pictureFolder)), home_(SessionFolder().string()) {
  // A window manager that cannot open the display the server named, or that
  // never answers after its first key (both seen while other servers start
  // and end beside this one), gets a new server.
  for (int tries = 0; tries < 3 && startServer() && !startWindowManager(); ++tries) {
    Stop(windowManager_);
    Stop(server_);
  }
}

XSession::~XSession() {
  Stop(program_);
  Stop(windowManager_);
  Stop(server_);
  std::error_code ignored;
  fs::remove_all(home_, ignored);
}

std::string XSession::programLog() const { return FileText(logFile(programName_)); }

std::string XSession::logs() const {
  std::string text;
  for (const std::string& name : {std::string("Xvfb"), std::string("openbox"), programName_})
    if (!name.empty()) text += "--- " + logFile(name).filename().string() + ":\n" + FileText(logFile(name));
  return text;
}

std::filesystem::path XSession::logFile(const std::string& program) const {
  return fs::path(home_) / (fs::path(program).filename().string() + ".log");
}

pid_t XSession::spawn(const std::vector<std::string>& argv, const std::string& folder,
                      const std::vector<std::string>& extraEnv, int keepFd) {
  const fs::path home = home_;
  std::vector<std::string> env = {"HOME=" + home.string(), "XDG_RUNTIME_DIR=" + (home / "run").string(),
                                  "XDG_CACHE_HOME=" + (home / "cache").string(), "QT_QPA_PLATFORM=xcb"};
  if (!display_.empty()) env.push_back("DISPLAY=" + display_);
  env = EnvironmentWith(Overlaid(env, extraEnv));
  const std::string log = logFile(argv[0]).string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  if (keepFd >= 0) posix_spawn_file_actions_adddup2(&actions, keepFd, 3);
  std::vector<std::string> args = argv;
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, Pointers(args).data(), Pointers(env).data()) != 0)
    pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

bool XSession::startServer() {
  error_.clear();
  // The server picks a free display number itself and writes it to fd 3.
  int number[2];
  if (pipe2(number, O_CLOEXEC) != 0) return error_ = "no pipe for the display number", false;
  // The screen is kept in a file there, read for screenshots. No key repeat
  // (-r): the tests press and release each key, and a release that comes
  // late on a busy machine must not type the key again. (xset's "r off"
  // does not reach the keyboard xdotool types on.)
  server_ = spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-fbdir", home_, "-nolisten", "tcp", "-r"},
                  "", {}, number[1]);
  close(number[1]);
  std::string answer = server_ > 0 ? Drain(number[0], Clock::now() + kPatience) : "";
  close(number[0]);
  answer.erase(answer.find_last_not_of("\n ") + 1);
  if (answer.empty())
    return error_ = "Xvfb did not start (is the xvfb package installed?): it " + ProcessState(server_) + "\n" + logs(),
           false;
  display_ = ":" + answer;
  return true;
}

bool XSession::startWindowManager() {
  windowManager_ = spawn({"openbox", "--sm-disable"}, "", {});
  // The window manager announces itself on the root window once it runs.
  std::string state = "runs";
  for (auto until = Clock::now() + kPatience; Clock::now() < until && state == "runs";
       std::this_thread::sleep_for(50ms)) {
    if (x({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).out.find("window id") != std::string::npos)
      return settleWindowManagersKeys();
    state = ProcessState(windowManager_);
  }
  error_ = "openbox did not announce itself on " + display_ + ": it " + state + "\n" + logs();
  return false;
}

bool XSession::settleWindowManagersKeys() {
  // On the first key after it starts, openbox hears that the keyboard map
  // changed, takes its key grabs down and makes them again; a key pressed
  // meanwhile goes past them to the focused window (seen: an Alt+F4 the
  // program got and openbox never saw, so nothing closed). That key is
  // pressed here, once openbox handles requests, and then a request that
  // openbox answers after it.
  auto desktops = [this] { return std::atoi(x({"xdotool", "get_num_desktops"}).out.c_str()); };
  int count = 0;
  auto ask = [&](int wanted) {
    return x({"xdotool", "set_num_desktops", std::to_string(wanted)}).exitCode == 0 &&
           AwaitTrue([&] { return desktops() == wanted; }, kPatience, 50ms);
  };
  auto answered = [&] { return ask(count + 1) && ask(count); };  // a desktop more and back
  if (AwaitTrue([&] { return (count = desktops()) > 0; }, kPatience, 50ms) && answered() && keys({"shift"}) &&
      answered())
    return true;
  error_ = "openbox did not take the first key and a request after it on " + display_ + " (desktops: " +
           std::to_string(count) + "; openbox " + ProcessState(windowManager_) + ")\n" + logs();
  return false;
}

CommandResult XSession::x(const std::vector<std::string>& argv, std::chrono::milliseconds limit) {
  return RunCommand(argv, {"DISPLAY=" + display_}, limit);
}

bool XSession::start(const std::string& program, const std::string& folder, const std::vector<std::string>& extraEnv,
                     const std::vector<std::string>& args) {
  programName_ = program;
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), args.begin(), args.end());
  program_ = spawn(argv, folder, extraEnv);
  return program_ > 0;
}

bool XSession::signal(int number) { return program_ > 0 && kill(program_, number) == 0; }

int XSession::awaitExit(std::chrono::milliseconds limit) {
  if (program_ <= 0) return -1;
  int code = Reap(program_, limit);
  if (code >= 0) program_ = -1;
  return code;
}

std::vector<std::string> XSession::windows(const std::string& title) {
  // The window manager's list is one property read at once. A search over
  // every window of the server fails as a whole, as if it found none, when a
  // window goes during it; here a window that goes while its name is asked
  // for is simply not listed.
  const std::regex wanted(title, std::regex::extended);
  std::vector<std::string> ids;
  for (const std::string& id : stacking()) {
    const std::optional<std::string> name = this->title(id);
    if (name && std::regex_search(*name, wanted)) ids.push_back(id);
  }
  return ids;
}

std::optional<std::string> XSession::title(const std::string& window) {
  CommandResult name = x({"xdotool", "getwindowname", window});
  if (name.exitCode != 0) return std::nullopt;
  if (!name.out.empty() && name.out.back() == '\n') name.out.pop_back();
  return name.out;
}

std::string XSession::awaitWindow(const std::string& title, std::chrono::milliseconds limit) {
  for (auto until = Clock::now() + limit; Clock::now() < until; std::this_thread::sleep_for(50ms)) {
    std::vector<std::string> found = windows(title);
    if (!found.empty()) return found.front();
  }
  return "";
}

std::string XSession::awaitShownWindow(const std::string& title, std::chrono::milliseconds limit) {
  for (auto until = Clock::now() + limit; Clock::now() < until; std::this_thread::sleep_for(50ms))
    for (const TitledWindow& window : WindowsTitled(display_, title))
      if (window.shown) return window.id;
  return "";
}

bool XSession::awaitWindowGone(const std::string& title, std::chrono::milliseconds limit) {
  for (auto until = Clock::now() + limit; Clock::now() < until; std::this_thread::sleep_for(50ms))
    if (windows(title).empty()) return true;
  return false;
}

namespace {

// Whether the process `pid` is stopped by a signal, waiting until it is.
bool AwaitStopped(pid_t pid) {
  return AwaitTrue([pid] {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat(std::istreambuf_iterator<char>(in), {});
    // "pid (name) state ...": the name may hold blanks and parentheses.
    const size_t state = stat.rfind(')') + 2;
    return state < stat.size() && stat[state] == 'T';
  }, kPatience, 1ms);
}

}  // namespace

std::string XSession::holdWindow(const std::string& title, std::chrono::milliseconds limit) {
  constexpr auto kTurn = 50ms;  // the program's run between two looks
  // A window made and not yet shown may wait for the window manager, which
  // runs on, or for the program: the program runs again when it stays so.
  constexpr auto kManaging = 2s;
  std::string shown;
  const auto look = [&] {
    shown.clear();
    const std::vector<TitledWindow> found = WindowsTitled(display_, title);
    for (const TitledWindow& window : found)
      if (window.shown) shown = window.id;
    return !found.empty();
  };
  for (auto until = Clock::now() + limit; Clock::now() < until; std::this_thread::sleep_for(kTurn)) {
    if (!signal(SIGSTOP) || !AwaitStopped(program_)) break;
    if (look() && (!shown.empty() || AwaitTrue([&] { return look() && !shown.empty(); }, kManaging, 50ms)))
      return shown;
    release();
  }
  release();
  return "";
}

bool XSession::release() { return signal(SIGCONT); }

bool XSession::pause() { return signal(SIGSTOP) && AwaitStopped(program_); }

std::string XSession::activeWindow() {
  CommandResult active = x({"xdotool", "getactivewindow"});
  return active.exitCode == 0 ? active.out.substr(0, active.out.find('\n')) : "";
}

bool XSession::awaitActive(const std::string& window, std::chrono::milliseconds limit) {
  for (auto until = Clock::now() + limit; Clock::now() < until; std::this_thread::sleep_for(50ms))
    if (activeWindow() == window) return true;
  return false;
}

bool XSession::focus(const std::string& window) {
  return x({"xdotool", "windowfocus", "--sync", window}).exitCode == 0;
}

bool XSession::activate(const std::string& window) {
  x({"xdotool", "windowactivate", window});
  return awaitActive(window);
}

std::vector<std::string> XSession::stacking() {
  // _NET_CLIENT_LIST_STACKING(WINDOW): window id # 0x400007, 0x600003
  std::string text = x({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"}).out;
  std::vector<std::string> ids;
  static const std::regex hex("0x[0-9a-fA-F]+");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), hex); it != std::sregex_iterator(); ++it)
    ids.push_back(std::to_string(std::stoul(it->str(), nullptr, 16)));
  return ids;
}

bool XSession::keys(const std::vector<std::string>& names) {
  std::vector<std::string> argv = {"xdotool", "key", "--delay", "40"};
  argv.insert(argv.end(), names.begin(), names.end());
  return x(argv, kPatience).exitCode == 0;
}

bool XSession::type(const std::string& text) {
  return x({"xdotool", "type", "--delay", "40", text}, kPatience).exitCode == 0;
}

bool XSession::burst(const std::vector<std::string>& names) {
  std::vector<std::string> argv = {"xdotool", "key", "--delay", "0"};
  argv.insert(argv.end(), names.begin(), names.end());
  return x(argv).exitCode == 0;
}

bool XSession::holdKey(const std::string& name, const std::function<bool()>& shown, std::chrono::milliseconds limit) {
  if (x({"xdotool", "keydown", name}).exitCode != 0) return false;
  const bool came = AwaitTrue(shown, limit, 50ms);
  return x({"xdotool", "keyup", name}).exitCode == 0 && came;
}

bool XSession::click(const std::string& window, int xPos, int yPos) {
  return pointTo(window, xPos, yPos) && x({"xdotool", "click", "1"}).exitCode == 0;
}

bool XSession::clickThenBurst(const std::string& window, int xPos, int yPos, const std::vector<std::string>& names) {
  std::vector<std::string> argv = {"xdotool", "click", "1", "key", "--delay", "0"};
  argv.insert(argv.end(), names.begin(), names.end());
  return pointTo(window, xPos, yPos) && x(argv).exitCode == 0;
}

bool XSession::pointTo(const std::string& window, int xPos, int yPos) {
  // A --sync move waits for the pointer to move: it must not be there already.
  x({"xdotool", "mousemove", "0", "0"});
  return x({"xdotool", "mousemove", "--sync", "--window", window, std::to_string(xPos), std::to_string(yPos)})
             .exitCode == 0;
}

bool XSession::doubleClick(const std::string& window, int xPos, int yPos) {
  return pointTo(window, xPos, yPos) && x({"xdotool", "click", "--repeat", "2", "--delay", "80", "1"}).exitCode == 0;
}

bool XSession::hover(const std::string& window, int xPos, int yPos) {
  return x({"xdotool", "mousemove", "--window", window, std::to_string(xPos), std::to_string(yPos)}).exitCode == 0;
}

bool XSession::wheel(const std::string& window, int xPos, int yPos, int notches) {
  if (!hover(window, xPos, yPos)) return false;
  // Buttons 4 and 5 are the wheel turned away from and towards the user.
  const std::string button = notches < 0 ? "4" : "5";
  return x({"xdotool", "click", "--repeat", std::to_string(std::abs(notches)), "--delay", "60", button}).exitCode == 0;
}

bool XSession::drag(const std::string& window, std::pair<int, int> from, std::pair<int, int> to) {
  // One command, so the press follows the move as closely as a hand's would.
  std::vector<std::string> argv = {"xdotool", "mousemove", "--window", window, std::to_string(from.first),
                                   std::to_string(from.second), "mousedown", "1"};
  constexpr int kSteps = 8;
  for (int step = 1; step <= kSteps; ++step) {
    argv.insert(argv.end(), {"sleep", "0.03", "mousemove", "--window", window,
                             std::to_string(from.first + (to.first - from.first) * step / kSteps),
                             std::to_string(from.second + (to.second - from.second) * step / kSteps)});
  }
  argv.insert(argv.end(), {"sleep", "0.03", "mouseup", "1"});
  return x(argv).exitCode == 0;
}

XSession::Geometry XSession::geometry(const std::string& window) {
  // xwininfo counts from the window's own corner; xdotool's geometry of a
  // window the window manager framed is off by the frame.
  const std::string out = x({"xwininfo", "-id", window}).out;
  auto value = [&out](const std::string& name) {
    std::smatch m;
    return std::regex_search(out, m, std::regex(name + ":[ \t]*(-?[0-9]+)")) ? std::stoi(m[1]) : 0;
  };
  return {value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height")};
}

std::vector<std::string> XSession::popups() {
  // The window manager reparents the windows it manages into its frames:
  // the program's windows right below the root are the unmanaged ones.
  const std::string program = fs::path(programName_).filename().string();
  std::istringstream out(
      x({"xdotool", "search", "--onlyvisible", "--maxdepth", "1", "--class", "^" + program + "$"}).out);
  std::vector<std::string> ids;
  for (std::string id; std::getline(out, id);)
    if (!id.empty()) ids.push_back(id);
  return ids;
}

QImage XSession::screen() const {
  std::ifstream screen(fs::path(home_) / "Xvfb_screen0", std::ios::binary);
  return FromXwd({std::istreambuf_iterator<char>(screen), std::istreambuf_iterator<char>()});
}

std::string XSession::screenshot(const std::string& name) {
  QImage image = screen();
  const std::string path = (fs::path(pictureFolder_) / name).string();
  return !image.isNull() && image.save(QString::fromStdString(path), "PNG") ? path : "";
}

long XSession::pixelsOfColour(uint32_t rgb, const Geometry& area) {
  const std::vector<uint32_t> colours = pixels(area);
  return std::count(colours.begin(), colours.end(), rgb);
}

std::vector<uint32_t> XSession::pixels(const Geometry& area) {
  const QImage image = screen();
  const QRect within = QRect(area.x, area.y, area.width, area.height) & image.rect();
  std::vector<uint32_t> colours;
  colours.reserve(static_cast<size_t>(within.width()) * within.height());
  for (int y = within.top(); y <= within.bottom(); ++y)
    for (int x = within.left(); x <= within.right(); ++x) colours.push_back(image.pixel(x, y) & 0xFFFFFF);
  return colours;
}

std::vector<uint32_t> XSession::awaitStill(const Geometry& area, std::chrono::milliseconds limit) {
  std::vector<uint32_t> last;
  const bool still = AwaitTrue([&] {
    std::vector<uint32_t> now = pixels(area);
    const bool same = !now.empty() && now == last;
    last = std::move(now);
    return same;
  }, limit, 50ms);
  return still ? last : std::vector<uint32_t>{};
}

bool XSession::awaitRedrawn(const Geometry& area, const std::vector<uint32_t>& before, std::chrono::milliseconds limit) {
  std::vector<uint32_t> last;  // the previous look, when it differed from `before`
  return AwaitTrue([&] {
    std::vector<uint32_t> now = pixels(area);
    if (now.empty() || now == before) {
      last.clear();
      return false;
    }
    const bool same = now == last;
    last = std::move(now);
    return same;
  }, limit, 50ms);
}

bool XSession::nothingHappened(const std::vector<std::string>& probe, const std::function<bool()>& handled,
                               const std::function<bool()>& happened, std::chrono::milliseconds limit) {
  // A look first: a probe that `happened` takes (a menu holds the keys)
  // would hide it.
  if (happened() || !keys(probe)) return false;
  bool seen = false;
  const bool done = AwaitTrue([&] { return (seen = happened()) || handled(); }, limit, 50ms);
  return done && !seen && !happened();
}

WaylandSession::WaylandSession(const std::string& xDisplay)
    : home_(SessionFolder().string()), xDisplay_(xDisplay) {
  const fs::path run = fs::path(home_) / "run";
  const bool onX = !xDisplay.empty();
  // No input method: its on-screen keyboard, a client of its own, would pass
  // the keys typed into a text field on to the program itself, in its own
  // time, and show over the program's windows. No key repeat (rate 0), as on
  // the X server: a Wayland client repeats a key itself once it has had the
  // press for the repeat delay (0.4 s) without the release, and on a busy
  // machine xdotool's releases came that late (the F of Alt+F typed twice
  // chose the File menu's FishServe import).
  const std::string config = (fs::path(home_) / "weston.ini").string();
  std::ofstream(config) << "[input-method]\npath=\n[keyboard]\nrepeat-rate=0\n";
  // It ends with this process, also with one that ends without its
  // destructors: killed at its time limit, or ended before it on purpose.
  std::vector<std::string> argv = {"setpriv", "--pdeathsig", "TERM", "weston",
                                   onX ? "--backend=x11-backend.so" : "--backend=headless-backend.so",
                                   "--socket=wayland-test", onX ? "--width=1024" : "--width=1280",
                                   onX ? "--height=768" : "--height=1024", "--idle-time=0", "--config=" + config};
  if (onX) argv.push_back("--use-pixman");
  std::vector<std::string> env =
      EnvironmentWith({"XDG_RUNTIME_DIR=" + run.string(), "DISPLAY=" + xDisplay});
  const std::string log = (fs::path(home_) / "weston.log").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  if (posix_spawnp(&compositor_, argv[0].c_str(), &actions, nullptr, Pointers(argv).data(), Pointers(env).data()) != 0)
    compositor_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  if (compositor_ <= 0) {
    error_ = "weston did not start (is the weston package installed?)";
    return;
  }
  // The socket appears once the compositor and its shell are ready for clients.
  for (auto until = Clock::now() + kPatience; Clock::now() < until; std::this_thread::sleep_for(50ms)) {
    if (fs::exists(run / "wayland-test")) {
      if (onX) showOutputWindow();
      return;
    }
    if (Reap(compositor_, 0ms) >= 0) {
      compositor_ = -1;
      break;
    }
  }
  error_ = "weston did not start: " + FileText(log);
}

void WaylandSession::showOutputWindow() {
  // On a busy machine openbox, just started, can leave weston's window
  // unmapped and unmanaged (seen for a minute; its debug output named no
  // request for it), while a map request made later it takes: the request is
  // made again while the window stays unmapped. (xdotool's search by name
  // did not find that window; xwininfo's tree does.)
  AwaitTrue([this] {
    const std::vector<TitledWindow> outputs = WindowsTitled(xDisplay_, kWestonWindow);
    for (const TitledWindow& output : outputs) {
      if (output.shown) return true;
      RunCommand({"xdotool", "windowmap", output.id}, {"DISPLAY=" + xDisplay_}, kPatience);
    }
    return false;
  }, kPatience, 250ms);
}

WaylandSession::~WaylandSession() {
  Stop(compositor_);
  std::error_code ignored;
  fs::remove_all(home_, ignored);
}

std::string WaylandSession::state() {
  std::string state = "weston " + ProcessState(compositor_) + "; it wrote:\n" + FileText(fs::path(home_) / "weston.log");
  if (xDisplay_.empty()) return state;
  // Whether its output window is there, shown, and managed.
  const std::vector<std::string> env = {"DISPLAY=" + xDisplay_};
  return state + "\nThe X server's windows:\n" + RunCommand({"xwininfo", "-root", "-tree"}, env, kPatience).out +
         RunCommand({"xprop", "-root", "_NET_CLIENT_LIST_STACKING", "_NET_ACTIVE_WINDOW"}, env, kPatience).out;
}

std::vector<std::string> WaylandSession::clientEnvironment(const std::string& platform) const {
  const fs::path run = fs::path(home_) / "run";
  return {"XDG_RUNTIME_DIR=" + run.string(), "WAYLAND_DISPLAY=wayland-test", "QT_QPA_PLATFORM=" + platform};
}

}  // namespace rt::testing
