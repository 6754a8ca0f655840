#include "client/mailsending.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "client/clientchoice.h"
#include "client/clienttable.h"
#include "client/disowneddatafile.h"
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

// The first line of a failed send's box and log line; what failed follows.
constexpr char kNotSent[] = "The mail was not sent.";

// The moment an attempt began, as its log entry shows it.
struct Attempt {
  rt::Date day = rt::Date::today();
  std::string time = rt::Time();
};

// Why the settings file `file` cannot be read; "" when it can or is missing.
std::string WhyUnreadable(const std::string& file) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(file, error);
  if (status.type() == std::filesystem::file_type::not_found) return {};
  if (error) return error.message();
  if (!std::filesystem::is_regular_file(status)) return "it is not a plain file";
  errno = 0;
  if (std::ifstream in(file); !in) return errno ? std::strerror(errno) : "it cannot be opened";
  return {};
}

// The recipients text; "" after telling the user where the addresses go,
// or why the file that holds them cannot be read.
std::string Recipients() {
  const std::string file = TradingRecipientsFile();
  if (const std::string why = WhyUnreadable(file); !why.empty()) {
    util::Notify({"The trading service's mail addresses cannot be read from " + rt::os::ProgramForm(file) + ": " +
                      why + ".",
                  "Nothing was sent."});
    return {};
  }
  std::string recipients = TradingRecipients();
  if (recipients.empty()) {
    util::Notify({"The trading service's mail addresses are not set.",
                  "Add trading_mailbox and copy_recipient to " + rt::os::ProgramForm(file)});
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

// A box's lines as one result line of the mail log, two blanks between them;
// a control character (a line break in a path or a server's name) a blank,
// so that the entry keeps to its lines.
std::string OneLogLine(const std::vector<std::string>& lines) {
  std::string line;
  for (const std::string& part : lines) line += (line.empty() ? "" : "  ") + ShownClientText(part);
  return line;
}

// How a send went: whether the library took the mail, and what failed when it did not.
struct SendOutcome {
  bool sent = false;
  std::string failure;
};

SendOutcome Send(const std::string& subject, const std::string& text, const std::string& recipients,
                 const std::string& attachments) {
  SendOutcome outcome;
  outcome.sent = MyMapiSendMail(subject, text, recipients, rt::Value(attachments), &outcome.failure);
  return outcome;
}

// Tells the user how the send of `what` went (kept for after a close that
// waited meanwhile, should the user stay); returns the log's result text.
std::string TellOutcome(const SendOutcome& outcome, const SentTexts& texts, const std::string& what) {
  if (outcome.sent) {
    // The log says what the user is told: sent, or handed to the mail program.
    const char* told = MailWasSubmitted() ? texts.submitted : texts.handedOver;
    util::TellDone({told});
    return told;
  }
  if (MailWasSubmitted()) {
    util::TellDone({kPerhapsSent, kCheckFirst, what});
    return OneLogLine({kPerhapsSent, kCheckFirst});
  }
  util::TellDone({kNotSent, outcome.failure, "Please follow alternate instructions in the help file for", what});
  return OneLogLine({kNotSent, outcome.failure, "Send Manually.", "See help for instructions."});
}

// True when the data file `path` (named `name`) may go into the mail: it is
// not marked as one Create File said not to send, or the user, asked with
// what Create File told, sends it all the same.
bool MaySend(const std::string& path, const std::string& name) {
  const std::optional<std::vector<std::string>> because = NotToSendBecause(path);
  if (!because) return true;
  std::vector<std::string> question = {name + " is not to be sent:"};
  question.insert(question.end(), because->begin(), because->end());
  question.push_back("Send " + name + " all the same?");
  return util::Notify(question, {"Do not send it", "Send it"}) == 2;
}

// Why the data file `name`, which is `kind` and no plain file, is not sent:
// the program sends only the files Create File made, never what a link at
// such a name (another user's, in a shared folder) names.
std::vector<std::string> NoFileToSend(const std::string& name, rt::os::EntryKind kind) {
  return {kind == rt::os::EntryKind::kLink ? name + " is a symbolic link: the program sends no file through one."
                                           : name + " is " + EntryKindName(kind) + ", not a file.",
          "Nothing was sent. Remove it and make the file again with Create File."};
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
  const SendOutcome outcome =
      Send("Client Registration File", "Client Registration file as attachment.", recipients, path);
  const std::string result = TellOutcome(outcome, kDetailsSent, *name);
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
    // Looked at without following a link; the library opens it so too.
    if (const rt::os::EntryKind kind = rt::os::KindAt(path); kind != rt::os::EntryKind::kFile) {
      abort(kind == rt::os::EntryKind::kNothing
                ? std::vector<std::string>{"File not created for FIN " + client.fin + "  - aborting."}
                : NoFileToSend(*table + ".ADT", kind));
      return;
    }
    if (!MaySend(path, *table + ".ADT")) {
      abort({"Nothing was sent: " + *table + ".ADT is not to be sent.", "Make it again with Create File first."});
      return;
    }
    files += (files.empty() ? "" : ";") + path;
    clientText += (clientText.empty() ? "" : "; ") + ClientOption(client);
  }
  if (files.empty()) return;
  const SendOutcome outcome = Send("ACE Files", "ACE files as attachments for " + clientText, recipients, files);
  const std::string result = TellOutcome(outcome, kFilesSent, files);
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
