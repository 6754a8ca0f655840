/*
 * Lets one process per user hold a window title and lets later ones send it requests.
 * FindOrClaimInstance tries a file lock: the winner starts a detached thread on a socket beside
 * the lock file, and a loser gets a number that gRemotes maps to that socket's path.
 * AskRemoteWindow turns the number back into the path and sends one line on a new connection,
 * which the holder's thread carries out through its window host. gMutex guards the shared tables
 * and the handle counter, and is released before any socket traffic.
 */
#include "runtime/os/winapi/singleinstance.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "runtime/os/winapi/windowhost.h"

namespace rt::os {

namespace {

constexpr auto kClaimWait = std::chrono::seconds(5);  // a starting copy may not listen yet
constexpr auto kRetryPause = std::chrono::milliseconds(20);

std::mutex gMutex;
std::set<std::string> gClaimed;             // titles this process holds
std::map<int32_t, std::string> gRemotes;    // remote handle -> socket path
int32_t gNextRemote = kLastLocalWindow + 1;

// The user's private folder for locks and sockets; "" when it is unsafe.
std::string InstanceFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string folder = runtime && *runtime ? std::string(runtime) + "/varnholt"
                                           : "/tmp/varnholt-" + std::to_string(geteuid());
  // The result is ignored because the folder usually exists already; the checks below decide.
  mkdir(folder.c_str(), 0700);
  struct stat st {};
  // lstat does not follow a symbolic link, so a link at this path fails the folder test. The mask
  // refuses any right for group or others: 0700 passes, 0750 leaves 050 and fails.
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
      (st.st_mode & 077) != 0) {
    return {};
  }
  return folder;
}

// A file-name-safe key for the title.
std::string TitleKey(std::string_view title) {
  uint64_t hash = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : title) hash = (hash ^ c) * 1099511628211ull;
  char key[17];
  std::snprintf(key, sizeof key, "%016llx", static_cast<unsigned long long>(hash));
  return key;
}

bool MakeAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  // Equal length is refused too, because the zero byte left by memset must still fit.
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size());
  return true;
}

// Holds the lock for the rest of the process's life, or answers false.
bool TakeLock(const std::string& lockPath) {
  // O_CLOEXEC matters here: a started program that inherited the descriptor would keep the lock
  // alive after this process ends.
  const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  // The lock belongs to this open file, so closing another descriptor of the same file does not
  // drop it. The call fails at once instead of waiting, which leaves the retries to the caller.
  if (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    close(fd);
    return false;
  }
  return true;  // fd stays open: the lock is the claim
}

void Answer(int client, std::string_view text) {
  // Without MSG_NOSIGNAL, a client that has already hung up could end this process with SIGPIPE.
  [[maybe_unused]] ssize_t sent = send(client, text.data(), text.size(), MSG_NOSIGNAL);
}

bool FromSameUser(int client) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid();
}

// Carries out one request on this process's window titled `title`.
bool Serve(const std::string& title, const std::string& request) {
  WindowHost* host = CurrentWindowHost();
  if (!host) return false;
  const int32_t window = host->findTopWindow(title);
  if (window == 0) return false;
  if (request == "foreground") return host->setForeground(window);
  // The raise comes first and the display only decides the answer, so an asker on another display
  // gets "no" even if the window was raised.
  if (request.rfind("top ", 0) == 0) return host->bringToTop(window) && request.substr(4) == ThisDisplay();
  if (request.rfind("show ", 0) == 0) return host->show(window, std::atoi(request.c_str() + 5));
  return false;
}

