#pragma once
// What the three imports share on the tables: a client's stock table opened
// and prepared for an import (the "Existing data in file" choice and the LUPD
// marks), one stock's figures written under the import carry rule, the records
// a run left untouched, a client looked up (and added) by the FIN of a file,
// and the end of a run (warning boxes, UpdNotes.TXT, stock window restarted).
// Runs in the thread that holds the ACECC work area (the GUI thread).

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "client/csvrows.h"
#include "client/fieldpositions.h"
#include "client/importnotes.h"
#include "runtime/core/date.h"
#include "runtime/gui/bridge/quitpending.h"
#include "runtime/os/filereplacer.h"

namespace client {

// The first day of the balance year the imports read.
rt::Date BalanceYearStart();

// The figures an import writes to one stock's record.
struct ImportedFigures {
  double ace = 0, catchFigure = 0, tacAce = 0;
  bool catchOnlyWhenGreater = false;  // a smaller catch leaves the stored one
  std::optional<double> carry;        // none: the stored carry stays (0 for a new record)
  // The figures as a message quotes them, where the import has them exactly
  // (Vorn's sums, past a double's 15 digits; a CSV file's figures as written);
  // none, or one empty: their doubles are quoted.
  struct Exact {
    std::string ace, catchFigure, tacAce, carry;
  };
  std::optional<Exact> exact;
};

// `code` as the STOCK index holds it: cut or padded to the field's 10 places,
// so a seek finds that stock only, never one whose code merely begins with it.
std::string StockKey(const std::string& code);

// `code` as a message quotes it: up to the STOCK field's 10 characters, then
// how many it left out ("ABCDEFGHIJ... (59990 more characters)"), so a row
// of a huge code never puts the code whole into a box or the notes; a
// control byte shown as its code ("B<1B>O1", rt::ShownControlBytes).
std::string QuotedCode(const std::string& code);

// `value` as a message shows it: plain digits ("12000000000", "1500.5"), with
// an exponent only from 1e21 on ("1e+300"), or "nan", "inf", "-inf".
std::string FigureText(double value);

// Why figure `figure` (ACE, Catch ...) of stock `code` (quoted) is not stored:
// "SNA1: ACE 12000000000 does not fit", or "... is not a finite number".
// `exact`, when given, is quoted in place of the value's digits (cut as
// ShownText cuts): the figure as read, which a double may only come near
// or, past a double's range, not hold at all; such a figure does not fit.
std::string UnfitFigure(const std::string& code, const std::string& figure, double value,
                        const std::string& exact = {});

// Why a row whose stock code holds `changed` (characters a UTF-8 file gives
// that no Windows-1252 byte holds, bytes it leaves undefined, control bytes)
// is not imported: "its stock code holds the character a with a macron
// (U+0101), which a stock code cannot hold (the program keeps its text in
// Windows-1252)", or for a control byte "(a code must be printable text)".
// A code's letters name its stock: with a plain letter in place of one, its
// figures would go to another stock, as a code cut short's would.
std::string UnstorableCodeNote(const std::vector<rt::UnstorableCharacter>& changed);

// A figure cell of a CSV row, and the name a message gives the figure.
struct FigureCell {
  const char* figure;
  std::string_view cell;
};

// Reads the figure `cells` of the row of stock `code` (quoted) into `read`,
// one for one. Why the row is not read, naming the first cell that is
// neither blank nor wholly one number (ReadCellFigure): "SNA1: ACE 1.5e3 is
// written with an exponent", "SNA1: ACE \"1 000\" is not a number".
// REQUIRES: read.size() == cells.size().
std::optional<std::string> ReadFigureCells(const std::string& code, std::span<const FigureCell> cells,
                                           CsvEncoding encoding, std::span<CellFigure> read);

// "line 8: " for a row on one line, "lines 8-10: " for one over several;
// `word` is "line" or "Line".
std::string LinesName(const CsvRow& row, const std::string& word);

// How an import names a CSV row that leaves a double quote open to the end
// of the file: its lines ("line 8: "), its text, then why.
std::string UnclosedQuoteNote(const CsvRow& row, const std::string& word);

// How an import names a CSV row that runs over several lines (RunsOverLines):
// its lines, its text, then why. None of the lines it joins is read.
std::string JoinedLinesNote(const CsvRow& row, const std::string& word);

// How an import names a CSV row with a stray double quote (strayQuote): its
// line, its text, then why. None of it is read.
std::string StrayQuoteNote(const CsvRow& row, const std::string& word);

// Why a CSV file's header row cannot be read, when it runs over several
// lines, leaves a double quote open to the end of the file or has a stray
// one: its columns are then not the file's (cells of several joined in one),
// and the rows it joins would be neither read nor named.
std::optional<std::string> DamagedHeaderNote(const CsvRow& header);

// The rows an import names as left out, with why: the first kMostNamedRows
// lines are kept, the rest only counted, so a file of millions of such rows
// is not held twice over.
inline constexpr size_t kMostNamedRows = 1000;
class NamedRows {
 public:
  void add(std::string line);
  bool empty() const { return lines_.empty(); }
  // The lines kept, then "... and N more" when some were only counted.
  std::vector<std::string> lines() const;

