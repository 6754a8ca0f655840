#include "plugins/qmxmapi/mailclient.h"

#include "runtime/os/programrun.h"

namespace qmx {

std::vector<std::string> MailClientArguments(const ComposedMail& mail) {
  std::vector<std::string> args = {"--utf8", "--subject", mail.subject, "--body", mail.text};
  for (const std::string& copy : mail.cc) args.insert(args.end(), {"--cc", copy});
  for (const std::string& path : mail.attachmentPaths) args.insert(args.end(), {"--attach", path});
  args.insert(args.end(), mail.to.begin(), mail.to.end());
  return args;
}

Submission HandToMailClient(const ComposedMail& mail) {
  // xdg-email's exit status says whether a mail program took the message; one
  // still running after the helpers' wait runs the mail program itself (as
  // for a mail program not running yet) and has handed the message over.
  const rt::os::ProgramRun run =
      rt::os::RunProgramFor(kMailClientCommand, MailClientArguments(mail), rt::os::DesktopHelperWait());
  if (run.handedOver()) return {kSuccess, ""};
  if (run.outcome == rt::os::ProgramRun::Outcome::kNotStarted)
    return {kFailure, std::string(kMailClientCommand) + " could not be started."};
  return {kFailure, std::string(kMailClientCommand) + " could not hand the message to a mail program (it ended with " +
                        std::to_string(run.exitCode) + "). Choose a default mail program in your desktop."};
}

}  // namespace qmx
