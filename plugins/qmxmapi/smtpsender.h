#pragma once
// Submits a message over SMTP with libcurl and answers a Simple MAPI code.

#include <sys/socket.h>

#include <cstdint>
#include <string>
#include <vector>

#include "plugins/qmxmapi/mailsettings.h"
#include "plugins/qmxmapi/mapicodes.h"

namespace qmx {

// The text of a login refused because it would cross the network without TLS.
inline constexpr char kClearLoginRefused[] =
    "The mail password is sent without TLS only to a server on this machine: set tls to starttls or tls.";
// The start of the text of a server certificate that does not verify.
inline constexpr char kCertificateNotVerified[] = "The mail server's certificate could not be verified: ";
// The start of the text of a refused login, followed by the user, ": " and
// the reply's code with what it means.
inline constexpr char kLoginRefused[] = "The mail server refused the login as ";

// The text of a server that offers no STARTTLS where the settings ask for it.
std::string NoStartTls(const MailSettings& settings);

// True when `address` is this machine's loopback: 127.0.0.0/8, ::1, or
// 127.0.0.0/8 mapped into IPv6. A login without TLS goes only there.
bool IsThisMachine(const sockaddr* address);

// How a submission reaches the server. The library uses the defaults; tests
// answer for the resolver and shorten the waits.
struct ServerReach {
  std::vector<std::string> addressPins;  // "name:port:address", as many as needed
  long connectSeconds = 30;              // the connection, its greeting, STARTTLS and the login
  long answerSeconds = 120;              // each answer after the login
};

// Sends `mime` from settings.from to every address of `recipients`.
// The code is kSuccess; kLoginFailure when the server refuses the login, or
// when a login without TLS would go to an address not of this machine
// (checked on each address before it is connected to, so nothing is sent
// there); kUnknownRecipient when the server refuses a recipient; kFailure
// otherwise. Every failure comes with the text that says what failed: memory
// running out, or the server named with its name not found, a recipient it
// refused (the address and the reply), the connection
// refused or unanswered, its certificate, a missing STARTTLS, a refusal with
// its reply, a reply too long to read, or the command after which it stopped
// answering (closed the connection, or no answer within the waits of
// `reach`: the connection is then closed without waiting for QUIT's answer).
// A reply is shown in the server's words only before AUTH; from AUTH on by
// its code and what the code means, so that nothing the login sent is shown
// back in any form. Within a HelperWaitScope the program's end
// (rt::os::EndHelperWaits) cuts the send short within a second: kFailure,
// with a text that says so. Once the whole message has gone, its end
// included, a send that ends without an answer to it (cut short, the
// connection closed, or no answer in time) may have been taken by the server:
// the text says the mail may or may not have been sent, and perhapsTaken is
// set.
// REQUIRES: curl_global_init has run.
Submission SubmitMail(const MailSettings& settings, const std::string& password,
                      const std::vector<std::string>& recipients, const std::string& mime,
                      const ServerReach& reach = {});

}  // namespace qmx
