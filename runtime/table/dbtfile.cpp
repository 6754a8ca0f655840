#include "runtime/table/dbtfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "runtime/table/littleendian.h"
#include "runtime/table/lockrange.h"
#include "runtime/table/replacefile.h"
#include "runtime/table/tablefault.h"

namespace rt::table {
namespace {

constexpr std::string_view kEndMark = "\x1A\x1A";

}  // namespace

std::unique_ptr<DbtFile> DbtFile::Open(const std::string& path, bool writable) {
  // Not blocking: opening a pipe for reading would wait for a writer.
  int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) Fail(gen::kOpen, "Memo file cannot be opened", path, errno);
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    Fail(gen::kOpen, "Memo file is not a regular file", path);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (st.st_size < kBlockSize) {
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
  if (fstat(fd_, &st) != 0) Fail(gen::kRead, "Memo file cannot be read", path_, errno);
  off_t start = off_t(block) * kBlockSize;
  if (start >= st.st_size) Fail(gen::kCorruption, "Memo block lies beyond the end of the memo file", path_);
  std::string text;
  char buf[kBlockSize * 8];
  for (off_t at = start; at < st.st_size;) {
    ssize_t n = pread(fd_, buf, size_t(std::min<off_t>(sizeof buf, st.st_size - at)), at);
    if (n <= 0) Fail(gen::kRead, "Memo file cannot be read", path_, errno);
    size_t searchFrom = text.empty() ? 0 : text.size() - 1;  // the mark may straddle two reads
    text.append(buf, size_t(n));
    size_t end = text.find(kEndMark, searchFrom);
    if (end != std::string::npos) {
      text.resize(end);
      return text;
    }
    at += n;
  }
  return text;  // a memo cut off by the end of the file keeps what is there
}

uint32_t DbtFile::write(uint32_t oldBlock, std::string_view text) {
  if (text.empty()) return 0;
  if (text.find(kEndMark) != std::string_view::npos || text.back() == kEndMark[0]) {
    Fail(gen::kDataType, "A memo cannot hold two 0x1A bytes in a row or end with one", path_);
  }
  std::string bytes(text);
  bytes += kEndMark;
  if (oldBlock == 0 || blocksOf(text.size()) > 1) return appendBlocks(bytes);
  if (pwrite(fd_, bytes.data(), bytes.size(), off_t(oldBlock) * kBlockSize) != ssize_t(bytes.size())) {
    Fail(gen::kWrite, "Memo file cannot be written", path_);
  }
  return oldBlock;
}

// Puts `bytes` into new blocks at the end of the file, under the header lock,
// and records the next free block in the header.
uint32_t DbtFile::appendBlocks(const std::string& bytes) {
  LockRangeWait(fd_, kLockBase, 1, LockKind::Write);
  struct Unlock {
    int fd;
    ~Unlock() { UnlockRange(fd, kLockBase, 1); }
  } unlock{fd_};
  struct stat st {};
  if (fstat(fd_, &st) != 0) Fail(gen::kRead, "Memo file cannot be read", path_, errno);
  // The end of the file, not the header's count: a damaged count must not lead a write over memos.
  uint64_t block = (uint64_t(st.st_size) + kBlockSize - 1) / kBlockSize;
  uint64_t next = block + blocksOf(bytes.size() - 2);
  if (next > UINT32_MAX) Fail(gen::kWrite, "Memo file is full", path_);
  std::string padded = bytes;
  padded.resize(size_t(next - block) * kBlockSize, '\0');
  unsigned char head[4];
  PutU32(head, uint32_t(next));
  if (pwrite(fd_, padded.data(), padded.size(), off_t(block) * kBlockSize) != ssize_t(padded.size()) ||
      pwrite(fd_, head, 4, 0) != 4) {
    Fail(gen::kWrite, "Memo file cannot be written", path_);
  }
  return uint32_t(block);
}

}  // namespace rt::table
