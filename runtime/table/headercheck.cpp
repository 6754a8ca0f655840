#include "runtime/table/headercheck.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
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
constexpr int64_t kBytesPerRead = 1 << 20;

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

// The run of end marks and zeros that ends a file, as a writer pads it.
struct Padding {
  int64_t start = 0;               // its first byte; the file's size when its last byte is neither
  std::optional<int64_t> endMark;  // the first record's end in it that holds the end mark
};

// The offset of the first record's end at or after `at`. REQUIRES: `at` is past the header.
int64_t RecordEndFrom(const Header& header, int64_t at) {
  const int64_t records = (at - header.length + header.recordLength - 1) / header.recordLength;
  return header.length + records * header.recordLength;
}

// Where the padding that ends `block` begins in it (0 when the whole block
// is padding); none when its last byte is no padding.
std::optional<size_t> PaddingIn(const std::vector<char>& block) {
  // A block all of one padding byte, as a long tail is, is judged without a
  // loop of its own: comparing it with itself one byte on.
  if (IsPadding(block.front()) && std::memcmp(block.data(), block.data() + 1, block.size() - 1) == 0) return 0;
  const auto other = std::find_if_not(block.rbegin(), block.rend(), IsPadding);
  if (other == block.rbegin()) return std::nullopt;
  return static_cast<size_t>(block.rend() - other);
}

// The padding that ends `file` (of `size` bytes) after its header, read
// backwards from its end in large blocks. None when a read fails.
std::optional<Padding> ReadPadding(const os::File& file, const Header& header, int64_t size) {
  Padding padding{size, std::nullopt};
  std::vector<char> block;
  for (int64_t end = size; end > header.length; end = padding.start) {
    const int64_t start = end - std::min(kBytesPerRead, end - header.length);
    block.resize(static_cast<size_t>(end - start));
    if (!file.readAt(block.data(), block.size(), start)) return std::nullopt;
    const std::optional<size_t> begins = PaddingIn(block);
    if (!begins) return padding;
    padding.start = start + static_cast<int64_t>(*begins);
    // Only a byte at a record's end can be the end mark: one a record apart is looked at.
    for (int64_t at = RecordEndFrom(header, padding.start); at < end; at += header.recordLength) {
      if (block[static_cast<size_t>(at - start)] != kFileEnd) continue;
      padding.endMark = at;
      break;
    }
    if (*begins > 0) return padding;
  }
  return padding;
}

// Whether the last byte of `file` (of `size` bytes) is a zero.
bool EndsInZero(const os::File& file, int64_t size) {
  char last = 1;
  return size > 0 && file.readAt(&last, 1, size - 1) && last == '\0';
}

// The whole records the file holds before its end: up to the first record's
// end at which the end mark begins the padding that runs to the end of the
// file (more end marks, zeros to a block), or the file ends (`tail` false),
// or its last byte, a zero, stands where the end mark belongs (`tail` false
// too: a crash's zeros ran through it). Records of zeros before that end are
// records (damaged ones). None when no record ends so: the bytes after the
// last are neither.
std::optional<uint64_t> RecordsBeforeTheEnd(const os::File& file, const Header& header, int64_t size,
                                            bool& tail) {
  const std::optional<Padding> padding = ReadPadding(file, header, size);
  if (!padding) return std::nullopt;
  tail = padding->endMark.has_value();
  const auto recordsTo = [&header](int64_t end) -> std::optional<uint64_t> {
    if ((end - header.length) % header.recordLength != 0) return std::nullopt;
    return static_cast<uint64_t>((end - header.length) / header.recordLength);
  };
  if (auto records = recordsTo(tail ? *padding->endMark : size)) return records;
  if (tail || !EndsInZero(file, size)) return std::nullopt;
  return recordsTo(size - 1);
}

// "the header counts 1000 records, but the file holds only 2 and 20 bytes of one more".
std::string CountPastTheRecords(uint32_t count, uint64_t whole, uint64_t rest) {
  const std::string part = rest > 0 ? Count(rest, "byte", "bytes") + " of one more" : "";
  return "the header counts " + Count(count, "record", "records") + ", but the file holds " +
         (whole == 0 ? (part.empty() ? std::string("none") : "only " + part)
                     : "only " + std::to_string(whole) + (part.empty() ? "" : " and " + part));
}

// What follows the end mark when it stands right after the counted records
// but does not end the file: bytes other than its padding. None when no end
// mark stands there.
std::optional<std::string> PastTheEndMark(const os::File& file, const Header& header, int64_t size) {
  const int64_t at = header.length + static_cast<int64_t>(header.count) * header.recordLength;
  char mark = 0;
  if (at >= size || !file.readAt(&mark, 1, at) || mark != kFileEnd) return std::nullopt;
  return "the end mark after its " + Count(header.count, "counted record", "counted records") + " is followed by " +
         Count(static_cast<uint64_t>(size - at - 1), "byte", "bytes") + ", not only end marks and zeros";
}

std::optional<std::string> Mismatch(const os::File& file) {
  Header header;
  if (auto mismatch = ReadHeader(file, header)) return mismatch;
  // The size after the count: a writer appends a record before it counts it.
  const int64_t size = file.size();
  if (size < header.length) return "the file ends inside its header";
  bool tail = false;
  const std::optional<uint64_t> records = RecordsBeforeTheEnd(file, header, size, tail);
  if (records && *records < header.count) return CountPastTheRecords(header.count, *records, 0);
  if (!records || *records > header.count)
    if (auto past = PastTheEndMark(file, header, size)) return past;
  if (records) return CheckRecords(file, header, *records, tail);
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
