/*
 * Keeps named values in two lists, one process-wide behind a mutex and one per thread, and turns
 * the visible ones into a checksummed byte image and back. Reads and assignments by name go
 * through withVisible, which runs a callback while the mutex is held. Saving copies the chosen
 * values, encodes them with putValue and hands the finished bytes to ReplaceWholeFile; restoring
 * has parse check the whole file before the first variable is assigned. PrivateScope objects must
 * end in reverse order of creation, because each cuts the thread's list back to its starting size.
 */
#include "runtime/core/memvar.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>

#include "runtime/core/array.h"
#include "runtime/core/crc32.h"
#include "runtime/core/error.h"
#include "runtime/core/numtext.h"
#include "runtime/core/text.h"
#include "runtime/os/errorcodes.h"
#include "runtime/os/filereplacer.h"

namespace rt {
namespace {

// ---- Variables ----

struct Variable {
  std::string key;   // the name in capitals, for look-ups
  std::string name;  // as declared
  Value value;
  int depth = 0;  // private scope depth it belongs to (privates only)
};

struct Publics {
  std::mutex mutex;
  std::vector<Variable> variables;
};

// Built on first use, so it is ready even for a caller that runs during static initialisation.
Publics& publics() {
  static Publics p;
  return p;
}

struct Privates {
  std::vector<Variable> variables;
  int depth = 0;  // open PrivateScopes
};
// Needs no lock, as each thread sees its own copy.
thread_local Privates tPrivates;

// Searches from the back: entries are appended as they are declared, so the last match is the
// innermost one and hides the earlier ones. The pointer is good only until the vector next grows
// or shrinks.
Variable* findPrivate(const std::string& key) {
  auto& vars = tPrivates.variables;
  for (auto it = vars.rbegin(); it != vars.rend(); ++it) {
    if (it->key == key) return &*it;
  }
  return nullptr;
}

// REQUIRES: publics().mutex held.
Variable* findPublic(const std::string& key) {
  for (Variable& v : publics().variables) {
    if (v.key == key) return &v;
  }
  return nullptr;
}

// Runs `use` on the visible variable (or null) with the public list locked.
template <class Use>
auto withVisible(std::string_view name, Use use) {
  std::string key = Upper(name);
  Publics& p = publics();
  // Held for the whole of `use`, even when a private is found. The mutex is not recursive, so
  // `use` must not call MemvarGet, DeclarePublic or anything else here that locks it.
  std::lock_guard lock(p.mutex);
  Variable* found = findPrivate(key);
  return use(found ? found : findPublic(key), key);
}

// ---- File format ----

constexpr char kMagic[4] = {'Q', 'V', 'F', 0x1A};
constexpr uint16_t kVersion = 1;
// Bounds the recursion of getValue: a variable's own value is at nesting 0, and a value at nesting
// 1001 is refused.
constexpr int kMaxNesting = 1000;

// Writes the low byte first whatever the machine's byte order: 513 in two bytes becomes 0x01,
// 0x02. Bits above `bytes` are dropped, so the caller must keep the value in range.
void putInt(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Appends `value`; false when it holds an array that contains itself.
bool putValue(std::string& out, const Value& value, std::vector<const Array*>& path) {
  switch (value.type()) {
    case Value::Type::Text:
      out += 'C';
      putInt(out, value.text().size(), 4);
      out += value.text();
      return true;
    case Value::Type::Number: {
      out += 'N';
      uint64_t bits;
      double number = value.num();
      // The bit pattern is copied rather than converted, so the reader gets back exactly the same
      // double.
      std::memcpy(&bits, &number, sizeof bits);
      putInt(out, bits, 8);
      // No text form shows more than kMaxDecimals, and the reader takes no more.
      putInt(out, static_cast<uint8_t>(std::clamp(value.decimals(), 0, kMaxDecimals)), 1);
      return true;
    }
    case Value::Type::Date:
      out += 'D';
      // A negative day number passes through uint32_t to fill just four bytes; getValue reverses
      // the casts, so -1 is stored as four 0xFF bytes and comes back as -1.
      putInt(out, static_cast<uint32_t>(value.date().dayNumber()), 4);
      return true;
    case Value::Type::Logical:
      out += 'L';
      putInt(out, value.logical() ? 1 : 0, 1);
      return true;
    case Value::Type::Array: {
      const Array* array = value.array().get();
      // `path` holds only the arrays being written around this one, since each is popped when
      // finished. An array found twice side by side is therefore written twice and restored as two
      // separate arrays; only one met inside itself fails.
      if (std::find(path.begin(), path.end(), array) != path.end()) return false;
      path.push_back(array);
      out += 'A';
      putInt(out, array->size(), 4);
      for (const Value& item : array->items) {
        if (!putValue(out, item, path)) return false;
      }
      path.pop_back();
      return true;
    }
    default:  // NIL, and what cannot be saved
      out += 'U';
      return true;
  }
}

// Reads the file's bytes; every getter fails once the data runs out or is wrong.
class Reader {
 public:
  explicit Reader(std::string_view data) : data_(data) {}

  std::optional<uint64_t> getInt(int bytes) {
    if (remaining() < static_cast<size_t>(bytes)) return std::nullopt;
    uint64_t value = 0;
    // Without the unsigned char step, a byte of 0x80 or more could be sign-extended and set all
    // the higher bits.
    for (int i = 0; i < bytes; ++i) value |= uint64_t(static_cast<unsigned char>(data_[pos_ + i])) << (8 * i);
    pos_ += bytes;
    return value;
  }
  std::optional<std::string> getBytes(uint64_t length) {
    if (remaining() < length) return std::nullopt;
    std::string bytes(data_.substr(pos_, length));
    pos_ += length;
    return bytes;
  }
  std::optional<Value> getValue(int nesting = 0) {
    auto letter = getInt(1);
    if (!letter || nesting > kMaxNesting) return std::nullopt;
    switch (static_cast<char>(*letter)) {
      case 'U': return Value();
      case 'C': {
        auto length = getInt(4);
        auto bytes = length ? getBytes(*length) : std::nullopt;
        if (!bytes) return std::nullopt;
        return Value(std::move(*bytes));
      }
      case 'N': {
        auto bits = getInt(8);
        auto decimals = getInt(1);
        if (!bits || !decimals || *decimals > kMaxDecimals) return std::nullopt;
        double number;
        std::memcpy(&number, &*bits, sizeof number);
        return Value::number(number, static_cast<int>(*decimals));
      }
      case 'D': {
        auto day = getInt(4);
        if (!day) return std::nullopt;
        return Value(Date::fromDayNumber(static_cast<int32_t>(static_cast<uint32_t>(*day))));
      }
      case 'L': {
        auto flag = getInt(1);
        if (!flag || *flag > 1) return std::nullopt;
        return Value(*flag == 1);
      }
      case 'A': {
        auto count = getInt(4);
        // Checked before reserve, so that a wrong count cannot ask for memory out of proportion to
        // the data.
        if (!count || *count > remaining()) return std::nullopt;  // each element takes a byte at least
        ArrayPtr array = NewArraySized(0);
        array->items.reserve(*count);
        for (uint64_t i = 0; i < *count; ++i) {
          auto item = getValue(nesting + 1);
          if (!item) return std::nullopt;
          array->items.push_back(std::move(*item));
        }
        return Value(array);
      }
      default: return std::nullopt;
    }
  }
  size_t remaining() const { return data_.size() - pos_; }

 private:
  std::string_view data_;
  size_t pos_ = 0;
};

struct Saved {
  std::string name;
  Value value;
};

// The variables of a whole file, or a description of what is wrong with it.
std::optional<std::vector<Saved>> parse(std::string_view data, std::string& problem) {
  // The header is magic, version and count, 4 + 2 + 4 = 10 bytes; with the trailer, a file of no
  // variables has 14 bytes, the least accepted.
  constexpr size_t kHeader = sizeof kMagic + 2 + 4, kTrailer = 4;
  if (data.size() < kHeader + kTrailer || data.substr(0, 4) != std::string_view(kMagic, 4)) {
    problem = "not a memory-variable file";
    return std::nullopt;
  }
  Reader trailer(data.substr(data.size() - kTrailer));
  // The checksum is compared before any field after the magic is decoded, so ordinary damage is
  // reported as such and not as a strange version or value.
  if (trailer.getInt(4) != Crc32(data.substr(0, data.size() - kTrailer))) {
    problem = "memory-variable file is truncated or damaged";
    return std::nullopt;
  }
  // Leaves out magic and trailer, so remaining() reaches 0 exactly at the end of the last value; a
  // 14-byte file leaves the 6 bytes of version and count.
  Reader in(data.substr(sizeof kMagic, data.size() - sizeof kMagic - kTrailer));
  auto version = in.getInt(2);
  if (version != kVersion) {
    problem = "memory-variable file of an unknown version";
    return std::nullopt;
  }
  auto count = in.getInt(4);
  std::vector<Saved> saved;
  // A bad entry just ends the loop; the size comparison after it then reports the damage. Nothing
  // is reserved from the count, which is still unproved here.
  for (uint64_t i = 0; count && i < *count; ++i) {
    auto length = in.getInt(2);
    auto name = length ? in.getBytes(*length) : std::nullopt;
    auto value = name ? in.getValue() : std::nullopt;
    if (!value || name->empty()) break;
    saved.push_back({std::move(*name), std::move(*value)});
  }
  // Bytes left over after the last variable also make the file invalid.
  if (!count || saved.size() != *count || in.remaining() != 0) {
    problem = "memory-variable file is damaged";
    return std::nullopt;
  }
  return saved;
}

// ---- Files ----

// Raises a file error; true when the block asks to try again.
bool retryAfter(int genCode, const std::string& description, const char* operation,
                const std::string& path, int osCode, bool canRetry) {
  ErrorPtr error = MakeError(genCode, description, operation);
  error->subCode = genCode;
  error->fileName = path;
  error->osCode = osCode;
  error->canRetry = canRetry;
  error->canDefault = true;
  // Any answer other than Retry counts as giving up.
  return RaiseAndRead(error) == ErrorAction::Retry;
}

}  // namespace

std::string MemExt() { return ".QVF"; }

void DeclarePublic(std::string_view name) {
  std::string key = Upper(name);
  Publics& p = publics();
  std::lock_guard lock(p.mutex);
  // Only the public list is searched, so a private of the same name does not prevent the
  // declaration; it goes on hiding the new public.
  if (!findPublic(key)) p.variables.push_back({key, std::string(name), Value(false), 0});
}

void DeclarePrivate(std::string_view name) {
  std::string key = Upper(name);
  Variable* found = findPrivate(key);
  // A match from an outer scope does not count: a new entry is appended and hides it until this
  // scope ends.
  if (found && found->depth == tPrivates.depth) return;
  tPrivates.variables.push_back({key, std::string(name), Value(), tPrivates.depth});
}

void ReleasePrivates() {
  // The entries stay, hidden ones included, so a private set to NIL still hides a public of its
  // name.
  for (Variable& v : tPrivates.variables) v.value = Value();
}

bool IsMemvar(std::string_view name) {
  return withVisible(name, [](Variable* v, const std::string&) { return v != nullptr; });
}

Value MemvarGet(std::string_view name) {
  return withVisible(name, [](Variable* v, const std::string&) { return v ? v->value : Value(); });
}

void MemvarPut(std::string_view name, const Value& value) {
  withVisible(name, [&](Variable* v, const std::string& key) {
    if (v) {
      v->value = value;
    } else if (tPrivates.depth > 0) {
      tPrivates.variables.push_back({key, std::string(name), value, tPrivates.depth});
    } else {
      // Safe to append here because withVisible already holds the mutex; `v` and other pointers
      // into the list must not be used afterwards.
      publics().variables.push_back({key, std::string(name), value, 0});
    }
    return 0;
  });
}

std::vector<std::string> MemvarNames() {
  std::vector<std::string> names;
  Publics& p = publics();
  std::lock_guard lock(p.mutex);
  for (const Variable& v : p.variables) {
    if (!findPrivate(v.key)) names.push_back(v.name);
  }
  for (const Variable& v : tPrivates.variables) {
    // Compares addresses, not names: with X declared at depths 1 and 2, findPrivate returns the
    // depth 2 entry for both, so only that one is listed.
    if (findPrivate(v.key) == &v) names.push_back(v.name);  // hidden outer privates stay out
  }
  return names;
}

bool MemvarNameMatches(std::string_view name, std::string_view pattern) {
  return WildcardMatch(pattern, name);
}

namespace {

// Writes the visible variables `chosen` by its names to `path`.
bool SaveChosen(const std::string& path, const std::function<bool(const std::string&)>& chosenName) {
  std::vector<Saved> chosen;
  // MemvarNames has released the mutex by the time the loop runs, which lets MemvarGet take it
  // again. Names over 65535 bytes are skipped, as the length field has two bytes.
  for (const std::string& name : MemvarNames()) {
    if (!chosenName(name) || name.size() > 0xFFFF) continue;
    Value value = MemvarGet(name);
    // Blocks and objects are dropped only at this level; inside an array putValue writes them as
    // NIL, which keeps the element positions.
    if (!value.isBlock() && !value.isObject()) chosen.push_back({name, value});
  }
  std::string bytes(kMagic, sizeof kMagic);
  putInt(bytes, kVersion, 2);
  putInt(bytes, chosen.size(), 4);
  for (const Saved& s : chosen) {
    std::vector<const Array*> nesting;
    putInt(bytes, s.name.size(), 2);
    bytes += s.name;
    if (!putValue(bytes, s.value, nesting)) {
      retryAfter(gen::kArgument, "Array contains itself: " + s.name, "SaveMemvars", path, 0, false);
      return false;
    }
  }
  // The checksum is computed before putInt appends to `bytes`, so it covers everything but itself.
  putInt(bytes, Crc32(bytes), 4);
  for (;;) {
    // Each retry writes the same finished bytes; later changes to the variables do not get in.
    os::ReplaceFailure failure = os::ReplaceWholeFile(path, bytes);
    if (!failure) return true;
    bool creating = failure.step == os::ReplaceFailure::Step::kCreate;
    int genCode = creating ? gen::kCreate : gen::kWrite;
    std::string description = creating ? "Create error" : "Write error";
    if (!retryAfter(genCode, description, "SaveMemvars", path, failure.code, true)) return false;
  }
}

}  // namespace

bool SaveMemvars(const std::string& path, std::string_view pattern) {
  return SaveChosen(path, [pattern](const std::string& name) { return MemvarNameMatches(name, pattern); });
}

bool SaveMemvarsNamed(const std::string& path, const std::vector<std::string>& names) {
  return SaveChosen(path, [&names](const std::string& name) {
    // A wanted name with no visible variable is passed over silently, and the file follows the
    // order of MemvarNames, not of `names`.
    for (const std::string& wanted : names) {
      if (Upper(wanted) == Upper(name)) return true;
    }
    return false;
  });
}

bool RestoreMemvars(const std::string& path) {
  return RestoreMemvars(path, [](const std::string&) { return true; });
}

bool RestoreMemvars(const std::string& path, const std::function<bool(const std::string&)>& accept) {
  std::string data;
  for (;;) {
    std::ifstream in(path, std::ios::binary);
    if (in) {
      // assign replaces whatever an earlier failed attempt had read, so a retry starts clean.
      data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      if (!in.bad()) break;
    }
    // The stream carries no system error code, so errno is consulted, with EIO standing in when it
    // is 0.
    int failure = errno ? errno : EIO;
    if (!retryAfter(gen::kOpen, "Open error", "RestoreMemvars", path, os::ErrorFromErrno(failure), true)) {
      return false;
    }
  }
  std::string problem;
  std::optional<std::vector<Saved>> saved = parse(data, problem);
  if (!saved) {
    retryAfter(gen::kCorruption, problem, "RestoreMemvars", path, 0, false);
    return false;
  }
  for (Saved& s : *saved) {
    // Called outside withVisible, so `accept` may itself look up variables without deadlock.
    if (!accept(s.name)) continue;
    withVisible(s.name, [&](Variable* v, const std::string& key) {
      if (v) {
        v->value = std::move(s.value);
      } else {
        // Unlike MemvarPut, this makes a public even while a private scope is open, so restored
        // values outlive the scope.
        publics().variables.push_back({key, s.name, std::move(s.value), 0});
      }
      return 0;
    });
  }
  return true;
}

// The size is noted before the depth rises, so it counts just the privates of outer scopes.
PrivateScope::PrivateScope() : privatesAtStart_(tPrivates.variables.size()) { ++tPrivates.depth; }

PrivateScope::~PrivateScope() {
  // Drops the entries appended since the scope opened, which uncovers the outer privates and
  // publics they hid.
  tPrivates.variables.resize(privatesAtStart_);
  --tPrivates.depth;
}

}  // namespace rt