void ServeRequests(int listener, std::string title) {
  for (;;) {
    const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      if (errno == EBADF || errno == EINVAL) return;  // the listener is gone
      if (errno != EINTR && errno != ECONNABORTED) std::this_thread::sleep_for(kRetryPause);  // e.g. out of files
      continue;
    }
    // Clients are served one at a time, so a silent one may hold up the others for two seconds at
    // most per read.
    timeval timeout{2, 0};
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    char line[512] = {};
    const ssize_t got = FromSameUser(client) ? recv(client, line, sizeof line - 1, 0) : -1;
    // A probe from FindOrClaimInstance closes without sending, so recv gives 0 and no answer is
    // due. A client of another user is closed unread.
    if (got > 0) {
      std::string request(line, static_cast<size_t>(got));
      while (!request.empty() && (request.back() == '\n' || request.back() == '\r')) request.pop_back();
      Answer(client, Serve(title, request) ? "ok\n" : "no\n");
    }
    close(client);
  }
}

// Call only while holding the title's lock, since it removes whatever socket file is there.
bool Listen(const std::string& socketPath, std::string_view title) {
  sockaddr_un address;
  if (!MakeAddress(socketPath, address)) return false;
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) return false;
  unlink(socketPath.c_str());  // left by a copy that died; we hold the lock now
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 8) != 0) {
    close(listener);
    return false;
  }
  // The thread gets its own copy of the title, as the caller's view may end before it does.
  std::thread(ServeRequests, listener, std::string(title)).detach();
  return true;
}

int Connect(const std::string& socketPath) {
  sockaddr_un address;
  if (!MakeAddress(socketPath, address)) return -1;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Each call makes a new handle, even for a path already in the map.
int32_t RemoteHandle(const std::string& socketPath) {
  std::lock_guard lock(gMutex);
  const int32_t handle = gNextRemote++;
  gRemotes.emplace(handle, socketPath);
  return handle;
}

}  // namespace

int32_t FindOrClaimInstance(std::string_view title) {
  const std::string key(title);
  {
    std::lock_guard lock(gMutex);
    // A second open of the lock file would conflict with this process's own lock, so a title
    // already held is answered here.
    if (gClaimed.count(key)) return 0;
  }
  const std::string folder = InstanceFolder();
  if (folder.empty()) return 0;  // no safe place: behave as the only copy
  const std::string base = folder + "/" + TitleKey(title);
  const auto deadline = std::chrono::steady_clock::now() + kClaimWait;
  for (;;) {
    // The lock is tried again on each pass, so this copy takes over the title if the holder ends
    // during the wait.
    if (TakeLock(base + ".lock")) {
      Listen(base + ".sock", title);
      std::lock_guard lock(gMutex);
      gClaimed.insert(key);
      return 0;
    }
    // Another copy holds the title; it answers once it listens.
    const int fd = Connect(base + ".sock");
    if (fd >= 0) close(fd);
    // Past the deadline the handle is returned even though nobody listens yet; AskRemoteWindow
    // connects afresh for each request.
    if (fd >= 0 || std::chrono::steady_clock::now() > deadline) return RemoteHandle(base + ".sock");
    std::this_thread::sleep_for(kRetryPause);
  }
}

std::string ThisDisplay() {
  std::string display;
  for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"}) {
    const char* value = std::getenv(name);
    // An unset variable still leaves its separator, so values cannot shift places: DISPLAY=:0
    // alone gives "||:0|".
    display += std::string(value ? value : "") + "|";
  }
  return display;
}

bool IsRemoteWindow(int32_t window) {
  std::lock_guard lock(gMutex);
  return gRemotes.count(window) > 0;
}

bool AskRemoteWindow(int32_t window, std::string_view request) {
  std::string socketPath;
  {
    std::lock_guard lock(gMutex);
    auto it = gRemotes.find(window);
    if (it == gRemotes.end()) return false;
    // The path is copied so that gMutex is free during the wait for an answer, which may take
    // seconds.
    socketPath = it->second;
  }
  const int fd = Connect(socketPath);
  if (fd < 0) return false;
  timeval timeout{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  const std::string line = std::string(request) + "\n";
  char answer[8] = {};
  // A partial send, a timeout, a closed connection and a "no" all count as false.
  const bool ok = send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size()) &&
                  recv(fd, answer, sizeof answer - 1, 0) > 0 && std::strncmp(answer, "ok", 2) == 0;
  close(fd);
  return ok;
}

}  // namespace rt::os