 private:
  std::vector<std::string> lines_;
  size_t more_ = 0;
};

// Whether the program is ending: its end came while a box of the run showed
// (the main window's close, SIGTERM), and the box answered as cancelled. The
// run then stops there and writes nothing more; what it wrote stays.
bool ProgramEnding();

// Which of the records a run left untouched get a warning line.
enum class UntouchedListed { All, ZeroAceOnly };

// One run of an import. A run that ends before Finish (a stop) closes the
// client table it holds and reopens the template in its place. The tables a
// run makes (copied from the template, indexed) reach the disk together where
// the run commits, not one by one; a stopped run commits what it did.
class ImportRun {
 public:
  // `source` is what the Vorn heading names (its folder); empty for the CSV imports.
  explicit ImportRun(ImportKind kind, std::string source = {});
  ~ImportRun();
  ImportRun(const ImportRun&) = delete;
  ImportRun& operator=(const ImportRun&) = delete;

  // Looks up the client whose F_FIN is exactly `fin` in CLIENTS; when there
  // is none, asks to add it, named `name` as the table keeps it (Windows-1252;
  // its control characters made blanks), the user told when that is not the
  // name as the file writes it, and the run's notes keep that box under the
  // client's file. False when the run must stop: "Cancel" or Esc (the run
  // cancelled); refused (Refuse), the name holding a character with no plain
  // letter, which would be stored as "?" (nothing is added), or the added
  // record not made.
  // CLIENTS is read once a run, and again only for a FIN not seen in it.
  bool FindClient(const std::string& fin, const StoredText& name);

  // The client of a CSV file: FindClient, then OpenClient (a failure
  // refused). False when the run must stop.
  bool OpenFileClient(const std::string& fin, const StoredText& name);

  // Puts the client's table in the ACECC work area, held alone: made from the
  // template when missing, its records kept or erased as the user chooses
  // (asked only when it has some), every LUPD cleared, then indexed on STOCK.
  // The reason when the table can't be had (ACECC is then not open), or when
  // the question was cancelled (Esc, its close: the run cancelled; the
  // program's end): its records are then as they were, and the run stops.
  std::optional<std::string> OpenClient(const std::string& fin);

  // True when the user, or the program's end, cancelled the run at a
  // client's question (FindClient, OpenClient).
  bool cancelled() const { return cancelledAt_.has_value(); }

  // The run cannot import the file or client it is at, for `why` (the lines
  // of a box, which FinishEarly shows); `namesIt` when they name it already.
  void Refuse(std::vector<std::string> why, bool namesIt = false);

  // The end of a run that stops at client or file `at`, before it is done,
  // `notReached` the clients or files chosen after it: stopped by the
  // program's end (FinishStopped), also at a question the end answered once
  // there is anything to note (clients imported before it, lines of the
  // run's own (NoteRunLines), or `notReached`). Else a box says why it ended
  // and what it did not import: cancelled by the user at `at`'s question, it
  // names the clients imported before it (no box after "Cancel" at the
  // first client's "not set up", which said it, unless `notReached` has
  // names); refused (Refuse), it gives the reason and names `at`; either way
  // it names `notReached` ("Not imported either:"). The clients imported
  // before it then get their warnings, notes and the stock window as at
  // Finish; the notes end with that box, and are written also when nothing
  // was imported but the run noted lines of its own or `notReached` has
  // names, and when the program's end answers the box.
  void FinishEarly(const std::string& at, const std::vector<std::string>& notReached,
                   const std::function<void()>& beforeRestart = {});

