#pragma once
// The client registration file F<FIN>.ERG (every client's contact details for
// the trading service) and the mail log MAPILog.txt of each sending.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/recordfile.h"
#include "runtime/core/date.h"

namespace client {

// The CLIENTS fields of a registration detail record, in file order.
const std::vector<std::string>& RegistrationFields();

// One client of CLIENTS: its record number and its values of
// RegistrationFields(), trailing blanks removed (F_FIN as stored).
struct RegistrationRow {
  long record = 0;
  std::vector<std::string> values;
};

// The rows of the CLIENTS table open in the current work area, in record
// order from the first; the record pointer ends at the end of the table.
std::vector<RegistrationRow> ReadRegistrationRows();

// "F" + the first client's 7-digit F_FIN + ".ERG"; nothing when that FIN is
// not 7 digits (a damaged or foreign table): it names no file.
// REQUIRES: rows not empty.
std::optional<std::string> RegistrationFileName(const std::vector<RegistrationRow>& rows);

// A text of a client's record as a box or the mail log shows it: on one
// line, its control characters as blanks (a damaged table's FIN or name may
// hold line breaks), trailing blanks removed.
std::string ShownClientText(std::string_view text);

// The lines that tell the user why nothing is sent for a client whose FIN
// is not 7 digits: `client` names the client, as "The client Name", `fin`
// (shown by ShownClientText) names `file`, and `undone` says what was not done.
std::vector<std::string> FinRefused(const std::string& client, std::string_view fin, const std::string& file,
                                    const std::string& undone);

// FinRefused for the registration file, when the first client's FIN (of
// `first`) is not 7 digits: its record named.
std::vector<std::string> RegistrationFinRefused(const RegistrationRow& first);

// DHDR (made at `made`, `time` hh:mm:ss), one DDET per client, DFTR with the count.
RecordList RegistrationRecords(const std::vector<RegistrationRow>& rows, rt::Date made, const std::string& time);

// A mail log entry: an empty line, the date and time of the attempt, the
// "Files: " line when `files` is not empty, and the result text; lines joined
// by CR LF, the last one left open for the append's own CR LF.
std::string MailLogEntry(rt::Date when, const std::string& time, const std::string& files,
                         const std::string& result);

// Appends `entry` and CR LF to MAPILog.txt in the current folder. False when
// the user gave up after a failed write.
bool AppendMailLog(const std::string& entry);

}  // namespace client
