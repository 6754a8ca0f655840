/*
 * Turns arrays into a block of bytes and back, for named files and for open handles. Writing
 * encodes the whole array into a string first, recursing through nested arrays, and goes to the
 * file only once that has succeeded. Reading loads the bytes, and a decoder takes them off the
 * front and adds elements to the array as it goes, so a fault keeps what came before it. The
 * format passed in fixes the width and sign of counts and the text of numbers and dates, so a
 * block must be read with the format that wrote it.
 */
#include "library/util/arrayfile.h"

#include <filesystem>
#include <system_error>

#include "runtime/core/numtext.h"
#include "runtime/os/files.h"

namespace util {
namespace {

// The letter and data of a value that is no array; false when it has no record.
bool encodeValue(const ArrayFileFormat& format, const rt::Value& value, char& letter,
                 std::string& data) {
  switch (value.type()) {
    case rt::Value::Type::Text: letter = 'C'; data = value.text(); return true;
    case rt::Value::Type::Number: letter = 'N'; data = format.numberText(value.numberParts()); return true;
    case rt::Value::Type::Logical: letter = 'L'; data = value.logical() ? "T" : "F"; return true;
    case rt::Value::Type::Nil:
    case rt::Value::Type::Block: letter = 'Z'; data = "Z"; return true;
    case rt::Value::Type::Date: {
      std::optional<std::string> text = format.dateText(value.date());
      if (!text) return false;
      letter = 'D';
      data = std::move(*text);
      return true;
    }
    case rt::Value::Type::Array:
    case rt::Value::Type::Object: return false;
  }
  return false;
}

// The value of a record; nullopt when the letter adds no element.
std::optional<rt::Value> decodeValue(const ArrayFileFormat& format, char letter, std::string_view data) {
  switch (letter) {
    case 'B':
    case 'Z': return rt::Value();
    case 'C': return rt::Value(data);
    case 'N': return rt::Value(rt::Val(data));
    case 'D': return rt::Value(format.readDate(data));
    // Data other than exactly "T" reads as false, an empty record included.
    case 'L': return rt::Value(data == "T");
    // The decoder has already taken the data off its input, so an unknown letter costs one element
    // and reading goes on with the next record.
    default: return std::nullopt;
  }
}

// Appends the low `width` bytes, lowest first: 300 in 2 bytes is 2C 01. Higher bytes are dropped,
// so the encoder checks the range with fits() first.
void putInteger(std::string& out, int64_t value, int width) {
  auto bits = static_cast<uint64_t>(value);
  for (int i = 0; i < width; ++i) out += static_cast<char>((bits >> (8 * i)) & 0xFF);
}

std::string tooDeep() {
  return "arrays nested deeper than " + std::to_string(kMaxArrayFileDepth) + " levels";
}

// Appends records straight to `out` while it walks the array, so after a failure `out` holds a
// partial block that must be discarded. It keeps references: format, out and error must outlive
// it.
class Encoder {
 public:
  Encoder(const ArrayFileFormat& format, std::string& out, std::string& error)
      : format_(format), out_(out), error_(error) {}

  bool block(const rt::Array& array, int depth) {
    // The depth test comes before the elements are visited, so an array that holds itself stops at
    // level 101 instead of recursing without end.
    if (depth > kMaxArrayFileDepth) return fail(tooDeep());
    if (!fits(array.size(), "an array")) return false;
    putInteger(out_, static_cast<int64_t>(array.size()), format_.countBytes);
    for (const rt::Value& element : array.items) {
      if (!this->element(element, depth)) return false;
    }
    return true;
  }

 private:
  bool element(const rt::Value& value, int depth) {
    if (value.isArray()) {
      out_ += 'A';
      return block(*value.array(), depth + 1);
    }
    char letter = 0;
    std::string data;
    if (!encodeValue(format_, value, letter, data))
      return fail(value.isDate() ? "a date outside the years the format can hold"
                                 : std::string("a value of type ") + value.typeLetter() + " has no record");
    if (!fits(data.size(), "a value")) return false;
    // With 2-byte counts the text AB becomes the letter C, the length 02 00 and the bytes 41 42.
    out_ += letter;
    putInteger(out_, static_cast<int64_t>(data.size()), format_.countBytes);
    out_ += data;
    return true;
  }

