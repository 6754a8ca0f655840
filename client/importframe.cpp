#include "client/importframe.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <utility>

#include "client/clientstocktable.h"
#include "client/csvrows.h"
#include "client/globals.h"
#include "client/launcher.h"
#include "client/recordfile.h"
#include "client/mainwindow.h"
#include "library/data/sharedtables.h"
#include "library/util/keptnews.h"
#include "library/util/prompts.h"
#include "library/util/replaceable.h"
#include "library/util/textfiles.h"
#include "runtime/core/datetext.h"
#include "runtime/core/decimalsum.h"
#include "runtime/core/text.h"
#include "runtime/gui/bridge/quitpending.h"
#include "runtime/gui/guifiledialog.h"
#include "runtime/os/file.h"
#include "runtime/os/files.h"
#include "runtime/table/tablefunctions.h"

namespace client {

namespace {

using rt::Value;

constexpr size_t kStockWidth = 10;  // STOCK is C10
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";  // how a "CSV UTF-8" file begins
constexpr char kDosEndMark = '\x1A';  // an older writer's last byte: the end of the text
constexpr double kMostPlainFigure = 1e21;  // FigureText writes larger numbers with an exponent
constexpr char kShownLineBreak = '\xB6';    // a pilcrow in Windows-1252

int Field(const char* name) { return rt::FieldPos(name); }
double Figure(const char* name) { return rt::FieldGet(Field(name)).numOr(0); }
void Put(const char* name, const Value& value) { rt::FieldPut(Field(name), value); }

// Erases the records when the user chooses to, then clears every LUPD mark.
// Runs on the client's table, open alone and not indexed yet. False, the
// records as they are, when the question was cancelled (Esc, its close, the
// program's end), or when the program's end came while the marks were cleared.
bool PrepareForImport() {
  rt::DbGoTop();
  if (rt::Eof()) return true;
  const int answer =
      util::Notify({"Existing data in file"}, {"Leave it and warn of any not updated", "Erase it and start again"});
  if (answer == 0 || ProgramEnding()) return false;
  if (answer == 2) {
    rt::DbZap();
    rt::DbPack();
  }
  // The marks are the run's alone: the program's end stops their clearing
  // between two records, and the run with it, as it stops the rows.
  for (rt::DbGoTop(); !rt::Eof() && !ProgramEnding(); rt::DbSkip(1)) {
    RecLock();
    Put("LUPD", Value(false));
    rt::DbUnlock();
  }
  return !ProgramEnding();
}

// The characters of `changed` that `admits`, each once, in the order met.
std::vector<rt::UnstorableCharacter> EachOnce(const std::vector<rt::UnstorableCharacter>& changed,
                                              bool (*admits)(const rt::UnstorableCharacter&)) {
  std::vector<rt::UnstorableCharacter> once;
  for (const rt::UnstorableCharacter& c : changed)
    if (admits(c) && std::ranges::find(once, c) == once.end()) once.push_back(c);
  return once;
}
bool Any(const rt::UnstorableCharacter&) { return true; }
bool HasPlainLetter(const rt::UnstorableCharacter& c) { return c.plain != 0; }
bool HasNoPlainLetter(const rt::UnstorableCharacter& c) { return c.plain == 0; }
bool IsControl(const rt::UnstorableCharacter& c) {
  return c.code < 0x80 && rt::IsControlByte(static_cast<char>(c.code));
}

// "the character U+2192", "the characters a with a macron (U+0101), U+2192".
std::string Named(const std::vector<rt::UnstorableCharacter>& characters) {
  std::string named = characters.size() == 1 ? "the character " : "the characters ";
  for (size_t i = 0; i < characters.size(); ++i) named += (i > 0 ? ", " : "") + rt::CharacterName(characters[i]);
  return named;
}

// Why a new client's name is not stored: it holds characters without a plain
// letter, which would go in as "?" (the rule typed text follows refuses them).
std::optional<std::vector<std::string>> UnkeptNameNote(const std::string& fin,
                                                       const std::vector<rt::UnstorableCharacter>& changed) {
  const std::vector<rt::UnstorableCharacter> refused = EachOnce(changed, HasNoPlainLetter);
  if (refused.empty()) return std::nullopt;
  return std::vector<std::string>{"FIN " + fin + " was not added to the clients: its name in the file holds " +
                                      Named(refused) + ", which the program cannot keep (it keeps its text in "
                                      "Windows-1252).",
                                  "Change the name in the file, or set the client up first in Setup FIN.",
                                  "The import stops here"};
}

// What the user is told when the name stored for a new client (`stored`) is
// not the name as the file writes it: each letter put in as its plain letter,
// control characters made blanks; then the name as stored.
std::optional<std::vector<std::string>> ChangedNameNote(const std::string& fin, const StoredText& name,
                                                        const std::string& stored) {
  std::vector<std::string> lines;
  const std::vector<rt::UnstorableCharacter> plain = EachOnce(name.changed, HasPlainLetter);
  if (!plain.empty())
    lines.push_back("The name for " + fin + " holds letters the program cannot keep as written: it keeps its text "
                    "in Windows-1252.");
  for (const rt::UnstorableCharacter& c : plain)
    lines.push_back(rt::CharacterName(c) + " was put in as " + std::string(1, c.plain) + ".");
  if (stored != name.text) lines.push_back("Line breaks or control characters made blanks in the name for " + fin);
  if (lines.empty()) return std::nullopt;
  lines.push_back(ShownText(stored));
  return lines;
}

// The shared file-open dialog, or one of its own before the main window made it.
std::vector<std::string> DialogFiles(const std::string& title) {
  auto dialog = setFileDlg().isObject() ? setFileDlg().as<rt::GuiFileDialog>() : nullptr;
  if (!dialog) dialog = std::make_shared<rt::GuiFileDialog>();
  dialog->title = title;
  const Value chosen = dialog->open("*.csv", true);
  std::vector<std::string> files;
  if (chosen.isArray())
    for (const Value& path : chosen.array()->items)
      if (path.isText()) files.push_back(path.text());
  return files;
}

// An import file's text, or the lines that tell why it is not imported.
struct ImportFileText {
  std::string text;
  std::vector<std::string> refusal;
  bool namesFile = false;  // those lines name the file
};

// The bytes of `file` from its start, at most `most` of them, read into room
// made for `expected` (the file's size): a file read whole is never moved to
// grow. Nothing when a read fails.
std::optional<std::string> ReadStart(const rt::os::File& file, int64_t expected, int64_t most) {
  std::string text;
  text.reserve(static_cast<size_t>(std::clamp<int64_t>(expected, 0, most)) + 1);
  char block[1 << 16];
  for (int64_t read = 0; read < most;) {
    const int64_t got = file.readSomeAt(block, static_cast<size_t>(std::min<int64_t>(sizeof block, most - read)), read);
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    text.append(block, static_cast<size_t>(got));
    read += got;
  }
  return text;
}

// Reads `file` as a CSV import takes it: a regular file, never more than
// kMostImportFileBytes of it. Opened without waiting: a pipe chosen would
// hold the open until something wrote to it.
ImportFileText ReadImportFile(const std::string& file) {
  const auto refused = [&](const std::string& why) { return ImportFileText{{}, {"Not imported: " + file, why}, true}; };
  const std::string tooLarge = "It is larger than " + std::to_string(kMostImportFileBytes >> 20) + " MB";
  const rt::os::File opened = rt::os::File::Open(rt::os::ResolvePath(file), false);
  if (opened.error() == rt::os::File::kNotRegular) return refused("It is not a regular file (a pipe or a device)");
  // A socket's open is refused with ENXIO: nothing can be read from it.
  if (opened.error() == ENXIO) return refused("It is not a regular file (a socket or a device)");
  if (opened.error() == EISDIR) return refused("It is a folder, not a file");
  ImportFileText read;
  if (opened.valid() && rt::os::TakeShareLocks(opened.descriptor(), rt::os::kOpenRead | rt::os::kShareDenyNone)) {
    const int64_t size = opened.size();
    if (size > kMostImportFileBytes) return refused(tooLarge);
    read.text = ReadStart(opened, size, kMostImportFileBytes + 1).value_or("");
    if (static_cast<int64_t>(read.text.size()) > kMostImportFileBytes) return refused(tooLarge);
  }
  if (read.text.starts_with(kByteOrderMark)) read.text.erase(0, kByteOrderMark.size());
  if (read.text.ends_with(kDosEndMark)) read.text.pop_back();
  if (read.text.find_first_not_of(" \t\r\n") == std::string::npos) {
    return {{}, {"Couldn't read file", "If you have it Open in Excel - please close it", "Then Try again"}};
  }
  if (read.text.find('\0') != std::string::npos) return refused("It holds NUL bytes: it is not a text file");
  if (auto row = FirstRowWiderThan(read.text, kMostImportCells)) {
    return refused("Line " + std::to_string(*row) + " has more than " + std::to_string(kMostImportCells) + " cells");
  }
  return read;
}

util::Replaceable<ImportFileChooser>& Chooser() {
  static util::Replaceable<ImportFileChooser> chooser(DialogFiles);
  return chooser;
}

// Appends a run's `notes` to UpdNotes.TXT in the data folder, the one file
// every import's notes go to.
void AppendToUpdNotes(const std::string& notes) {
  std::string file = DataPath() + "UpdNotes.TXT";
  MyFileAppend(file, notes);
}

}  // namespace

std::string FigureText(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char text[400];
  const auto format = std::abs(value) < kMostPlainFigure ? std::chars_format::fixed : std::chars_format::general;
  return std::string(text, std::to_chars(text, text + sizeof text, value, format).ptr);
}

std::string QuotedCode(const std::string& code) {
  const std::string shown = rt::ShownControlBytes(std::string_view(code).substr(0, kStockWidth));
  if (code.size() <= kStockWidth) return shown;
  const size_t left = code.size() - kStockWidth;
  return shown + "... (" + std::to_string(left) + " more character" + (left == 1 ? ")" : "s)");
}

std::string UnfitFigure(const std::string& code, const std::string& figure, double value, const std::string& exact) {
  return QuotedCode(code) + ": " + figure + " " + (exact.empty() ? FigureText(value) : ShownText(exact)) +
         (std::isfinite(value) || !exact.empty() ? " does not fit" : " is not a finite number");
}

std::string UnstorableCodeNote(const std::vector<rt::UnstorableCharacter>& changed) {
  // Windows-1252 holds control bytes: a code refuses them because no stock's code holds one.
  const std::string unkept = "the program keeps its text in Windows-1252", printable = "a code must be printable text";
  const bool control = std::ranges::any_of(changed, IsControl), other = !std::ranges::all_of(changed, IsControl);
  return "its stock code holds " + Named(EachOnce(changed, Any)) + ", which a stock code cannot hold (" +
         (control && other ? unkept + "; " + printable : control ? printable : unkept) + ")";
}

bool ProgramEnding() { return rt::QuitPending(); }

std::optional<std::string> ReadFigureCells(const std::string& code, std::span<const FigureCell> cells,
                                           CsvEncoding encoding, std::span<CellFigure> read) {
  for (size_t i = 0; i < cells.size(); ++i) {
    read[i] = ReadCellFigure(cells[i].cell, encoding);
    const std::string named = QuotedCode(code) + ": " + cells[i].figure + " ";
    if (read[i].kind == CellFigure::Kind::Exponent)
      return named + ShownFileText(read[i].cell, encoding) + " is written with an exponent";
    if (read[i].kind == CellFigure::Kind::NotANumber)
      return named + "\"" + ShownFileText(read[i].cell, encoding) + "\" is not a number";
  }
  return std::nullopt;
}

std::string LinesName(const CsvRow& row, const std::string& word) {
  if (row.lastLine <= row.line) return word + " " + std::to_string(row.line) + ": ";
  return word + "s " + std::to_string(row.line) + "-" + std::to_string(row.lastLine) + ": ";
}

std::string UnclosedQuoteNote(const CsvRow& row, const std::string& word) {
  return LinesName(row, word) + ShownFileText(row.text, row.encoding) +
         " (a double quote opened in it is never closed)";
}

std::string JoinedLinesNote(const CsvRow& row, const std::string& word) {
  const std::string why = row.lastLine > row.line ? "a double quote joins its lines into one row"
                                                  : "a CR alone breaks its line";
  return LinesName(row, word) + ShownFileText(row.text, row.encoding) + " (" + why + ": none of it is read)";
}

std::string StrayQuoteNote(const CsvRow& row, const std::string& word) {
  return LinesName(row, word) + ShownFileText(row.text, row.encoding) +
         " (a double quote stands inside a cell: none of it is read)";
}

std::optional<std::string> DamagedHeaderNote(const CsvRow& header) {
  if (header.unclosedQuote) return UnclosedQuoteNote(header, "Line");
  if (RunsOverLines(header)) return JoinedLinesNote(header, "Line");
  if (header.strayQuote) return StrayQuoteNote(header, "Line");
  return std::nullopt;
}

namespace {

// The digits a double keeps whole: a number written with no more reads back
// as its text, and the field rounds it as it would the text.
constexpr std::ptrdiff_t kDoubleDigits = 15;

// `value`, written `written` in the file, rounded from those digits to `decimals` places.
double RoundedAsWritten(double value, const std::string& written, int decimals) {
  if (std::ranges::count_if(written, [](char c) { return c >= '0' && c <= '9'; }) <= kDoubleDigits) return value;
  rt::DecimalSum sum(decimals);
  if (sum.add(written) != rt::DecimalSum::Added::kAdded) return value;
  return sum.rounded(decimals).value;
}

}  // namespace

ImportedFigures RoundedAsWritten(ImportedFigures figures, const ImportRun::FigureSizes& sizes) {
  if (!figures.exact) return figures;
  const ImportedFigures::Exact& exact = *figures.exact;
  figures.ace = RoundedAsWritten(figures.ace, exact.ace, sizes.ace.decimals);
  figures.catchFigure = RoundedAsWritten(figures.catchFigure, exact.catchFigure, sizes.catchFigure.decimals);
  figures.tacAce = RoundedAsWritten(figures.tacAce, exact.tacAce, sizes.tacAce.decimals);
  if (figures.carry) figures.carry = RoundedAsWritten(*figures.carry, exact.carry, sizes.carry.decimals);
  return figures;
}

void NamedRows::add(std::string line) {
  if (lines_.size() < kMostNamedRows)
    lines_.push_back(std::move(line));
  else
    ++more_;
}

std::vector<std::string> NamedRows::lines() const {
  std::vector<std::string> all = lines_;
  if (more_ > 0) all.push_back("... and " + std::to_string(more_) + " more");
  return all;
}

std::string StockKey(const std::string& code) { return rt::PadR(code.substr(0, kStockWidth), kStockWidth); }

rt::Date BalanceYearStart() { return rt::Date::fromYmd(2008, 10, 1); }

ImportRun::ImportRun(ImportKind kind, std::string source) : kind_(kind), source_(std::move(source)) {}

ImportRun::~ImportRun() {
  try {
    if (templateOut_) CloseClient();
    if (!committed_) rt::DbCommitAll();
  } catch (...) {  // a destructor may not throw; the error handler has already told the user
  }
}

bool ImportRun::FindClient(const std::string& fin, const StoredText& name) {
  rt::DbSelectArea(Value("CLIENTS"));
  const int finField = Field("F_FIN");
  if (clientFins_.contains(fin)) return true;
  clientFins_.clear();
  for (rt::DbGoTop(); !rt::Eof(); rt::DbSkip(1)) clientFins_.insert(rt::AllTrim(rt::FieldGet(finField).textOr("")));
  if (clientFins_.contains(fin)) return true;
  if (util::Notify({"FIN :" + fin + " not set up"}, {"Cancel", "Add"}) != 2) {
    cancelledAt_ = fin;
    return false;
  }
  if (auto refused = UnkeptNameNote(fin, name.changed)) {
    Refuse(std::move(*refused));
    return false;
  }
  if (!rt::DbAppend() || rt::NetErr()) {
    Refuse({"FIN " + fin + " could not be added to the clients", "The import stops here"});
    return false;
  }
  rt::FieldPut(finField, Value(fin));
  // The name goes into the files sent, where a line break would split its record.
  const std::string stored = ControlsAsBlanks(name.text);
  Put("LEGALNAME", Value(stored));
  rt::DbUnlock();
  clientFins_.insert(fin);
  if (kind_ == ImportKind::FishServe) rt::DbCommit();
  if (auto changed = ChangedNameNote(fin, name, stored)) {
    Tell(*changed);
    nameChanged_ = std::move(*changed);
  }
  return true;
}

bool ImportRun::OpenFileClient(const std::string& fin, const StoredText& name) {
  if (!FindClient(fin, name)) return false;
  const auto failure = OpenClient(fin);
  if (failure && !cancelled()) Refuse({*failure});
  return !failure;
}

std::optional<std::string> ImportRun::OpenClient(const std::string& fin) {
  templateOut_ = true;
  bool prepared = false;
  auto failure = OpenClientStockTable(fin, [&prepared] { prepared = PrepareForImport(); });
  if (failure) return failure;
  if (ProgramEnding()) {
    cancelledAt_ = fin;  // as at the user's cancel: the end answered for the user
    return "The import of FIN " + fin + " stops: the program is ending";
  }
  if (!prepared) {
    cancelledAt_ = fin;
    cancelBoxed_ = true;
    return "The import was cancelled at FIN " + fin;
  }
  if (kind_ == ImportKind::Spreadsheet) rt::DbCommit();
  sizes_ = {FieldSizeAt(Field("ACE")), FieldSizeAt(Field("CATCH")), FieldSizeAt(Field("CARRY")),
            FieldSizeAt(Field("TACACE"))};
  return std::nullopt;
}

std::optional<std::string> ImportRun::UnfitFigureIn(const std::string& code, const ImportedFigures& figures,
                                                    std::optional<double> catchFigure) const {
  const ImportedFigures::Exact exact = figures.exact.value_or(ImportedFigures::Exact{});
  const struct {
    const char* name;
    std::optional<double> value;
    const NumericFieldSize& size;
    const std::string& exact;
  } given[] = {{"ACE", figures.ace, sizes_.ace, exact.ace},
               {"Catch", catchFigure, sizes_.catchFigure, exact.catchFigure},
               {"Carry", figures.carry, sizes_.carry, exact.carry},
               {"TAC ACE", figures.tacAce, sizes_.tacAce, exact.tacAce}};
  for (const auto& figure : given)
    if (figure.value && !figure.size.holds(*figure.value))
      return UnfitFigure(code, figure.name, *figure.value, figure.exact);
  return std::nullopt;
}

ImportRun::StockWrite ImportRun::WriteStock(const std::string& code, const ImportedFigures& figures) {
  // Stored cut, a longer code would land on the stock of its first 10 characters.
  if (code.size() > kStockWidth)
    return {QuotedCode(code) + ": the code is longer than the " + std::to_string(kStockWidth) +
            " characters a stock code keeps"};
  const bool found = rt::DbSeek(Value(StockKey(code)), Value(false));
  // Every mark was cleared when the client's table was opened: a marked
  // record was written from a row before this one.
  const bool writtenBefore = found && rt::FieldGet(Field("LUPD")).logicalOr(false);
  // A smaller catch than the stored one leaves it, and is not checked.
  const double storedCatch = found ? Figure("CATCH") : 0;
  const std::optional<double> catchFigure =
      !figures.catchOnlyWhenGreater || figures.catchFigure > storedCatch ? std::optional(figures.catchFigure)
                                                                         : std::nullopt;
  if (auto unfit = UnfitFigureIn(code, figures, catchFigure)) return {unfit};
  if (!found) {
    AddRec();
    Put("STOCK", Value(code));
  }
  RecLock();
  Put("ACE", Value(figures.ace));
  Put("TACACE", Value(figures.tacAce));
  if (catchFigure) Put("CATCH", Value(*catchFigure));
  if (figures.carry) Put("CARRY", Value(*figures.carry));
  CarryChk();
  Put("LUPD", Value(true));
  rt::DbUnlock();
  wroteRows_ = true;
  if (!writtenBefore) return {};
  return {std::nullopt,
          QuotedCode(code) + ": a row before it holds the same stock; this row's " +
              (catchFigure ? "figures replace that row's" : "ACE and TAC ACE replace that row's, its catch not being greater")};
}

std::vector<UntouchedRecord> ImportRun::ListUntouched(const std::string& fin, const std::string& file,
                                                      UntouchedListed listed, std::vector<std::string> notWritten) {
  NotUpdatedEntry entry{fin, {}, file, std::move(notWritten)};
  std::vector<UntouchedRecord> untouched;
  for (rt::DbGoTop(); !rt::Eof(); rt::DbSkip(1)) {
    if (rt::FieldGet(Field("LUPD")).logicalOr(false)) continue;
    UntouchedRecord record{fin, rt::FieldGet(Field("STOCK")).textOr(""), Figure("ACE"), Figure("CATCH"),
                           Figure("CARRY"), Figure("TACACE")};
    if (listed == UntouchedListed::All || record.ace == 0)
      entry.lines.push_back(WarningLine(record.stock, record.ace, record.catchFigure, record.carry));
    untouched.push_back(std::move(record));
  }
  entry.nameChanged = std::exchange(nameChanged_, {});
  notUpdated_.push_back(std::move(entry));
  return untouched;
}

void ImportRun::NoteRowsNamed(const std::vector<std::string>& lines) {
  std::vector<std::string>& noted = notUpdated_.back().rowsNamed;
  noted.insert(noted.end(), lines.begin(), lines.end());
}

void ImportRun::Refuse(std::vector<std::string> why, bool namesIt) {
  refusal_ = std::move(why);
  refusalNamesIt_ = namesIt;
}

std::vector<std::string> ImportRun::CancelLines(bool namesFollow) const {
  std::vector<std::string> box;
  if (cancelBoxed_ || !notUpdated_.empty() || namesFollow)
    box.push_back("The import was cancelled at FIN " + *cancelledAt_);
  if (!notUpdated_.empty()) box.push_back("Imported before it, with their notes:");
  constexpr size_t kFinsALine = 8;
  for (size_t i = 0; i < notUpdated_.size(); i += kFinsALine) {
    std::string fins;
    for (size_t j = i; j < std::min(i + kFinsALine, notUpdated_.size()); ++j)
      fins += (j > i ? ", " : "") + notUpdated_[j].fin;
    box.push_back(fins);
  }
  return box;
}

std::string ImportRun::RunNotes() const {
  std::string notes = NotesBlock(kind_, source_, notUpdated_, rt::Date::today(), rt::Time(), runLines_);
  for (const std::string& line : nameChanged_) notes += line + "\r\n";
  for (const std::string& line : endedEarly_) notes += line + "\r\n";
  return notes;
}

void ImportRun::CloseClient() {
  // Shared, so the stock window started next can open it in its own thread;
  // by its full name, whatever folder is current.
  ReopenStockTemplate();
  templateOut_ = false;
}

void ImportRun::Finish(const std::function<void()>& beforeRestart) {
  for (const NotUpdatedEntry& entry : notUpdated_) {
    if (ProgramEnding()) break;  // the notes still keep every block
    if (auto block = WarningBlock(kind_, entry); !block.empty()) Tell(block);
  }
  AppendToUpdNotes(RunNotes());
  if (ProgramEnding()) return;  // at its question about a notes file it could not write
  rt::DbCommitAll();
  committed_ = true;
  if (beforeRestart) beforeRestart();
  if (ProgramEnding()) return;
  kpLaunchpad("ACECC", {Value("ACECC")});
}

bool ImportRun::StopsBefore(const std::string& next) {
  if (stoppedBefore_) return true;
  if (!ProgramEnding()) return false;
  stoppedBefore_ = next;
  windingDown_.emplace();
  return true;
}

namespace {

// How a run that ended early names the files or clients chosen after the
// one it ended at (`notReached`): none when there are none.
std::vector<std::string> NotImportedEither(const std::vector<std::string>& notReached) {
  if (notReached.empty()) return {};
  std::vector<std::string> lines = {"Not imported either:"};
  lines.insert(lines.end(), notReached.begin(), notReached.end());
  return lines;
}

// What a stopped run tells: where it stopped and what it left out.
std::vector<std::string> StopLines(const std::string& stoppedBefore, const std::vector<std::string>& notReached,
                                   bool wroteRows, bool warnings) {
  std::vector<std::string> lines = {"The import stopped: the program was asked to end.",
                                    "Not imported: " + stoppedBefore + " and what follows it"};
  const std::vector<std::string> either = NotImportedEither(notReached);
  lines.insert(lines.end(), either.begin(), either.end());
  lines.push_back(wroteRows ? "What came before it was imported and saved." : "Nothing was imported.");
  if (warnings) lines.push_back("Its warnings are in UpdNotes.TXT.");
  return lines;
}

}  // namespace

void ImportRun::FinishStopped(const std::vector<std::string>& notReached) {
  if (templateOut_) CloseClient();
  // Whole on the disk before the notes say what was imported.
  rt::DbCommitAll();
  committed_ = true;
  const bool warnings = std::any_of(notUpdated_.begin(), notUpdated_.end(), [this](const NotUpdatedEntry& entry) {
    return !WarningBlock(kind_, entry).empty() || !entry.rowsNamed.empty() || !entry.nameChanged.empty();
  }) || !nameChanged_.empty() || !runLines_.empty();
  const std::vector<std::string> told =
      StopLines(stoppedBefore_.value_or("its first row"), notReached, wroteRows_, warnings);
  std::string notes = RunNotes();
  for (const std::string& line : told) notes += line + "\r\n";
  AppendToUpdNotes(notes);
  windingDown_.reset();
  util::KeepUntilTheProgramGoesOn([told] {
    Tell(told);
    kpLaunchpad("ACECC", {Value("ACECC")});
  });
}

void ImportRun::FinishEarly(const std::string& at, const std::vector<std::string>& notReached,
                            const std::function<void()>& beforeRestart) {
  // The program's end at a question: what there is to note is kept and noted as at a stop between rows.
  if (!notUpdated_.empty() || !runLines_.empty() || !notReached.empty()) StopsBefore(at);
  if (stopped()) return FinishStopped(notReached);
  if (ProgramEnding()) return;  // it answered the only question, with nothing to note
  if (templateOut_) CloseClient();
  endedEarly_ = cancelled() ? CancelLines(!notReached.empty()) : refusal_;
  if (!cancelled() && !refusalNamesIt_) endedEarly_.push_back("Not imported: " + at);
  const std::vector<std::string> either = NotImportedEither(notReached);
  endedEarly_.insert(endedEarly_.end(), either.begin(), either.end());
  if (!endedEarly_.empty()) Tell(endedEarly_);
  // The program's end at that box still leaves the notes: Finish writes them and stops there.
  if (!notUpdated_.empty()) return Finish(beforeRestart);
  if (!runLines_.empty() || !notReached.empty()) AppendToUpdNotes(RunNotes());
}

void Tell(const std::vector<std::string>& lines) { util::Notify(lines, {"Press Enter to Continue"}); }

std::vector<std::string> TellAny(const std::string& title, const std::vector<std::string>& lines) {
  if (lines.empty()) return {};
  std::vector<std::string> box = {title};
  box.insert(box.end(), lines.begin(), lines.end());
  Tell(box);
  return box;
}

namespace {

// As much of `text`, read in `encoding`, as a message shows, as the program
// keeps text (StoredTextOf), so that no box or note quotes UTF-8's bytes, nor
// a byte Windows-1252 leaves undefined.
std::string KeptText(std::string_view text, CsvEncoding encoding) {
  constexpr size_t kMostBytesShown = 4 * (kMostShownFileText + 1);  // a character takes at most 4 bytes
  size_t end = std::min(text.size(), kMostBytesShown);
  if (encoding == CsvEncoding::Utf8)
    while (end > 0 && end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return StoredTextOf(text.substr(0, end), encoding).text;
}

}  // namespace

std::string ShownText(std::string_view kept) {
  std::string shown;
  shown.reserve(std::min(kept.size(), kMostShownFileText + 1));
  for (size_t i = 0; i < kept.size() && shown.size() <= kMostShownFileText; ++i) {
    const bool crLf = kept[i] == '\r' && i + 1 < kept.size() && kept[i + 1] == '\n';
    if (crLf) ++i;
    if (crLf || kept[i] == '\r' || kept[i] == '\n')
      shown += kShownLineBreak;
    else
      shown += rt::ShownControlBytes(kept.substr(i, 1));
  }
  if (shown.size() <= kMostShownFileText) return shown;
  shown.resize(kMostShownFileText - 3);
  return shown + "...";
}

std::string ShownFileText(std::string_view quoted, CsvEncoding encoding) {
  return ShownText(KeptText(quoted, encoding));
}

void RunCsvImport(ImportKind kind, const std::string& title, const CsvFileImport& importFile) {
  const std::vector<std::string> files = Chooser().get()(title);
  if (files.empty()) {
    Tell({"No Files selected - aborting"});
    return;
  }
  ImportRun run(kind);
  for (auto file = files.begin(); file != files.end(); ++file) {
    if (run.StopsBefore("the file " + *file)) return run.FinishStopped({file + 1, files.end()});
    const ImportFileText read = ReadImportFile(*file);
    if (read.refusal.empty() && importFile(run, *file, read.text)) continue;
    if (!read.refusal.empty()) run.Refuse(read.refusal, read.namesFile);
    return run.FinishEarly("the file " + *file, {file + 1, files.end()});
  }
  run.Finish();
}

ImportFileChooser SetImportFileChooser(ImportFileChooser chooser) { return Chooser().set(std::move(chooser)); }

}  // namespace client
