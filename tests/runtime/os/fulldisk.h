#pragma once
// Runs a piece of a test in a child process on a full disk, or in a read-only
// folder. For a full disk the child, in a mount namespace of its own, mounts
// a 64 KiB tmpfs on a fresh folder and fills it; without the right to mount
// (not root), the child's file-size limit stands in for the full disk instead
// (writes then fail with EFBIG, which the program reads as a full disk too).
// Nothing outlives the child.

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace rt::testing {

// Bytes that a replacement on the full disk must fail to write.
constexpr size_t kMoreThanTheDiskHolds = 128 * 1024;

// Fills the file system of `folder` with one file until a write fails.
inline void FillFileSystem(const std::string& folder) {
  FILE* filler = std::fopen((folder + "/filler").c_str(), "wb");
  if (!filler) return;
  std::setvbuf(filler, nullptr, _IONBF, 0);
  char block[1024] = {};
  while (std::fwrite(block, 1, sizeof block, filler) == sizeof block) {
  }
  char byte = 0;
  while (std::fwrite(&byte, 1, 1, filler) == 1) {
  }
  std::fclose(filler);
}

// Runs `body` in a child process; returns what it returned, or a text
// saying why the child failed.
inline std::string InChildProcess(const std::function<std::string()>& body) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return "no pipe";
  pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    std::string result = body();
    ssize_t written = write(pipeFds[1], result.data(), result.size());
    _exit(written == ssize_t(result.size()) ? 0 : 1);
  }
  close(pipeFds[1]);
  std::string result;
  char chunk[256];
  for (ssize_t n; (n = read(pipeFds[0], chunk, sizeof chunk)) > 0;) result.append(chunk, size_t(n));
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child failed: " + result;
  return result;
}

// A mount namespace of the child's own, so that its mounts end with it.
inline bool OwnMountNamespace() {
  return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Runs `body` in the child on a folder whose file system is full except for
// the files `prepare` makes there first (each small). Returns what body
// returned, or a text saying why the child failed.
inline std::string OnFullDisk(const std::function<void(const std::string& folder)>& prepare,
                              const std::function<std::string(const std::string& folder)>& body) {
  std::string folder = (std::filesystem::temp_directory_path() / "fulldisk_XXXXXX").string();
  if (!mkdtemp(folder.data())) return "no temporary folder";
  std::string result = InChildProcess([&] {
    bool mounted = OwnMountNamespace() && mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") == 0;
    prepare(folder);
    if (mounted) {
      FillFileSystem(folder);
    } else {
      std::signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit = {4096, 4096};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    return body(folder);
  });
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return result;
}

// Runs `body` in a child that sees the files `prepare` made in a fresh folder
// as read-only: the folder mounted read-only, or, without the right to mount
// (not root), every file in it without write permission.
inline std::string OnReadOnlyFolder(const std::function<void(const std::string& folder)>& prepare,
                                    const std::function<std::string(const std::string& folder)>& body) {
  std::string folder = (std::filesystem::temp_directory_path() / "readonly_XXXXXX").string();
  if (!mkdtemp(folder.data())) return "no temporary folder";
  prepare(folder);
  std::string result = InChildProcess([&] {
    bool mounted = OwnMountNamespace() && mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                   mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    if (!mounted) {
      for (const auto& entry : std::filesystem::directory_iterator(folder)) chmod(entry.path().c_str(), 0444);
    }
    return body(folder);
  });
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return result;
}

// The text file at `path`; "" when missing.
inline std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names in `folder` other than the filler, sorted and joined by blanks.
inline std::string EntriesBesideFiller(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    if (name != "filler") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : " ") + name;
  return joined;
}

}  // namespace rt::testing