  bool fits(size_t count, const char* what) {
    if (static_cast<int64_t>(count) <= format_.maxCount) return true;
    return fail(std::string(what) + " of " + std::to_string(count) + " exceeds the format's limit of " +
                std::to_string(format_.maxCount));
  }

  bool fail(std::string why) {
    error_ = std::move(why);
    return false;
  }

  const ArrayFileFormat& format_;
  std::string& out_;
  std::string& error_;
};

// Consumes in_ from the front; what is left of it tells the caller how far reading got. The view
// does not own the bytes, which must outlive the decoder.
class Decoder {
 public:
  Decoder(const ArrayFileFormat& format, std::string_view bytes) : format_(format), in_(bytes) {}

  // Reads one array block into `array`; false once reading must stop.
  bool block(rt::Array& array, int depth) {
    if (depth > kMaxArrayFileDepth) return fail(tooDeep());
    std::optional<int64_t> count = integer();
    if (!count) return fail("the file ends inside an array's count");
    // A negative count gives an empty array. A count beyond the records present stops in element()
    // when the input runs out; no space is reserved for it beforehand.
    for (int64_t i = 0; i < *count; ++i) {
      if (!element(array, depth)) return false;
    }
    return true;
  }

  const std::string& error() const { return error_; }
  size_t unread() const { return in_.size(); }

 private:
  bool element(rt::Array& array, int depth) {
    if (in_.empty()) return fail("the file ends before the element its array announces");
    char letter = in_.front();
    in_.remove_prefix(1);
    if (letter == 'A') {
      // The new array joins its parent before it is filled, so elements read before a cut remain
      // in the result.
      array.items.emplace_back(rt::NewArray());
      return block(*array.items.back().array(), depth + 1);
    }
    std::optional<int64_t> length = integer();
    if (!length) return fail("the file ends inside an element's length");
    if (*length < 0) return true;  // a negative length holds no data: the element is skipped
    if (static_cast<uint64_t>(*length) > in_.size()) {
      // Emptying in_ makes unread() 0, so a block cut short counts as consumed to the end of the
      // input.
      in_ = {};
      return fail("the file ends inside an element's data");
    }
    std::string_view data = in_.substr(0, static_cast<size_t>(*length));
    in_.remove_prefix(static_cast<size_t>(*length));
    if (std::optional<rt::Value> value = decodeValue(format_, letter, data))
      array.items.push_back(std::move(*value));
    return true;
  }

  std::optional<int64_t> integer() {
    auto width = static_cast<size_t>(format_.countBytes);
    if (in_.size() < width) {
      in_ = {};
      return std::nullopt;
    }
    uint64_t bits = 0;
    // The cast to unsigned char keeps bytes above 7F from being sign-extended over the other bits.
    for (size_t i = 0; i < width; ++i) bits |= uint64_t{static_cast<unsigned char>(in_[i])} << (8 * i);
    in_.remove_prefix(width);
    // With width 2 the bytes FE FF give 65534; read as signed, the top bit is set and 65534 -
    // 65536 gives -2. The shifts need a width below 8.
    bool negative = format_.signedCounts && (bits >> (8 * width - 1)) != 0;
    return negative ? static_cast<int64_t>(bits) - (int64_t{1} << (8 * width))
                    : static_cast<int64_t>(bits);
  }

  bool fail(std::string why) {
    error_ = std::move(why);
    return false;
  }

