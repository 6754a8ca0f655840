#pragma once
// Mail handed to the desktop's mail program through xdg-email: the message
// opens in its compose window, with the recipients, subject, text and
// attachments filled in, for the user to send. Which mail programs take the
// attachments is xdg-email's and the program's matter (Thunderbird,
// Evolution and KMail do).

#include <string>
#include <vector>

#include "plugins/qmxmapi/mapicodes.h"

namespace qmx {

// The command the message goes through.
inline constexpr char kMailClientCommand[] = "xdg-email";

// What a mail program is handed: subject and text in UTF-8, as the mail
// library's entry point made them; plain addresses; attachments as native paths.
struct ComposedMail {
  std::vector<std::string> to;
  std::vector<std::string> cc;
  std::string subject;
  std::string text;
  std::vector<std::string> attachmentPaths;
};

// The arguments xdg-email gets for `mail`: the texts as they stand after
// --utf8, each copy recipient after a --cc and each file after an --attach
// of its own, the addresses last. Never passed through a shell.
std::vector<std::string> MailClientArguments(const ComposedMail& mail);

// Hands `mail` to the desktop's mail program. kSuccess when xdg-email took
// it (ended with 0, or still runs the mail program after the desktop
// helpers' wait, rt::os::DesktopHelperWait);
// kFailure with the reason when it could not be started or ended otherwise.
Submission HandToMailClient(const ComposedMail& mail);

}  // namespace qmx
