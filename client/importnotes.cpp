/*
 * Limits the carry an import may set, and builds the texts and the CSV list that tell what a run
 * did not update. CarryChk applies ImportCarry to the current record's fields. WarningBlock puts
 * an entry's lines under a title, and NotesBlock joins the blocks of all entries into one text,
 * which it returns without writing it. WriteNotUpdated works from its own records and does write a
 * file.
 */
#include "client/importnotes.h"

#include <algorithm>
#include <cmath>

#include "client/recordfile.h"
#include "library/util/columnfigure.h"
#include "library/util/csvexport.h"
#include "library/util/prompts.h"
#include "library/util/textfiles.h"
#include "runtime/core/array.h"
#include "runtime/core/text.h"
#include "runtime/os/files.h"
#include "runtime/table/tablefunctions.h"

namespace client {

const char kWarningHeading[] = "Stock              ACE       Catch       Carry";

namespace {

constexpr int kFigureWidth = 11;

std::string Figure(double n) { return util::FigureInColumn(rt::Value(n), kFigureWidth); }

// A field that holds no number counts as 0, so a CARRY without one stays at 0 in ImportCarry.
double Field(const char* name) { return rt::FieldGet(rt::FieldPos(name)).numOr(0); }

}  // namespace

double ImportCarry(double ace, double catchFigure, double carry) {
  if (carry <= 0) return 0;
  // The inner max turns a catch above ACE into no room at all. ACE 1005, catch 950 and carry 200
  // give 55 here, which stands because the tenth is 101; with catch 0 the tenth decides and 101 is
  // returned.
  carry = std::min(carry, std::max(0.0, ace - catchFigure));
  return std::min(carry, std::round(ace * 0.1));
}

void CarryChk() {
  rt::FieldPut(rt::FieldPos("CARRY"), rt::Value(ImportCarry(Field("ACE"), Field("CATCH"), Field("CARRY"))));
}

std::string WarningLine(const std::string& stock, double ace, double catchFigure, double carry) {
  return rt::ShownControlBytes(stock) + " " + Figure(ace) + " " + Figure(catchFigure) + " " + Figure(carry);
}

std::vector<std::string> WarningBlock(ImportKind kind, const NotUpdatedEntry& entry) {
  if (entry.lines.empty() && entry.notWritten.empty()) return {};
  const std::string title = kind == ImportKind::Vorn ? "Some items not updated for "
                                                     : "WARNING - Some items not updated for ";
  std::vector<std::string> block = {title + entry.fin};
  if (!entry.lines.empty()) block.push_back(kWarningHeading);
  block.insert(block.end(), entry.lines.begin(), entry.lines.end());
  block.insert(block.end(), entry.notWritten.begin(), entry.notWritten.end());
  return block;
}

std::string NotesBlock(ImportKind kind, const std::string& source, const std::vector<NotUpdatedEntry>& entries,
                       rt::Date made, const std::string& time, const std::vector<std::string>& runLines) {
  // Indexed by the value of ImportKind, so the order here must match the enum's.
  static const char* const kHeadings[] = {"Update data from Vorn: ", "Update data from FishServe CSV File ",
                                          "Update data from Spreadsheet CSV File "};
  std::string notes = "\r\n" + LongDate(made) + " " + time + " " + kHeadings[static_cast<int>(kind)];
  if (kind == ImportKind::Vorn) notes += source;
  // Ends the heading line before the run's lines; without any, the CR LF that opens the first
  // entry ends it.
  if (!runLines.empty()) notes += "\r\n";
  for (const auto& line : runLines) notes += line + "\r\n";
  for (const auto& entry : entries) {
    notes += "\r\n";
    // No CR LF follows the file name, so the entry's first line continues on the same line.
    if (kind == ImportKind::FishServe) notes += "File :" + entry.file;
    if (kind == ImportKind::Spreadsheet) notes += "File: " + entry.file + "  ";
    for (const auto& line : WarningBlock(kind, entry)) notes += line + "\r\n";
    for (const auto& line : entry.nameChanged) notes += line + "\r\n";
    for (const auto& line : entry.rowsNamed) notes += line + "\r\n";
  }
  // Closes a text that stops at the heading or at a file name, as when there are no entries or the
  // last one has no lines.
  if (!notes.ends_with("\r\n")) notes += "\r\n";
  return notes;
}

bool WriteNotUpdated(const std::vector<UntouchedRecord>& records) {
  const auto titles = rt::NewArray({rt::Value(rt::NewArray({"Things not updated"})), rt::Value(rt::NewArray({""})),
                                    rt::Value(rt::NewArray({"FIN", "Stock", "ACE", "Catch", "Carry", "TAC ACE"}))});
  rt::ValueList rows;
  for (const auto& r : records)
    rows.emplace_back(rt::Value(rt::NewArray({r.fin, r.stock, rt::Value::number(r.ace, 0),
                                            rt::Value::number(r.catchFigure, 0), rt::Value::number(r.carry, 0),
                                            rt::Value::number(r.tacAce, 0)})));
  // Each run's list replaces the last one's without a question: the old file
  // is erased first (with the prompts for one still open elsewhere). A
  // symbolic link there is no earlier list: the write refuses it, with its box.
  std::string file = "NotUpdated.csv";
  if (rt::File(file) && rt::os::KindAt(file) != rt::os::EntryKind::kLink && MyFErase(file, rt::Value(true)) != 0) {
    util::Notify({"Aborted csv write", file});
    return false;
  }
  // The titles go first, and && leaves the rows out when that write fails.
  return Ar2CSVFile(file, rt::Value(titles), rt::Value(false), rt::Value(false)) &&
         Ar2CSVFile(file, rt::Value(rt::NewArray(std::move(rows))), rt::Value(true), rt::Value(true));
}

}  // namespace client