  const ArrayFileFormat& format_;
  std::string_view in_;  // the bytes not yet read
  std::string error_;
};

void setError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// `what` with the last error code of the running thread's file operations.
std::string withFileError(std::string what) {
  // Call this before another file operation can change the code.
  return what + " (error " + std::to_string(rt::FError()) + ")";
}

std::string osFailure(std::string_view what, std::string_view name) {
  return withFileError(std::string(what) + " " + std::string(name));
}

// The bytes of `array`; false with the reason in *error when it cannot be stored.
bool encode(const rt::Array& array, const ArrayFileFormat& format, std::string& bytes,
            std::string* error) {
  std::string why;
  if (EncodeArrayFile(array, format, bytes, why)) return true;
  setError(error, "Cannot store the array: " + why);
  return false;
}

bool isReadOnlyFile(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::file_status status = std::filesystem::status(path, ec);
  // A missing file or a failed status query does not count as read-only, which leaves the write
  // itself to report trouble. For a regular file the owner's write bit decides.
  return !ec && std::filesystem::is_regular_file(status) &&
         (status.permissions() & std::filesystem::perms::owner_write) == std::filesystem::perms::none;
}

}  // namespace

bool EncodeArrayFile(const rt::Array& array, const ArrayFileFormat& format, std::string& bytes,
                     std::string& error) {
  bytes.clear();
  return Encoder(format, bytes, error).block(array, 1);
}

std::string DecodeArrayFile(std::string_view bytes, const ArrayFileFormat& format, rt::Array& array,
                            size_t* consumed) {
  Decoder decoder(format, bytes);
  // The result is not needed here, because each failure in the decoder leaves a text in error().
  decoder.block(array, 1);
  if (consumed) *consumed = bytes.size() - decoder.unread();
  return decoder.error();
}

bool WriteArrayBlock(int handle, const rt::Array& array, const ArrayFileFormat& format,
                     std::string* error) {
  std::string bytes;
  if (!encode(array, format, bytes, error)) return false;
  if (rt::FWrite(handle, bytes) != static_cast<int64_t>(bytes.size())) {
    setError(error, withFileError("Cannot write the array"));
    return false;
  }
  setError(error, {});
  return true;
}

std::string ReadArrayBlock(int handle, const ArrayFileFormat& format, rt::Array& array) {
  int64_t start = rt::FSeek(handle, 0, rt::os::kSeekCurrent);
  // The block's length is unknown until it is decoded, so the rest of the file is read and the
  // handle is then set back: start 100, end 180 and a block of 30 bytes leave it at 130.
  int64_t end = rt::FSeek(handle, 0, rt::os::kSeekEnd);
  if (start < 0 || end < start || rt::FSeek(handle, start) != start)
    return withFileError("Cannot read the array");
  std::string bytes;
  rt::FRead(handle, bytes, end - start);
  size_t consumed = 0;
  std::string why = DecodeArrayFile(bytes, format, array, &consumed);
  rt::FSeek(handle, start + static_cast<int64_t>(consumed));
  return why;
}

bool WriteArrayFile(std::string_view name, const rt::Array& array, const ArrayFileFormat& format,
                    bool readOnly, std::string* error) {
  std::string bytes;
  if (!encode(array, format, bytes, error)) return false;
  std::filesystem::path native = rt::os::ResolvePath(name);
  if (isReadOnlyFile(native)) {
    // The code is set first, because osFailure adds the current error code to its message.
    rt::os::SetLastError(rt::os::winerr::kAccessDenied);
    setError(error, osFailure("Cannot replace the read-only file", name));
    return false;
  }
  if (!rt::os::WriteFileAtomic(name, bytes)) {
    setError(error, osFailure("Cannot write", name));
    return false;
  }
  if (readOnly) {
    std::error_code ec;
    using std::filesystem::perms;
    // Takes the write bits from owner, group and others, so mode 0644 becomes 0444.
    std::filesystem::permissions(native, perms::owner_write | perms::group_write | perms::others_write,
                                 std::filesystem::perm_options::remove, ec);
    if (ec) {
      setError(error, "Cannot make " + std::string(name) + " read-only: " + ec.message());
      return false;
    }
  }
  setError(error, {});
  return true;
}

rt::ArrayPtr ReadArrayFile(std::string_view name, const ArrayFileFormat& format, std::string* error) {
  rt::ArrayPtr array = rt::NewArray();
  std::string bytes = rt::MemoRead(name);
  // An empty result alone does not mean failure: an existing empty file has no error code and goes
  // on to the decoder, which reports that the count is cut off.
  if (bytes.empty() && rt::FError() != 0) {
    setError(error, osFailure("Cannot read", name));
    return array;
  }
  setError(error, DecodeArrayFile(bytes, format, *array));
  return array;
}

}  // namespace util
