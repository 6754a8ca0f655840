#include "runtime/table/dbtfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "runtime/table/littleendian.h"
#include "runtime/table/lockrange.h"
#include "runtime/table/replacefile.h"
#include "runtime/table/tablefault.h"

namespace rt::table {

std::unique_ptr<DbtFile> DbtFile::Open(const std::string& path, bool writable) {
  int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) Fail(gen::kOpen, "Memo file cannot be opened", path, errno);
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_size < kBlockSize) {
    ::close(fd);
    Fail(gen::kCorruption, "Memo file is shorter than its header", path);
  }
  return std::unique_ptr<DbtFile>(new DbtFile(fd, path));
}

void DbtFile::Create(const std::string& path) {
  unsigned char header[kBlockSize] = {};
  PutU32(header, 1);
  header[16] = 0x03;  // dBase III memo
  ReplaceFile(path, std::string_view(reinterpret_cast<const char*>(header), sizeof header), "Memo file", gen::kCreate);
}

DbtFile::~DbtFile() { ::close(fd_); }

std::string DbtFile::read(uint32_t block) const {
  if (block == 0) return {};
  struct stat st {};
  fstat(fd_, &st);
  off_t start = off_t(block) * kBlockSize;
  if (start >= st.st_size) Fail(gen::kCorruption, "Memo block lies beyond the end of the memo file", path_);
  std::string text;
  char buf[kBlockSize * 8];
  for (off_t at = start; at < st.st_size;) {
    ssize_t n = pread(fd_, buf, sizeof buf, at);
    if (n <= 0) break;
    const char* end = static_cast<const char*>(memchr(buf, 0x1A, n));
    if (end) {
      text.append(buf, size_t(end - buf));
      return text;
    }
    text.append(buf, n);
    at += n;
  }
  return text;  // a memo cut off by the end of the file keeps what is there
}

uint32_t DbtFile::write(uint32_t oldBlock, std::string_view text) {
  if (text.empty()) return 0;
  std::string bytes(text);
  bytes += "\x1A\x1A";
  uint32_t block = oldBlock;
  if (oldBlock == 0 || blocksOf(read(oldBlock).size()) < blocksOf(text.size())) {
    LockRangeWait(fd_, kLockBase, 1, LockKind::Write);
    unsigned char head[4];
    if (pread(fd_, head, 4, 0) != 4) {
      UnlockRange(fd_, kLockBase, 1);
      Fail(gen::kRead, "Memo file header cannot be read", path_);
    }
    block = U32(head);
    struct stat st {};
    fstat(fd_, &st);
    // Never hand out a block below the end of the file: a bad header must not overwrite memos.
    uint32_t endBlock = (st.st_size + kBlockSize - 1) / kBlockSize;
    if (block < endBlock) block = endBlock;
    PutU32(head, block + blocksOf(text.size()));
    bytes.resize(size_t(blocksOf(text.size())) * kBlockSize, '\0');
    bool ok = pwrite(fd_, bytes.data(), bytes.size(), off_t(block) * kBlockSize) == ssize_t(bytes.size()) &&
              pwrite(fd_, head, 4, 0) == 4;
    UnlockRange(fd_, kLockBase, 1);
    if (!ok) Fail(gen::kWrite, "Memo file cannot be written", path_);
    return block;
  }
  if (pwrite(fd_, bytes.data(), bytes.size(), off_t(block) * kBlockSize) != ssize_t(bytes.size())) {
    Fail(gen::kWrite, "Memo file cannot be written", path_);
  }
  return block;
}

}  // namespace rt::table