  // What WriteStock did with a row: not written, and why (`refused`); or
  // written over the figures an earlier row of the same stock wrote in the
  // client's import, and what of them it replaced (`replaced`); or written.
  struct StockWrite {
    std::optional<std::string> refused, replaced;
  };

  // Writes `figures` to the record of stock `code` (appended when missing),
  // bounds its carry (CarryChk) and marks it written (LUPD); a row's
  // figures go over those an earlier row of the client's import wrote (a
  // code twice in a file), a catch only when greater too, and the row is
  // then named as written so ("SNA1: a row before it holds the same stock;
  // ..."). Writes nothing and says why ("SNA1: ACE 12000000000 does not
  // fit") when a figure is one its field does not hold, or when the code is
  // longer than the STOCK field (cut, it would land on another stock): every
  // figure stored is one a row of the file holds, or the one stored before.
  // REQUIRES: OpenClient succeeded; `code` is Windows-1252, as stored.
  [[nodiscard]] StockWrite WriteStock(const std::string& code, const ImportedFigures& figures);

  // Adds the entry {fin, warning lines, `notWritten`} to the run's
  // not-updated list, a warning line for each record not written by this run
  // that `listed` admits, in STOCK order; `file` is the file read (empty for
  // Vorn). The client counts as imported. Returns every untouched record,
  // listed or not.
  std::vector<UntouchedRecord> ListUntouched(const std::string& fin, const std::string& file,
                                             UntouchedListed listed, std::vector<std::string> notWritten = {});

  // Puts `lines` (a box about the run as a whole, as it showed) into the
  // run's notes, right after their heading.
  void NoteRunLines(std::vector<std::string> lines) { runLines_ = std::move(lines); }

  // Puts `lines` (a title, then the rows of the last file it names, as
  // their box showed them) into the run's notes under that file, after the
  // boxes noted for it before.
  // REQUIRES: ListUntouched for that file.
  void NoteRowsNamed(const std::vector<std::string>& lines);

  // The sizes of the figure fields of the client's table.
  // REQUIRES: OpenClient succeeded.
  struct FigureSizes {
    NumericFieldSize ace, catchFigure, carry, tacAce;
  };
  const FigureSizes& figureSizes() const { return sizes_; }

  // Closes the client's table and opens the template shared under the alias
  // ACECC again (ReopenStockTemplate).
  void CloseClient();

  // Whether the program's end has come (the main window's close, SIGTERM):
  // the run then stops before `next` ("FIN 1234567, row 12 (SNA1)"), the
  // row it was about to write, and writes no more. Called between two rows,
  // so that a row is written whole or not at all; the first stop is kept.
  bool StopsBefore(const std::string& next);
  bool stopped() const { return stoppedBefore_.has_value(); }

  // The end of a stopped run: the client's table closed and every table
  // committed, whole with the rows written so far; then UpdNotes.TXT gets
  // the run's notes and where it stopped, and what it did not import
  // (`notReached`: the clients or files after the stop). The box that says
  // so waits for the program to go on (util::KeepUntilTheProgramGoesOn);
  // then the stock figures window starts anew too.
  void FinishStopped(const std::vector<std::string>& notReached);

  // The end of a run: each warning block in a box of its own, the run's notes
  // appended to UpdNotes.TXT, every table committed, `beforeRestart` (when
  // given), then the stock figures window started anew. The program's end at
  // one of its boxes stops it there.
  void Finish(const std::function<void()>& beforeRestart = {});

 private:
  // The first of `figures` (with `catchFigure`, the catch to be written) that
  // its field does not hold, named.
  std::optional<std::string> UnfitFigureIn(const std::string& code, const ImportedFigures& figures,
                                           std::optional<double> catchFigure) const;
  // The run's block for UpdNotes.TXT (NotesBlock), then the box of a name
  // changed for the client it ended at, whose entry it never made, then the
  // box that said why it ended early.
  std::string RunNotes() const;
  // The box of a cancel at `cancelledAt_`: where, and the clients imported before it.
  std::vector<std::string> CancelLines(bool namesFollow) const;

