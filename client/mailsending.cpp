#include "client/mailsending.h"

#include <optional>
#include <string>
#include <vector>

#include "client/clientchoice.h"
#include "client/clienttable.h"
#include "client/globals.h"
#include "client/maillibrary.h"
#include "client/registrationfile.h"
#include "library/util/keptnews.h"
#include "library/util/prompts.h"
#include "runtime/core/callstack.h"
#include "runtime/core/datetext.h"
#include "runtime/core/procedures.h"
#include "runtime/core/text.h"
#include "runtime/os/files.h"
#include "runtime/table/tablefunctions.h"
#include "runtime/table/workareas.h"

namespace client {
namespace {

constexpr char kMapiFailed[] = "Mapi failed to find your email client.";

// The moment an attempt began, as its log entry shows it.
struct Attempt {
  rt::Date day = rt::Date::today();
  std::string time = rt::Time();
};

// The recipients text; "" after telling the user where the addresses go.
std::string Recipients() {
  std::string recipients = TradingRecipients();
  if (recipients.empty()) {
    util::Notify({"The trading service's mail addresses are not set.",
                  "Add trading_mailbox and copy_recipient to " + rt::os::ProgramForm(TradingRecipientsFile())});
  }
  return recipients;
}

// The registration rows of the work area Clients; none when it is not open.
// The current work area stays current.
std::vector<RegistrationRow> ClientRows() {
  const int area = rt::Select(rt::Value("Clients"));
  if (area == 0) return {};
  rt::table::AreaScope inClients(area);
  return ReadRegistrationRows();
}

// What the log says of a send the library took, and what the user is told
// when the library sent the mail itself rather than handing it to the mail
// program.
struct SentTexts {
  const char* handedOver;
  const char* submitted;
};
constexpr SentTexts kDetailsSent{"File was given to your email client to send.", "File was sent to Trelvik."};
constexpr SentTexts kFilesSent{"Files were given to your email client to send.", "Files were sent to Trelvik."};

// A failed send whose whole mail had gone to the server when it was cut
// short (the program's end, or the server hung up or said nothing more):
// sending it by hand now might send it twice. The mail library's box says
// which.
constexpr char kPerhapsSent[] =
    "The mail may or may not have been sent: the send was cut short once the server had the whole mail.";
constexpr char kCheckFirst[] = "Check that it arrived before sending it again.";

// A box's lines as one result line of the mail log, two blanks between them.
std::string OneLogLine(const std::vector<std::string>& lines) {
  std::string line;
  for (const std::string& part : lines) line += (line.empty() ? "" : "  ") + part;
  return line;
}

// Tells the user how the send of `what` went (kept for after a close that
// waited meanwhile, should the user stay); returns the log's result text.
std::string TellOutcome(bool sent, const SentTexts& texts, const std::string& what) {
  if (sent) {
    util::TellDone({MailWasSubmitted() ? texts.submitted : texts.handedOver});
    return texts.handedOver;
  }
  if (MailWasSubmitted()) {
    util::TellDone({kPerhapsSent, kCheckFirst, what});
    return std::string(kPerhapsSent) + "  " + kCheckFirst;
  }
  util::TellDone({kMapiFailed, "Please follow alternate instructions in the help file for", what});
  return std::string(kMapiFailed) + "  Send Manually.  See help for instructions.";
}

}  // namespace

void SendDetails() {
  RT_PROC("SendDetails");
  const Attempt attempt;
  const std::string recipients = Recipients();
  if (recipients.empty()) return;
  const std::vector<RegistrationRow> rows = ClientRows();
  if (rows.empty()) {
    util::Notify({"No Details set up.  Add your details and try again."});
    return;
  }
  const std::optional<std::string> name = RegistrationFileName(rows);
  if (!name) {
    util::Notify(RegistrationFinRefused(rows.front()));
    return;
  }
  const std::string path = DataPath() + *name;
  if (const std::string problem = MakeEDTFile(path, RegistrationRecords(rows, attempt.day, attempt.time));
      !problem.empty()) {
    util::Notify({problem});
    return;
  }
  const bool sent =
      MyMapiSendMail("Client Registration File", "Client Registration file as attachment.", recipients, rt::Value(path));
  const std::string result = TellOutcome(sent, kDetailsSent, *name);
  AppendMailLog(MailLogEntry(attempt.day, attempt.time, "", result));
}

void SendFiles() {
  RT_PROC("SendFiles");
  const Attempt attempt;
  const std::string recipients = Recipients();
  if (recipients.empty()) return;
  // A client without a data file ends the run before anything is sent.
  const auto abort = [&attempt](const std::vector<std::string>& lines) {
    util::TellDone(lines);
    AppendMailLog(MailLogEntry(attempt.day, attempt.time, "", OneLogLine(lines)));
  };
  std::string files, clientText;
  for (const ClientName& client : ChooseClients("What files to send")) {
    const std::optional<std::string> table = ClientTableName(client.fin);
    if (!table) {
      abort(FinRefused("The client " + ShownClientText(client.legalName), client.fin, "its data file",
                       "Nothing was sent."));
      return;
    }
    const std::string path = DataPath() + *table + ".ADT";
    if (!rt::File(path)) {
      abort({"File not created for FIN " + client.fin + "  - aborting."});
      return;
    }
    files += (files.empty() ? "" : ";") + path;
    clientText += (clientText.empty() ? "" : "; ") + ClientOption(client);
  }
  if (files.empty()) return;
  const bool sent =
      MyMapiSendMail("ACE Files", "ACE files as attachments for " + clientText, recipients, rt::Value(files));
  const std::string result = TellOutcome(sent, kFilesSent, files);
  AppendMailLog(MailLogEntry(attempt.day, attempt.time, files, result));
  CurrentMailBoxes().passing("Please Check that files were sent!", 275);
}

void RegisterMailProcedures() {
  for (const auto& [name, action] : {std::pair{"SendDetails", &SendDetails}, std::pair{"SendFiles", &SendFiles}}) {
    rt::RegisterProcedure(name, [action](rt::ValueList&) {
      action();
      return rt::Value();
    });
  }
}

}  // namespace client
