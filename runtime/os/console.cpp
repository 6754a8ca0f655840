#include "runtime/os/console.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

#include "runtime/core/datetext.h"
#include "runtime/core/error.h"
#include "runtime/core/numtext.h"
#include "runtime/core/sets.h"
#include "runtime/core/text.h"
#include "runtime/os/files.h"

namespace rt {
namespace {

constexpr std::string_view kNewLine = "\r\n";
constexpr std::string_view kFormFeed = "\f";

// An output file named by a SET switch.
struct OutputFile {
  std::string name;
  int handle = -1;
  bool writeFailed = false;  // reported once
};

struct Position {
  int row = 0;
  int col = 0;
};

struct Stream {
  std::mutex mutex;
  OutputFile alternate, extra, printer;
  Position console, printerAt;
};

Stream& stream() {
  static auto* s = new Stream;  // never destroyed: threads may write while the program exits
  return *s;
}

bool switchOn(int number) { return Set(number).logicalOr(false); }

// Raises the error of a failed open; true when the answer is to try again.
bool retryOpen(const std::string& name, const char* operation) {
  ErrorPtr error = MakeError(gen::kOpen, "Open error", operation);
  error->fileName = name;
  error->osCode = FError();
  error->canRetry = true;
  error->canDefault = true;
  return RaiseAndRead(error) == ErrorAction::Retry;
}

// Opens `name` for output, denying others writing; -1 when it cannot be opened.
int openOutput(const std::string& name, bool additive) {
  int handle = FOpen(name, os::kOpenWrite | os::kShareDenyWrite);
  if (handle < 0 && FError() == os::winerr::kFileNotFound) {
    handle = FCreate(name);
    if (handle >= 0) {
      FClose(handle);
      handle = FOpen(name, os::kOpenWrite | os::kShareDenyWrite);
    }
  }
  if (handle < 0) return -1;
  if (additive) {
    FSeek(handle, 0, os::kSeekEnd);
  } else if (ftruncate(os::NativeHandle(handle), 0) != 0) {
    os::SetLastError(os::ErrorFromErrno(errno));
    FClose(handle);
    return -1;
  }
  return handle;
}

// The effect of an output-file switch: closes the file in use and opens the
// new one. The lock is not held while an error is raised.
bool switchFile(OutputFile Stream::*which, const Value& newValue, bool additive, const char* operation) {
  std::string name = newValue.isText() ? AllTrim(newValue.text()) : std::string();
  int handle = -1;
  while (!name.empty() && (handle = openOutput(name, additive)) < 0) {
    if (!retryOpen(name, operation)) return false;
  }
  Stream& s = stream();
  std::lock_guard lock(s.mutex);
  OutputFile& file = s.*which;
  if (file.handle >= 0) FClose(file.handle);
  file = {name, handle, false};
  return true;
}

// Appends `bytes` to the file when it is open and its switch is on. Returns
// the error to raise, or null.
ErrorPtr writeTo(OutputFile& file, bool on, std::string_view bytes) {
  if (!on || file.handle < 0 || bytes.empty()) return nullptr;
  if (FWrite(file.handle, bytes) == static_cast<int64_t>(bytes.size()) || file.writeFailed) return nullptr;
  file.writeFailed = true;
  ErrorPtr error = MakeError(gen::kWrite, "Write error", "QOut");
  error->fileName = file.name;
  error->osCode = FError();
  error->canDefault = true;
  return error;
}

void advance(Position& at, bool newLine, std::string_view text) {
  if (newLine) {
    ++at.row;
    at.col = 0;
  }
  at.col += static_cast<int>(text.size());
}

// Writes to every target switched on; a new line first when `newLine`.
void emit(bool newLine, const std::string& text) {
  const bool console = switchOn(set::kConsole), alternate = switchOn(set::kAlternate),
             extra = switchOn(set::kExtra), printer = switchOn(set::kPrinter);
  const std::string bytes = (newLine ? std::string(kNewLine) : std::string()) + text;
  std::vector<ErrorPtr> errors;
  {
    Stream& s = stream();
    std::lock_guard lock(s.mutex);
    if (console) {
      std::string shown = (newLine ? "\n" : "") + ToUtf8(text);
      std::fwrite(shown.data(), 1, shown.size(), stdout);
      std::fflush(stdout);
    }
    advance(s.console, newLine, text);
    for (auto [file, on] : {std::pair{&s.alternate, alternate}, {&s.extra, extra}, {&s.printer, printer}}) {
      if (ErrorPtr error = writeTo(*file, on, bytes)) errors.push_back(error);
    }
    if (printer) advance(s.printerAt, newLine, text);
  }
  for (const ErrorPtr& error : errors) RaiseAndRead(error);
}

// Writes the printer's own control bytes (line ends, blanks, form feeds) to
// the print file, whatever SET PRINTER says: they only move the printer.
void toPrinter(Stream& s, std::string_view bytes) {
  if (s.printer.handle >= 0 && !bytes.empty()) FWrite(s.printer.handle, bytes);
}

std::string joined(const ValueList& values) {
  std::string text;
  for (size_t i = 0; i < values.size(); ++i) text += (i > 0 ? " " : "") + OutText(values[i]);
  return text;
}

}  // namespace

void InstallConsoleOutput() {
  static std::once_flag once;
  std::call_once(once, [] {
    SetSwitchEffect(set::kAltFile, [](const Value& v, bool additive) {
      return switchFile(&Stream::alternate, v, additive, "SET ALTERNATE");
    });
    SetSwitchEffect(set::kExtraFile, [](const Value& v, bool additive) {
      return switchFile(&Stream::extra, v, additive, "SET EXTRA");
    });
    SetSwitchEffect(set::kPrintFile, [](const Value& v, bool additive) {
      return switchFile(&Stream::printer, v, additive, "SET PRINTER");
    });
  });
}

std::string OutText(const Value& value) {
  switch (value.type()) {
    case Value::Type::Nil: return "NIL";
    case Value::Type::Text: return value.text();
    case Value::Type::Number: return Str(value.numberParts());
    case Value::Type::Date: return DToC(value.date());
    case Value::Type::Logical: return value.logical() ? ".T." : ".F.";
    case Value::Type::Block: return "{||...}";
    default: return "{...}";
  }
}

void QOut(const ValueList& values) { emit(true, joined(values)); }

void QQOut(const ValueList& values) { emit(false, joined(values)); }

int Row() {
  std::lock_guard lock(stream().mutex);
  return stream().console.row;
}

int Col() {
  std::lock_guard lock(stream().mutex);
  return stream().console.col;
}

int PRow() {
  std::lock_guard lock(stream().mutex);
  return stream().printerAt.row;
}

int PCol() {
  std::lock_guard lock(stream().mutex);
  return stream().printerAt.col;
}

void SetPrc(int row, int col) {
  std::lock_guard lock(stream().mutex);
  stream().printerAt = {row, col};
}

void DevPos(int row, int col) {
  row = std::max(row, 0);
  col = std::max(col, 0);
  Stream& s = stream();
  std::lock_guard lock(s.mutex);
  if (Upper(Set(set::kDevice).textOr("SCREEN")) != "PRINTER") {
    s.console = {row, col};
    return;
  }
  Position& at = s.printerAt;
  std::string moves;
  if (row < at.row) {
    moves += kFormFeed;
    at = {};
  }
  for (; at.row < row; ++at.row, at.col = 0) moves += kNewLine;
  if (col < at.col) {
    moves += '\r';
    at.col = 0;
  }
  moves.append(static_cast<size_t>(col - at.col), ' ');
  at.col = col;
  toPrinter(s, moves);
}

void Eject() {
  Stream& s = stream();
  std::lock_guard lock(s.mutex);
  toPrinter(s, kFormFeed);
  s.printerAt = {};
}

}  // namespace rt
