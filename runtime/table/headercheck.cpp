#include "runtime/table/headercheck.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "runtime/os/file.h"
#include "runtime/table/dbffile.h"
#include "runtime/table/littleendian.h"
#include "runtime/table/workarea.h"
#include "runtime/table/workareas.h"

namespace rt {
namespace {

constexpr int64_t kHeaderSize = 32;
constexpr int64_t kDescriptorSize = 32;
constexpr char kFieldListEnd = 0x0D;
constexpr char kFileEnd = 0x1A;
constexpr int64_t kBytesPerRead = 64 * 1024;

std::string Count(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The header as its first bytes and its field list give it.
struct Header {
  uint32_t count = 0;
  int64_t length = 0, recordLength = 0;
  int64_t fieldListEnd = 0;  // just past the field list's end mark
  int64_t fieldsLength = 1;  // the flag byte and the fields' widths
};

// Reads the header of `file` into `header`; what does not match when its
// field list has no end mark, its record length is not its fields', or
// bytes other than padding (zeros or blanks, as writers leave them) stand
// between the list and the records: the records would begin elsewhere.
std::optional<std::string> ReadHeader(const os::File& file, Header& header) {
  unsigned char start[kHeaderSize];
  if (!file.readAt(start, sizeof start, 0)) return "the file ends inside its header";
  header.count = table::U32(start + 4);
  header.length = table::U16(start + 8);
  header.recordLength = table::U16(start + 10);
  std::string bytes(static_cast<size_t>(std::max(header.length, kHeaderSize)), '\0');
  if (!file.readAt(bytes.data(), bytes.size(), 0)) return "the file ends inside its header";
  int64_t at = kHeaderSize;
  for (; at < header.length && bytes[at] != kFieldListEnd; at += kDescriptorSize) {
    if (at + kDescriptorSize > header.length) break;
    const auto* descriptor = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    header.fieldsLength += table::DescriptorWidth(descriptor);
  }
  if (at >= header.length || bytes[at] != kFieldListEnd)
    return "the field list has no end mark within the header's " + Count(header.length, "byte", "bytes");
  if (header.fieldsLength != header.recordLength)
    return "the header gives records of " + Count(header.recordLength, "byte", "bytes") + ", but the fields add up to " +
           std::to_string(header.fieldsLength);
  header.fieldListEnd = at + 1;
  const auto padding = bytes.begin() + header.fieldListEnd;
  if (std::any_of(padding, bytes.end(), [](char c) { return c != '\0' && c != ' '; }))
    return "the header runs " + Count(header.length - header.fieldListEnd, "byte", "bytes") +
           " past the field list, into bytes other than zeros or blanks";
  return std::nullopt;
}

// What does not match in the records of `file`: `records` whole ones from
// the header on, followed by the end mark and its padding (`tail`) or by
// nothing. Each must begin with a flag, and without a tail the last must not
// end in the end mark (a byte of the records missing).
std::optional<std::string> CheckRecords(const os::File& file, const Header& header, uint64_t records, bool tail) {
  const uint64_t perRead = static_cast<uint64_t>(std::max<int64_t>(1, kBytesPerRead / header.recordLength));
  std::vector<char> bytes;
  for (uint64_t first = 0; first < records; first += perRead) {
    const uint64_t read = std::min(perRead, records - first);
    bytes.resize(read * static_cast<uint64_t>(header.recordLength));
    if (!file.readAt(bytes.data(), bytes.size(), header.length + static_cast<int64_t>(first) * header.recordLength))
      return "record " + std::to_string(first + 1) + " cannot be read";
    for (uint64_t r = 0; r < read; ++r) {
      const char flag = bytes[r * static_cast<uint64_t>(header.recordLength)];
      if (flag != ' ' && flag != '*')
        return "record " + std::to_string(first + r + 1) +
               " does not begin with a record's flag (a blank, or * when deleted): the records are shifted";
    }
  }
  if (records > 0 && !tail && bytes.back() == kFileEnd)
    return "record " + std::to_string(records) + " ends in the end-of-file mark: a byte of the records is missing";
  return std::nullopt;
}

bool IsPadding(char c) { return c == kFileEnd || c == '\0'; }

// Where the bytes that may follow the end mark begin: the first of the run
// of end marks and zeros that ends the file (`size` when its last byte is
// neither). None when a read fails.
std::optional<int64_t> PaddingStart(const os::File& file, int64_t from, int64_t size) {
  std::vector<char> block;
  for (int64_t start = size; start > from;) {
    const int64_t read = std::min(kBytesPerRead, start - from);
    block.resize(static_cast<size_t>(read));
    if (!file.readAt(block.data(), block.size(), start - read)) return std::nullopt;
    const auto other = std::find_if_not(block.rbegin(), block.rend(), IsPadding);
    start -= other - block.rbegin();
    if (other != block.rend()) return start;
  }
  return from;
}

// The whole records the file holds before its end: up to the first record's
// end at which the end mark begins the padding that runs to the end of the
// file (more end marks, zeros to a block), or the file ends (`tail` false).
// Records of zeros before that end mark are records (damaged ones). None
// when no record ends so: the bytes after the last are neither.
std::optional<uint64_t> RecordsBeforeTheEnd(const os::File& file, const Header& header, int64_t size,
                                            bool& tail) {
  const std::optional<int64_t> padding = PaddingStart(file, header.length, size);
  if (!padding) return std::nullopt;
  int64_t records = (*padding - header.length + header.recordLength - 1) / header.recordLength;
  for (;; ++records) {
    const int64_t end = header.length + records * header.recordLength;
    tail = end < size;
    if (!tail) return end == size ? std::optional(static_cast<uint64_t>(records)) : std::nullopt;
    char first = 0;
    if (!file.readAt(&first, 1, end)) return std::nullopt;
    if (first == kFileEnd) return static_cast<uint64_t>(records);
  }
}

// "the header counts 1000 records, but the file holds only 2 and 20 bytes of one more".
std::string CountPastTheRecords(uint32_t count, uint64_t whole, uint64_t rest) {
  const std::string part = rest > 0 ? Count(rest, "byte", "bytes") + " of one more" : "";
  return "the header counts " + Count(count, "record", "records") + ", but the file holds " +
         (whole == 0 ? (part.empty() ? std::string("none") : "only " + part)
                     : "only " + std::to_string(whole) + (part.empty() ? "" : " and " + part));
}

std::optional<std::string> Mismatch(const os::File& file) {
  Header header;
  if (auto mismatch = ReadHeader(file, header)) return mismatch;
  // The size after the count: a writer appends a record before it counts it.
  const int64_t size = file.size();
  if (size < header.length) return "the file ends inside its header";
  bool tail = false;
  if (const std::optional<uint64_t> records = RecordsBeforeTheEnd(file, header, size, tail)) {
    if (*records < header.count) return CountPastTheRecords(header.count, *records, 0);
    return CheckRecords(file, header, *records, tail);
  }
  const uint64_t held = static_cast<uint64_t>(size - header.length);
  const uint64_t recordLength = static_cast<uint64_t>(header.recordLength);
  if (held / recordLength < header.count) return CountPastTheRecords(header.count, held / recordLength, held % recordLength);
  return "the file holds " + Count(held - header.count * recordLength, "byte", "bytes") + " after its " +
         Count(header.count, "counted record", "counted records") + ", neither whole records nor the end mark";
}

}  // namespace

std::optional<std::string> HeaderMismatch() {
  table::WorkArea* area = table::CurrentArea();
  if (!area) return std::nullopt;
  const os::File file = os::File::Open(area->file().path(), false);
  if (!file.valid()) return "the file cannot be opened to be read (error " + std::to_string(file.error()) + ")";
  return Mismatch(file);
}

}  // namespace rt
