#include "runtime/table/headercheck.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "runtime/os/file.h"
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
// bytes other than zeros stand between the list and the records.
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
    header.fieldsLength += descriptor[16] + (descriptor[11] == 'C' ? descriptor[17] << 8 : 0);
  }
  if (at >= header.length || bytes[at] != kFieldListEnd)
    return "the field list has no end mark within the header's " + Count(header.length, "byte", "bytes");
  if (header.fieldsLength != header.recordLength)
    return "the header gives records of " + Count(header.recordLength, "byte", "bytes") + ", but the fields add up to " +
           std::to_string(header.fieldsLength);
  header.fieldListEnd = at + 1;
  const auto padding = bytes.begin() + header.fieldListEnd;
  if (std::any_of(padding, bytes.end(), [](char c) { return c != '\0'; }))
    return "the header runs " + Count(header.length - header.fieldListEnd, "byte", "bytes") +
           " past the field list, into bytes other than zeros";
  return std::nullopt;
}

// What does not match in the records of `file`: `records` whole ones from
// the header on, the last followed by `endMark` (the file's end mark) or by
// nothing. Each must begin with a flag, and the last must not end in the
// end mark.
std::optional<std::string> CheckRecords(const os::File& file, const Header& header, uint64_t records, bool endMark) {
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
  if (records > 0 && !endMark && bytes.back() == kFileEnd)
    return "record " + std::to_string(records) + " ends in the end-of-file mark: a byte of the records is missing";
  return std::nullopt;
}

std::optional<std::string> Mismatch(const os::File& file) {
  Header header;
  if (auto mismatch = ReadHeader(file, header)) return mismatch;
  // The size after the count: a writer appends a record before it counts it.
  const int64_t size = file.size();
  if (size < header.length) return "the file ends inside its header";
  const uint64_t held = static_cast<uint64_t>(size - header.length);
  const uint64_t recordLength = static_cast<uint64_t>(header.recordLength);
  const uint64_t whole = held / recordLength, rest = held % recordLength;
  char last = 0;
  if (held > 0 && !file.readAt(&last, 1, size - 1)) return "the file's last byte cannot be read";
  const bool endMark = rest == 1 && last == kFileEnd;
  if (whole < header.count) {
    const std::string part = rest > 0 && !endMark ? Count(rest, "byte", "bytes") + " of one more" : "";
    return "the header counts " + Count(header.count, "record", "records") + ", but the file holds " +
           (whole == 0 ? (part.empty() ? std::string("none") : "only " + part)
                       : "only " + std::to_string(whole) + (part.empty() ? "" : " and " + part));
  }
  if (rest > 0 && !endMark)
    return "the file holds " + Count(held - header.count * recordLength, "byte", "bytes") + " after its " +
           Count(header.count, "counted record", "counted records") + ", neither whole records nor the end mark";
  return CheckRecords(file, header, whole, endMark);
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
