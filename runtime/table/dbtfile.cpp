#include "runtime/table/dbtfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "runtime/os/wholefilelock.h"
#include "runtime/table/littleendian.h"
#include "runtime/table/lockrange.h"
#include "runtime/table/replacefile.h"
#include "runtime/table/tablefault.h"

namespace rt::table {
namespace {

constexpr char kMarkByte = '\x1A';
constexpr std::string_view kEndMark = "\x1A\x1A";

// Where the memo in `text`, read from the start of its first block, ends: at
// 0x1A 0x1A, or at a 0x1A that is the last byte of a block. npos when the
// part read shows no end yet (a 0x1A as its last byte may begin the double mark).
size_t MemoEnd(std::string_view text, size_t from) {
  for (size_t at = text.find(kMarkByte, from); at != std::string_view::npos; at = text.find(kMarkByte, at + 1)) {
    if (at % DbtFile::kBlockSize == DbtFile::kBlockSize - 1) return at;
    if (at + 1 == text.size()) break;
    if (text[at + 1] == kMarkByte) return at;
  }
  return std::string_view::npos;
}

// Whether `memo`, read from the start of its first block, goes on past a
// block whose last byte is padding: blocks are padded only after a memo's end
// mark, so a memo that lost its mark runs on into the one after it.
bool RunsPastPadding(std::string_view memo) {
  for (size_t end = DbtFile::kBlockSize; end < memo.size(); end += DbtFile::kBlockSize) {
    if (memo[end - 1] == '\0') return true;
  }
  return false;
}

// The note that follows the end mark of a memo whose own text has a NUL as a
// block's last byte, which RunsPastPadding would take for padding: the text's
// length and its complement, 4 bytes each. Readers that stop at the mark never
// see it.
constexpr size_t kLengthNoteSize = 8;

std::string LengthNote(size_t length) {
  unsigned char note[kLengthNoteSize];
  PutU32(note, uint32_t(length));
  PutU32(note + 4, ~uint32_t(length));
  return std::string(reinterpret_cast<const char*>(note), sizeof note);
}

bool IsLengthNote(const unsigned char* note, size_t length) {
  return U32(note) == uint32_t(length) && U32(note + 4) == ~uint32_t(length);
}

}  // namespace

std::unique_ptr<DbtFile> DbtFile::Open(const std::string& path, bool writable, bool shared) {
  os::File file = os::File::Open(path, writable);
  if (!file.valid()) FailOpen("Memo file", path, file.error());
  if (!os::TryWholeFileLock(file, shared ? LockKind::Read : LockKind::Write)) {
    Fail(gen::kSharedOpen, "Memo file is in use by another", path, EBUSY);
  }
  if (file.size() < kBlockSize) Fail(gen::kCorruption, "Memo file is shorter than its header", path);
  return std::unique_ptr<DbtFile>(new DbtFile(std::move(file), path));
}

void DbtFile::Create(const std::string& path) {
  unsigned char header[kBlockSize] = {};
  PutU32(header, 1);
  header[16] = 0x03;  // dBase III memo
  ReplaceFile(path, std::string_view(reinterpret_cast<const char*>(header), sizeof header), "Memo file", gen::kCreate);
}

DbtFile::~DbtFile() = default;

void DbtFile::sync() {
  if (!unsynced_) return;
  if (!file_.sync()) Fail(gen::kWrite, "Memo file cannot be written to the disk", path_, file_.error());
  unsynced_ = false;
}

std::string DbtFile::read(uint32_t block) const {
  if (block == 0) return {};
  const int64_t length = file_.size();
  if (length < 0) Fail(gen::kRead, "Memo file cannot be read", path_, errno);
  off_t start = off_t(block) * kBlockSize;
  if (start >= length) Fail(gen::kCorruption, "Memo block lies beyond the end of the memo file", path_);
  std::string text;
  char buf[kBlockSize * 8];
  for (off_t at = start; at < length;) {
    int64_t n = file_.readSomeAt(buf, size_t(std::min<int64_t>(sizeof buf, length - at)), at);
    if (n <= 0) Fail(gen::kRead, "Memo file cannot be read", path_, errno);
    size_t searchFrom = text.empty() ? 0 : text.size() - 1;  // the mark may straddle two reads
    text.append(buf, size_t(n));
    size_t end = MemoEnd(text, searchFrom);
    if (end != std::string::npos) {
      text.resize(end);
      break;
    }
    at += n;
  }
  // A memo cut off by the end of the file keeps what is there.
  if (RunsPastPadding(text) && !noteAfter(start + int64_t(text.size() + kEndMark.size()), text.size())) {
    Fail(gen::kCorruption, "Memo has lost its end mark and runs into the next memo", path_);
  }
  return text;
}

uint32_t DbtFile::write(std::string_view text) {
  if (text.empty()) return 0;
  if (text.find(kMarkByte) != std::string_view::npos) {
    Fail(gen::kDataType, "A memo cannot hold the byte 0x1A, which ends a memo", path_);
  }
  std::string bytes(text);
  bytes += kEndMark;
  if (RunsPastPadding(text)) bytes += LengthNote(text.size());
  return appendBlocks(bytes);
}

bool DbtFile::noteAfter(int64_t at, size_t length) const {
  unsigned char note[kLengthNoteSize];
  return file_.readAt(note, sizeof note, at) && IsLengthNote(note, length);
}

// Puts `bytes` into new blocks at the end of the file, under the memo locks,
// and records the next free block in the header.
uint32_t DbtFile::appendBlocks(const std::string& bytes) {
  struct Unlock {
    os::File& file;
    int64_t at;
    ~Unlock() { file.unlock(at, 1); }
  };
  // Byte 0 keeps other xBase programs' memo writers out, kMemoLock copies of
  // this program that take only that one.
  LockOrFail(file_, kMemoHeaderLock, 1, LockKind::Write, "Memo file");
  Unlock headerLock{file_, kMemoHeaderLock};
  LockOrFail(file_, kMemoLock, 1, LockKind::Write, "Memo file");
  Unlock memoLock{file_, kMemoLock};
  const int64_t length = file_.size();
  if (length < 0) Fail(gen::kRead, "Memo file cannot be read", path_, errno);
  // The end of the file, not the header's count: a damaged count must not lead a write over memos.
  uint64_t block = (uint64_t(length) + kBlockSize - 1) / kBlockSize;
  uint64_t next = block + (bytes.size() + kBlockSize - 1) / kBlockSize;
  if (next > UINT32_MAX) Fail(gen::kWrite, "Memo file is full", path_);
  std::string padded = bytes;
  padded.resize(size_t(next - block) * kBlockSize, '\0');
  unsigned char head[4];
  PutU32(head, uint32_t(next));
  // New blocks first, the next-free number last; a failure takes the new blocks off again.
  unsynced_ = true;
  if (!file_.writeAtOrRestore(padded.data(), padded.size(), off_t(block) * kBlockSize) ||
      !file_.writeAtOrRestore(head, 4, 0)) {
    int error = file_.error();
    file_.truncate(length);
    Fail(gen::kWrite, "Memo file cannot be written", path_, error);
  }
  return uint32_t(block);
}

}  // namespace rt::table