  ImportKind kind_;
  std::string source_;
  std::vector<NotUpdatedEntry> notUpdated_;
  std::vector<std::string> runLines_;  // NoteRunLines's, noted after the heading
  std::unordered_set<std::string> clientFins_;  // the FINs CLIENTS held when last read
  std::optional<std::string> cancelledAt_;      // the FIN whose question the user, or the end, cancelled
  bool cancelBoxed_ = false;                    // that cancel tells where with a box of its own
  FigureSizes sizes_;  // of the open client table
  bool templateOut_ = false;  // the ACECC work area holds a client's table, or nothing
  bool committed_ = false;    // Finish committed the run
  bool wroteRows_ = false;  // WriteStock wrote a record
  std::vector<std::string> nameChanged_;  // FindClient's box of a name stored otherwise, until its entry is made
  std::vector<std::string> refusal_;  // Refuse's reason
  bool refusalNamesIt_ = false;       // that reason names what it refuses
  std::vector<std::string> endedEarly_;  // the box that said why the run ended early, noted last
  std::optional<std::string> stoppedBefore_;  // the row the program's end stopped the run before
  std::optional<rt::WindingDown> windingDown_;  // from the stop until its end is done
  rt::os::SyncBatch syncs_;   // the syncs of the files the run makes whole, until it commits
};

// `figures` with each figure the file writes (`exact`) rounded from its
// written digits, once, to the decimals of its field in `sizes`: a double
// keeps about 16 digits, so "7.49999999999999999" read as a double is 7.5,
// which the field would round again. A figure past what a numeric field
// holds keeps its double.
ImportedFigures RoundedAsWritten(ImportedFigures figures, const ImportRun::FigureSizes& sizes);

// Shows `lines` in a box whose one option goes on.
void Tell(const std::vector<std::string>& lines);
// Shows `lines` after `title` in such a box when there are any; returns the
// box's lines (none when nothing was shown).
std::vector<std::string> TellAny(const std::string& title, const std::vector<std::string>& lines);

// What a CSV import takes: an import file of FishServe or a spreadsheet is
// well under 1 MB and a few columns wide.
inline constexpr int64_t kMostImportFileBytes = int64_t{64} << 20;
inline constexpr size_t kMostImportCells = 256;
// The most of a file's text a message shows.
inline constexpr size_t kMostShownFileText = 200;

// Text as the program keeps it (Windows-1252: a code or a name as stored) as
// a message shows it, byte for byte but each line break (LF, CR LF, a CR
// alone) as a pilcrow (0xB6 in Windows-1252), so no line of a box or of the
// notes breaks, and each other control byte as its code ("<1B>",
// rt::ShownControlBytes); then cut to kMostShownFileText characters, the cut
// marked by "...".
std::string ShownText(std::string_view kept);

// `quoted` read from a file in `encoding` as a message shows it: made
// Windows-1252 as StoredTextOf makes a stored value (a character no byte holds
// as its plain letter, or "?": a quote, not a stored value, so untold), then
// as ShownText shows it. Never judged by its own bytes: a Windows-1252 file's
// text may happen to be valid UTF-8.
std::string ShownFileText(std::string_view quoted, CsvEncoding encoding);

// A CSV import: the files the user chooses under `title` (none: the run
// ends, the user told), each handed in turn to `importFile` with its text;
// `importFile` returning false stops the run (ImportRun::FinishEarly, the
// files after it named), FinishStopped when the program's end stopped it
// between rows (ImportRun::StopsBefore), which it also does before the next
// file. After the last file, Finish.
// A file is refused (ImportRun::Refuse), when it reads empty or not at all,
// is a folder or no regular file (a pipe, a socket or a device: found at
// once, never waited on), is larger than kMostImportFileBytes (found before
// it is read), has a line of more than kMostImportCells cells, or holds a NUL
// byte (it is no text file). A DOS end mark (0x1A) as its last byte ends its
// text: it is no row.
using CsvFileImport = std::function<bool(ImportRun& run, const std::string& file, const std::string& text)>;
void RunCsvImport(ImportKind kind, const std::string& title, const CsvFileImport& importFile);

// What the CSV imports ask the user for their files: the full paths chosen
// under `title` (several allowed), none when the user chose none. The shared
// file-open dialog unless replaced.
using ImportFileChooser = std::function<std::vector<std::string>(const std::string& title)>;
// Puts `chooser` in place of the dialog (tests and benchmarks); returns the one before.
ImportFileChooser SetImportFileChooser(ImportFileChooser chooser);

}  // namespace client
