#pragma once
// The engine behind the two array-file formats (kpWriteArray/kpReadArray and
// gsavearray/GLoadArray). Both store one array block:
//
//   array block    count (countBytes, little-endian), then `count` element records
//   element record type letter (1 byte), then
//                    "A": the nested array block, no length
//                    any other letter: length (countBytes), then `length` data bytes
//
// Records by letter: "C" text, its bytes; "N" number, its text; "D" date, its
// text; "L" logical, "T" or "F"; "Z" NIL or code block, "Z". Readers also take
// "B" as NIL and skip other letters with their data.
//
// There is no header, padding or terminator. The formats differ in the width
// and signedness of counts and lengths and in how a value becomes data; an
// ArrayFileFormat says how.
//
// Writers build the whole file in memory and replace the file atomically, so a
// refused value never leaves a partial file. Readers never trust the file:
// lengths are checked against the bytes left and nesting is bounded, so a
// truncated or hostile file yields the elements read so far and an error text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/core/array.h"
#include "runtime/core/value.h"

namespace util {

struct ArrayFileFormat {
  int countBytes;     // width of counts and lengths: 2 or 4
  bool signedCounts;  // counts and lengths are read as signed numbers
  int64_t maxCount;   // largest count or length the writer may store
  // The data of a number; read back with rt::Val.
  std::string (*numberText)(const rt::Number& number);
  // The data of a date; nullopt when the format cannot hold that date.
  std::optional<std::string> (*dateText)(rt::Date date);
  // The date of a "D" record's data.
  rt::Date (*readDate)(std::string_view data);
};

// Deepest nesting of arrays that the files may hold (the top level is 1).
constexpr int kMaxArrayFileDepth = 100;

// The file's bytes for `array`. False, with `error` set, when an element cannot
// be stored: an object or a date the format cannot hold, a count or length above format.maxCount,
// or nesting deeper than kMaxArrayFileDepth (an array holding itself included).
bool EncodeArrayFile(const rt::Array& array, const ArrayFileFormat& format, std::string& bytes,
                     std::string& error);

// Appends to `array` the elements of the block at the start of `bytes`.
// Returns "" when the block was complete, else why reading stopped; the
// elements read until then stay in `array`. *consumed (when not null)
// receives the number of bytes read, all of them when the block is cut short.
std::string DecodeArrayFile(std::string_view bytes, const ArrayFileFormat& format, rt::Array& array,
                            size_t* consumed = nullptr);

// Writes the block of `array` at the position of the open file handle (rt::FCreate,
// rt::FOpen). False when the array cannot be stored (nothing is written then)
// or the write comes up short; the reason in *error when error is not null.
bool WriteArrayBlock(int handle, const rt::Array& array, const ArrayFileFormat& format,
                     std::string* error);
// Appends to `array` the elements of the block at the position of the open
// file handle and leaves the handle just after the block (at the end of the
// file when it is cut short). Returns "" or why reading stopped.
std::string ReadArrayBlock(int handle, const ArrayFileFormat& format, rt::Array& array);

// Writes `array` to the file `name`, replacing it atomically. A read-only
// existing file is not replaced. With readOnly the new file is made read-only.
// False on any failure, with the reason in *error when error is not null.
bool WriteArrayFile(std::string_view name, const rt::Array& array, const ArrayFileFormat& format,
                    bool readOnly, std::string* error);

// The array stored in the file `name`: empty when the file cannot be read,
// partial when it is damaged. *error (when not null) receives "" or the reason.
rt::ArrayPtr ReadArrayFile(std::string_view name, const ArrayFileFormat& format, std::string* error);

}  // namespace util
