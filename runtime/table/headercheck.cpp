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

// How the records end: at the end mark, at the file's end, or at a zero in
// the end mark's place (a crash's zeros ran through the file's last byte).
enum class RecordsEnd { kEndMark, kFileEnd, kZeroForEndMark };

int64_t RecordStart(const Header& header, uint64_t record) {
  return header.length + static_cast<int64_t>(record) * header.recordLength;
}

// Record `record` (from 0) of `file` as it stands; none when it cannot be read.
std::optional<std::string> ReadRecord(const os::File& file, const Header& header, uint64_t record) {
  std::string bytes(static_cast<size_t>(header.recordLength), '\0');
  if (!file.readAt(bytes.data(), bytes.size(), RecordStart(header, record))) return std::nullopt;
  return bytes;
}

std::string Unreadable(uint64_t record) { return "record " + std::to_string(record + 1) + " cannot be read"; }

// Whether the `length` bytes of `record` are zeros through and through, its
// flag too: what a crash leaves where the file grew before its bytes were written.
bool IsZeros(const char* record, int64_t length) {
  return record[0] == '\0' && std::memcmp(record, record + 1, static_cast<size_t>(length - 1)) == 0;
}

// "record 3 is zeros through and through, but record 4 after it is not".
std::string ZerosAmidRecords(uint64_t first, uint64_t next) {
  const std::string zeros = next - first == 1 ? "record " + std::to_string(first + 1) + " is"
                                              : "records " + std::to_string(first + 1) + " to " +
                                                    std::to_string(next) + " are";
  return zeros + " zeros through and through, but record " + std::to_string(next + 1) + " after " +
         (next - first == 1 ? "it" : "them") + " is not";
}

// What does not match in `records` whole ones of `file` from the header on:
// each must begin with a flag, save records of zeros that end them (IsZeros:
// damaged records, for the reader to name); `whole` is set to the records
// before those (`records` when there are none).
std::optional<std::string> CheckFlags(const os::File& file, const Header& header, uint64_t records,
                                      uint64_t& whole) {
  const uint64_t perRead = static_cast<uint64_t>(std::max<int64_t>(1, kBytesPerRead / header.recordLength));
  std::optional<uint64_t> zerosFrom;  // the first of the records of zeros met last
  std::vector<char> bytes;
  for (uint64_t first = 0; first < records; first += perRead) {
    const uint64_t read = std::min(perRead, records - first);
    bytes.resize(read * static_cast<uint64_t>(header.recordLength));
    if (!file.readAt(bytes.data(), bytes.size(), RecordStart(header, first))) return Unreadable(first);
    for (uint64_t r = 0; r < read; ++r) {
      const char* record = bytes.data() + r * static_cast<uint64_t>(header.recordLength);
      if (IsZeros(record, header.recordLength)) {
        zerosFrom = zerosFrom.value_or(first + r);
        continue;
      }
      if (zerosFrom) return ZerosAmidRecords(*zerosFrom, first + r);
      if (record[0] != ' ' && record[0] != '*')
        return "record " + std::to_string(first + r + 1) +
               " does not begin with a record's flag (a blank, or * when deleted): the records are shifted";
    }
  }
  whole = zerosFrom.value_or(records);
  return std::nullopt;
}

// Whether the records, `last` (record `record` from 0) the last of them
// holding more than zeros, may as well be records shifted by a byte added
// before or among them, whose own last byte is the zero that ends the file:
// both readings give the file its length, and only the byte where the
// shifted record holding the file's last byte other than a zero would begin
// tells them apart. When that byte is a record's flag, the bytes do not tell.
std::optional<std::string> MayBeShiftedByAByte(const os::File& file, const Header& header, uint64_t record,
                                               const std::string& last) {
  const int64_t lastByte = RecordStart(header, record) + static_cast<int64_t>(last.find_last_not_of('\0'));
  const int64_t shiftedStart = header.length + 1;
  if (lastByte < shiftedStart) return std::nullopt;  // the first record's flag: nothing could begin after it
  const int64_t at = shiftedStart + (lastByte - shiftedStart) / header.recordLength * header.recordLength;
  char flag = 0;
  const uint64_t holder = static_cast<uint64_t>((at - header.length) / header.recordLength);
  if (!file.readAt(&flag, 1, at)) return Unreadable(holder);
  if (flag != ' ' && flag != '*') return std::nullopt;
  return "the file ends in a zero where the end mark belongs, but it may be the last byte of records shifted by "
         "a byte: record " + std::to_string(holder + 1) + "'s second byte is " + (flag == ' ' ? "a blank" : "*") +
         ", as a record's flag is";
}

// What does not match in the records of `file`: `records` whole ones from
// the header on, ended as `end` says; their flags as CheckFlags judges them.
// Without the end mark, the last record before any records of zeros must
// not end in the end mark (a byte of the records missing), and with a zero
// in its place they must not be records shifted by a byte (MayBeShiftedByAByte).
std::optional<std::string> CheckRecords(const os::File& file, const Header& header, uint64_t records,
                                        RecordsEnd end) {
  uint64_t whole = 0;
  if (auto mismatch = CheckFlags(file, header, records, whole)) return mismatch;
  if (end == RecordsEnd::kEndMark || whole == 0) return std::nullopt;
  const std::optional<std::string> last = ReadRecord(file, header, whole - 1);
  if (!last) return Unreadable(whole - 1);
  if (last->back() == kFileEnd)
    return "record " + std::to_string(whole) + " ends in the end-of-file mark: a byte of the records is missing";
  if (end == RecordsEnd::kZeroForEndMark) return MayBeShiftedByAByte(file, header, whole - 1, *last);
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

// The whole records the file holds before its end, and how they end
// (`end`): up to the first record's end at which the end mark begins the
// padding that runs to the end of the file (more end marks, zeros to a
// block), or the file ends, or its last byte, a zero, stands where the end
// mark belongs (a crash's zeros ran through it). Records of zeros before
// that end are records (damaged ones). None when no record ends so: the
// bytes after the last are neither.
std::optional<uint64_t> RecordsBeforeTheEnd(const os::File& file, const Header& header, int64_t size,
                                            RecordsEnd& end) {
  const std::optional<Padding> padding = ReadPadding(file, header, size);
  if (!padding) return std::nullopt;
  const auto recordsTo = [&header](int64_t at) -> std::optional<uint64_t> {
    if ((at - header.length) % header.recordLength != 0) return std::nullopt;
    return static_cast<uint64_t>((at - header.length) / header.recordLength);
  };
  end = padding->endMark ? RecordsEnd::kEndMark : RecordsEnd::kFileEnd;
  if (auto records = recordsTo(padding->endMark.value_or(size))) return records;
  if (padding->endMark || !EndsInZero(file, size)) return std::nullopt;
  end = RecordsEnd::kZeroForEndMark;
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
  RecordsEnd end = RecordsEnd::kFileEnd;
  const std::optional<uint64_t> records = RecordsBeforeTheEnd(file, header, size, end);
  if (records && *records < header.count) return CountPastTheRecords(header.count, *records, 0);
  if (!records || *records > header.count)
    if (auto past = PastTheEndMark(file, header, size)) return past;
  if (records) return CheckRecords(file, header, *records, end);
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
