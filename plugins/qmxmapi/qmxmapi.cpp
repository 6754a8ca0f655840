// The mail library's entry points (Simple MAPI style). The program
// initialises, logs on and sends; a send takes the recipients
// ("box;CC:copy"), the subject, the text, the attachment paths joined by ";"
// and flags, and hands the message to the desktop's mail program
// (mailclient.h) or submits it over SMTP to the server of the mail settings,
// as their transport says; either way each file is opened once, never
// through a symbolic link at its name (attachmentfiles.h). After a failure,
// QmxMapiLastProblem tells why when the code alone cannot; after a success,
// QmxMapiSubmitted tells whether the message went out or waits in the mail
// program, and after a failure whether it went out all the same before the
// send was cut short. Entry points the program never calls answer "not
// supported".

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "plugins/qmxmapi/attachmentfiles.h"
#include "plugins/qmxmapi/mailclient.h"
#include "plugins/qmxmapi/mailsettings.h"
#include "plugins/qmxmapi/mapicodes.h"
#include "plugins/qmxmapi/mimemessage.h"
#include "plugins/qmxmapi/smtpsender.h"
#include "plugins/plugintext.h"
#include "runtime/core/text.h"
#include "runtime/os/programrun.h"
#include "runtime/os/winapi/pluginabi.h"

namespace qmx {

namespace {

std::atomic<bool> gInitialised{false};
std::atomic<bool> gLoggedOn{false};
std::atomic<bool> gSubmitted{false};  // the last send's message went out over SMTP, whole
std::once_flag gCurlOnce;
std::mutex gProblemMutex;
std::string gLastProblem;  // guarded by gProblemMutex

void SetLastProblem(std::string problem) {
  std::lock_guard lock(gProblemMutex);
  gLastProblem = std::move(problem);
}

std::string LastProblem() {
  std::lock_guard lock(gProblemMutex);
  return gLastProblem;
}

std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in{std::string(text)};
  while (std::getline(in, part, separator)) {
    const auto first = part.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    parts.push_back(part.substr(first, part.find_last_not_of(" \t") - first + 1));
  }
  return parts;
}

// Fills to and cc from "box;CC:copy" (the copy prefix in any case). False,
// after setting the problem the user is told, when an address is not plain
// ("BCC:x@y" included): it is refused, never sent to as something else.
bool ReadRecipients(std::string_view text, MailMessage& message) {
  for (const std::string& given : Split(text, ';')) {
    std::string r = given;
    const bool copy = rt::Upper(r.substr(0, 3)) == "CC:";
    if (copy) r = r.substr(3);
    const auto first = r.find_first_not_of(' ');
    r = first == std::string::npos ? "" : r.substr(first);
    if (!IsPlainAddress(r)) {
      SetLastProblem("The recipient \"" + given + "\" is not a plain mail address: nothing was sent.");
      return false;
    }
    (copy ? message.cc : message.to).push_back(r);
  }
  if (message.to.empty() && message.cc.empty()) SetLastProblem("The mail names no recipient: nothing was sent.");
  return !message.to.empty() || !message.cc.empty();
}

// The code of `outcome`, after setting its problem the user is told.
int32_t Outcome(Submission outcome) {
  SetLastProblem(std::move(outcome.problem));
  return outcome.code;
}

// The way mail goes; empty after setting the problem the user is told.
std::optional<Transport> ChosenTransport() {
  std::string problem;
  const std::optional<Transport> transport = MailTransport(problem);
  if (!transport) {
    SetLastProblem(problem);
  } else if (*transport == Transport::kMailClient && rt::os::FindExecutable(kMailClientCommand).empty()) {
    SetLastProblem("No mail program can be reached: " + std::string(kMailClientCommand) +
                   " is missing. Install the package xdg-utils, or set transport = smtp and the mail server in " +
                   MailSettingsPath() + ".");
    return std::nullopt;
  }
  return transport;
}

// The SMTP settings; empty after setting the problem the user is told.
std::optional<MailSettings> UsableSettings() {
  std::string problem;
  std::optional<MailSettings> settings = LoadMailSettings(problem);
  if (!settings) SetLastProblem(problem);
  return settings;
}

// The password for `settings`; empty after setting the problem the user is told.
std::optional<std::string> PasswordFor(const MailSettings& settings) {
  std::string problem;
  std::optional<std::string> password = LoadMailPassword(settings, problem);
  if (!password) SetLastProblem(problem);
  return password;
}

int32_t Initialise() {
  std::call_once(gCurlOnce, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  gInitialised = true;
  return kSuccess;
}

// A session needs a way for mail to go: xdg-email for the mail program;
// for SMTP usable settings and, when a user is set, a password.
int32_t Logon() {
  SetLastProblem({});
  if (!gInitialised) Initialise();
  const std::optional<Transport> transport = ChosenTransport();
  if (!transport) return kLoginFailure;
  if (*transport == Transport::kMailClient) {
    gLoggedOn = true;
    return kSuccess;
  }
  auto settings = UsableSettings();
  if (!settings) return kLoginFailure;
  auto password = PasswordFor(*settings);
  if (!password) return kLoginFailure;
  Wipe(*password);
  gLoggedOn = true;
  return kSuccess;
}

// Opens the message in the desktop's mail program, with private copies of
// the files read as they stood when opened: the mail program reads what it
// is handed only when the user sends, when a link may stand at the name the
// program gave.
int32_t SendThroughMailClient(MailMessage& message, std::string_view attachments) {
  if (Submission read = ReadAttachments(Split(attachments, ';'), message.attachments); read.code != kSuccess)
    return Outcome(std::move(read));
  PrivateCopies copies;
  if (Submission copied = CopyAttachments(message.attachments, copies); copied.code != kSuccess)
    return Outcome(std::move(copied));
  Submission handed = HandToMailClient({message.to, message.cc, message.subject, message.text, copies.paths});
  if (handed.code != kSuccess) RemoveCopies(copies);  // no mail program will read them
  return Outcome(std::move(handed));
}

// Submits the message to the SMTP server of the settings.
int32_t SendOverSmtp(MailMessage& message, std::string_view attachments) {
  if (Submission read = ReadAttachments(Split(attachments, ';'), message.attachments); read.code != kSuccess)
    return Outcome(std::move(read));
  auto settings = UsableSettings();
  if (!settings) return kLoginFailure;
  auto password = PasswordFor(*settings);
  if (!password) return kLoginFailure;
  message.from = settings->from;
  std::vector<std::string> all = message.to;
  all.insert(all.end(), message.cc.begin(), message.cc.end());
  Submission sent = SubmitMail(*settings, *password, all, BuildMime(message));
  Wipe(*password);
  gSubmitted = sent.code == kSuccess || sent.perhapsTaken;
  SetLastProblem(std::move(sent.problem));
  return sent.code;
}

// `subject` and `text` in UTF-8; `recipients` and `attachments` as the program gave them.
int32_t SendMail(std::string_view recipients, std::string subject, std::string text, std::string_view attachments) {
  SetLastProblem({});
  gSubmitted = false;
  if (!gLoggedOn) {
    if (const int32_t code = Logon(); code != kSuccess) return code;
  }
  MailMessage message;
  if (!ReadRecipients(recipients, message)) return kUnknownRecipient;
  message.subject = std::move(subject);
  message.text = std::move(text);
  const std::optional<Transport> transport = ChosenTransport();
  if (!transport) return kLoginFailure;
  if (*transport == Transport::kMailClient) return SendThroughMailClient(message, attachments);
  return SendOverSmtp(message, attachments);
}

// Copies the last problem into `buffer` as far as it goes; answers its whole
// length, 0 when the last logon or send left none.
int32_t CopyLastProblem(vh_arg* buffer) {
  const std::string problem = vh::ProgramText(LastProblem());
  if (buffer) std::memcpy(buffer->text, problem.data(), std::min<size_t>(problem.size(), buffer->length));
  return static_cast<int32_t>(problem.size());
}

}  // namespace

}  // namespace qmx

