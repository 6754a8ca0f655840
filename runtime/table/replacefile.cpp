#include "runtime/table/replacefile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "runtime/table/tablefault.h"

namespace rt::table {

void ReplaceFile(const std::string& path, std::string_view bytes, const std::string& what, int writeCode) {
  std::string temp = path + ".tmp";
  int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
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
