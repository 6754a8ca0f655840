/*
 * Turns the clients table into the records, the name and the refusal texts of the registration
 * file, and writes the mail log. ReadRegistrationRows collects the rows first; the other functions
 * work on those rows and no longer need the table. The first row alone decides the file name, and
 * when it gives none, RegistrationFinRefused words the reason for the user.
 */
#include "client/registrationfile.h"

#include "client/clienttable.h"
#include "library/util/textfiles.h"
#include "runtime/core/text.h"
#include "runtime/table/tablefunctions.h"

namespace client {

namespace {

constexpr char kAppCode[] = "VHCREG";
constexpr char kVersion[] = "1.76";
// Where F_FIN and LEGALNAME stand in RegistrationFields().
constexpr size_t kFin = 0, kLegalName = 1;

}  // namespace

// The order here is the column order of each DDET line, and kFin and kLegalName index into it, so
// they must change together with it.
const std::vector<std::string>& RegistrationFields() {
  static const std::vector<std::string> fields = {"F_FIN", "LEGALNAME", "ADDR1", "ADDR2",  "ADDR3",
                                                  "ADDR4", "CONTACT",   "PHONE", "FAX",    "MOBILE",
                                                  "EMAIL", "BANKAC",    "GST",   "AGENTFIN", "SIGN"};
  return fields;
}

std::vector<RegistrationRow> ReadRegistrationRows() {
  std::vector<int> positions;
  // Looked up once, before the loop, in the work area that is current at the call.
  for (const auto& name : RegistrationFields()) positions.push_back(rt::FieldPos(name));
  std::vector<RegistrationRow> rows;
  for (rt::DbGoTop(); !rt::Eof(); rt::DbSkip()) {
    RegistrationRow row{rt::RecNo(), {}};
    for (size_t i = 0; i < positions.size(); ++i) {
      const std::string value = rt::FieldGet(positions[i]).textOr("");
      // The FIN stays untrimmed, so that FinFileName judges it exactly as stored.
      row.values.push_back(i == kFin ? value : rt::Trim(value));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::optional<std::string> RegistrationFileName(const std::vector<RegistrationRow>& rows) {
  const std::optional<std::string> name = FinFileName("F", rows.front().values[kFin]);
  if (!name) return std::nullopt;
  return *name + ".ERG";
}

// Blanks are made first, so that line breaks at the end are trimmed as well.
std::string ShownClientText(std::string_view text) { return rt::Trim(ControlsAsBlanks(std::string(text))); }

std::vector<std::string> FinRefused(const std::string& client, std::string_view fin, const std::string& file,
                                    const std::string& undone) {
  return {client + " has the FIN '" + ShownClientText(fin) + "'.",
          "A FIN is 7 digits: " + file + " is named after it.",
          undone + " Correct the FIN in Setup FINs and try again."};
}

std::vector<std::string> RegistrationFinRefused(const RegistrationRow& first) {
  // The text ends in a comma because FinRefused goes on with "has the FIN": The first client,
  // record 1 of the clients (Name), has the FIN '123'.
  return FinRefused("The first client, record " + std::to_string(first.record) + " of the clients (" +
                        ShownClientText(first.values[kLegalName]) + "),",
                    first.values[kFin], "the registration file", "Nothing was written or sent.");
}

RecordList RegistrationRecords(const std::vector<RegistrationRow>& rows, rt::Date made, const std::string& time) {
  RecordList records;
  records.push_back({"DHDR", kAppCode, 1, LongDate(made), time, kVersion});
  int line = 0;
  for (const auto& row : rows) {
    // Numbered from 1, so the last number is also the count in the footer: two clients give DDET
    // 1, DDET 2 and DFTR 2; no clients give DFTR 0.
    OutputRecord detail = {"DDET", kAppCode, 1, ++line};
    detail.insert(detail.end(), row.values.begin(), row.values.end());
    records.push_back(std::move(detail));
  }
  records.push_back({"DFTR", kAppCode, 1, line});
  return records;
}

std::string MailLogEntry(rt::Date when, const std::string& time, const std::string& files,
                         const std::string& result) {
  // The append ends the previous entry's last line, so this leading CR LF makes the empty line
  // between two entries.
  std::string entry = "\r\n" + LongDate(when) + " " + time;
  if (!files.empty()) entry += "\r\nFiles: " + files;
  return entry + "\r\n" + result;
}

bool AppendMailLog(const std::string& entry) {
  std::string log = "MAPILog.txt";
  return MyFileAppend(log, entry, rt::Value(true));
}

}  // namespace client