extern "C" {

VH_EXPORT extern const int32_t vh_plugin_abi;
const int32_t vh_plugin_abi = VH_PLUGIN_ABI_VERSION;

VH_EXPORT int32_t vh_entry_QmxMapiIsInit(vh_arg*, int32_t) { return qmx::gInitialised ? 1 : 0; }
VH_EXPORT int32_t vh_entry_QmxMapiInit(vh_arg*, int32_t) { return qmx::Initialise(); }
VH_EXPORT int32_t vh_entry_QmxMapiIsLoggedOn(vh_arg*, int32_t) { return qmx::gLoggedOn ? 1 : 0; }
VH_EXPORT int32_t vh_entry_QmxMapiLogon(vh_arg*, int32_t) { return qmx::Logon(); }

// (recipients, subject, text, attachments, flags)
VH_EXPORT int32_t vh_entry_QmxMapiSendMail(vh_arg* args, int32_t n) {
  return qmx::SendMail(vh::Text(args, n, 0), vh::Utf8Text(args, n, 1), vh::Utf8Text(args, n, 2), vh::Text(args, n, 3));
}

// (buffer by reference): the problem's text, see CopyLastProblem.
VH_EXPORT int32_t vh_entry_QmxMapiLastProblem(vh_arg* args, int32_t n) {
  return qmx::CopyLastProblem(vh::Buffer(args, n, 0));
}

// 1 when the last send submitted the message to the mail server itself; 0
// when it went to the desktop's mail program, for the user to send, or failed.
// After a failed send, 1 says the whole message had gone to the server when
// the send was cut short: the server may have taken it.
VH_EXPORT int32_t vh_entry_QmxMapiSubmitted(vh_arg*, int32_t) { return qmx::gSubmitted ? 1 : 0; }

#define VH_NOT_SUPPORTED(name) \
  VH_EXPORT int32_t vh_entry_##name(vh_arg*, int32_t) { return qmx::kNotSupported; }
VH_NOT_SUPPORTED(QmxMapiDeInit)
VH_NOT_SUPPORTED(QmxMapiLogoff)
VH_NOT_SUPPORTED(QmxMapiPostMail)
VH_NOT_SUPPORTED(InboxOpen)
VH_NOT_SUPPORTED(InboxClose)
VH_NOT_SUPPORTED(InboxGoTop)
VH_NOT_SUPPORTED(InboxSkip)
VH_NOT_SUPPORTED(AskFlag)
VH_NOT_SUPPORTED(AskBufferSize)
VH_NOT_SUPPORTED(StuffBuffer)
VH_NOT_SUPPORTED(CountRecipients)
VH_NOT_SUPPORTED(CountAttachments)
VH_NOT_SUPPORTED(SaveAttachments)
VH_NOT_SUPPORTED(MarkAsRead)
#undef VH_NOT_SUPPORTED

}  // extern "C"
