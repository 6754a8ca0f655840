#include "runtime/table/replacefile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string>

#include "runtime/table/tablefault.h"

namespace rt::table {

void ReplaceFile(const std::string& path, std::string_view bytes, const std::string& what, int writeCode) {
  // A name of its own, so that two writers of one file never write into the same temporary file.
  static std::atomic<unsigned> serial{0};
  std::string temp = path + "." + std::to_string(::getpid()) + "-" + std::to_string(++serial) + ".tmp";
  int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) Fail(gen::kCreate, what + " cannot be created", path, errno);
  bool ok = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()) && ::fdatasync(fd) == 0;
  ::close(fd);
  std::error_code ec;
  if (ok) std::filesystem::rename(temp, path, ec);
  if (!ok || ec) {
    std::filesystem::remove(temp, ec);
    Fail(writeCode, what + " cannot be written", path);
  }
}

}  // namespace rt::table
