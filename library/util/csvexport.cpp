/*
 * Writes rows of values as CSV text and can open the result in a spreadsheet program. Each row
 * becomes one line, the joined text starts a file or is appended to one, and after a successful
 * write the user may be asked whether to open it. The program's name and command are read from the
 * settings once and then shared, so an edit to xsheet.txt takes effect at the next start. The
 * print page length is a separate value shared by the whole process.
 */
#include "library/util/csvexport.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <mutex>

#include "library/util/valuetext.h"
#include "library/util/paths.h"
#include "library/util/prompts.h"
#include "library/util/textfiles.h"
#include "runtime/core/array.h"
#include "runtime/core/datetext.h"
#include "runtime/core/numtext.h"
#include "runtime/core/text.h"
#include "runtime/gui/bridge/helperwait.h"
#include "runtime/os/files.h"
#include "runtime/os/settings.h"
#include "runtime/os/programrun.h"
#include "runtime/os/winapi/launch.h"

namespace {

constexpr int kDefaultPageLen = 63;

std::string TrimRight(std::string text) {
  // For text of blanks alone find_last_not_of gives npos, and npos + 1 is 0, so the whole text is
  // erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Also removes the carriage return that getline leaves when a CRLF file is read in binary mode.
std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(" \t\r");
  return first == std::string::npos ? "" : TrimRight(text.substr(first, text.find_last_not_of(" \t\r") - first + 1));
}

// Dropping commas and turning double quotes into single ones means the quoted cell needs no
// escaping: Smith, "Al" becomes "Smith 'Al'".
std::string TextCell(const std::string& text) {
  std::string cell;
  for (char c : text) {
    if (c == ',') continue;
    cell += c == '"' ? '\'' : c;
  }
  return "\"" + TrimRight(cell) + "\"";
}

std::string Cell(const rt::Value& value) {
  switch (value.type()) {
    case rt::Value::Type::Text: return TextCell(value.text());
    case rt::Value::Type::Date: return TrimRight(rt::DToC(value.date()));
    case rt::Value::Type::Number: return ToText(value);
    case rt::Value::Type::Logical: return value.logical() ? "Y" : "N";
    // Shows the number of elements, not their values: an array of three gives {3}.
    case rt::Value::Type::Array: return "{" + std::to_string(value.array()->size()) + "}";
    default: return std::string(1, value.typeLetter());
  }
}

// Without xsheet.txt the file goes to the desktop's default program for
// CSV files, as a double click in the file manager would open it.
constexpr char kDesktopOpener[] = "xdg-open";

struct SpreadsheetSetting {
  std::string name = "Excel";
  std::string program = kDesktopOpener;
};

const SpreadsheetSetting& Spreadsheet() {
  static const SpreadsheetSetting setting = [] {
    SpreadsheetSetting s;
    std::ifstream in(rt::os::SettingsFile("xsheet.txt"), std::ios::binary);
    std::string name, program;
    // The defaults stay when the file cannot be opened or has no first line; otherwise name and
    // program both come from it.
    if (in && std::getline(in, name)) {
      std::getline(in, program);
      s.name = Trim(name);
      s.program = Trim(program);
    }
    return s;
  }();
  return setting;
}

// The full path of a file written under `name`.
std::string FullPath(const std::string& name) {
  bool hasFolder = name.find_first_of("\\/") != std::string::npos;
  return rt::os::ResolvePath(hasFolder ? name : MySystemPath() + name);
}

// Starts the spreadsheet program with the file; false when it could not be.
// The opener's exit status says whether anything opens the file; one still
// running after the helpers' wait runs the program itself.
bool Launch(const SpreadsheetSetting& sheet, const std::string& path) {
  // Compares the text, so a settings file that names xdg-open takes this waiting route too.
  if (sheet.program == kDesktopOpener) {
    const rt::gui::HelperWait busy;
    return rt::os::RunProgramFor(kDesktopOpener, {path}, rt::os::DesktopHelperWait()).handedOver();
  }
  const std::string program = rt::os::FindExecutable(sheet.program);
  return !program.empty() && rt::os::StartDetached(program, {path}, "");
}

void OfferLaunch(const std::string& file) {
  const SpreadsheetSetting& sheet = Spreadsheet();
  if (util::Notify({"Start " + sheet.name + " with " + file}, {"Yes", "Not now"}) != 1) return;
  const std::string path = FullPath(file);
  if (Launch(sheet, path)) return;
  util::Notify({"No program could open " + rt::os::ProgramForm(path) + ".",
                sheet.program == kDesktopOpener
                    ? "Choose a default program for CSV files in your desktop, or name one in " +
                          rt::os::ProgramForm(rt::os::SettingsFile("xsheet.txt")) + "."
                    : "Check the program named in " + rt::os::ProgramForm(rt::os::SettingsFile("xsheet.txt")) + ": " +
                          sheet.program});
}

}  // namespace

std::string CsvRow(const rt::Value& row) {
  if (!row.isArray()) return QQ2Str(row) + "\r\n";
  std::string line;
  for (const rt::Value& cell : row.array()->items) {
    // Compares addresses, not values, so a later cell equal to the first still gets its comma.
    if (&cell != &row.array()->items.front()) line += ",";
    line += TrimRight(Cell(cell));
  }
  return line + "\r\n";
}

bool Ar2CSVFile(std::string_view cFS, const rt::Value& aFile, const rt::Value& lLaunch, const rt::Value& lAppend) {
  std::string text;
  // A value that is no array adds no rows, but the file is still started or appended to with empty
  // text.
  if (aFile.isArray()) {
    for (const rt::Value& row : aFile.array()->items) text += CsvRow(row);
  }
  std::string file(cFS);
  bool written = lAppend.logicalOr(false) ? MyFileAppend(file, text) : MyFileStart(file, text);
  if (written && lLaunch.logicalOr(true)) OfferLaunch(file);
  return written;
}

std::string xSheet(const rt::Value& cmode) {
  // Tests for a leading "name" in lower case; other modes get the program in quotes, which keeps a
  // path with blanks together.
  if (cmode.isText() && cmode.text().rfind("name", 0) == 0) return Spreadsheet().name;
  return "\"" + Spreadsheet().program + "\"";
}

int PrintPageLen(const rt::Value& nNewLen) {
  static std::atomic<int> pageLen{0};
  int expected = 0;
  // 0 marks a length not yet set. The first call puts in 63, and the exchange leaves alone a
  // length that another thread has stored. Passing 0 returns 0 now, and the next call goes back to
  // 63.
  pageLen.compare_exchange_strong(expected, kDefaultPageLen);
  if (nNewLen.isNumber()) pageLen = nNewLen.intOr(0);
  return pageLen;
}
