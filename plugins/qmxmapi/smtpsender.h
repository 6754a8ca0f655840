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
// the server's reply.
inline constexpr char kLoginRefused[] = "The mail server refused the login as ";

// The text of a server that offers no STARTTLS where the settings ask for it.
std::string NoStartTls(const MailSettings& settings);

// True when `address` is this machine's loopback: 127.0.0.0/8, ::1, or
// 127.0.0.0/8 mapped into IPv6. A login without TLS goes only there.
bool IsThisMachine(const sockaddr* address);

// Sends `mime` from settings.from to every address of `recipients`.
// The code is kSuccess; kLoginFailure when the server refuses the login, or
// when a login without TLS would go to an address not of this machine
// (checked on each address before it is connected to, so nothing is sent
// there); kUnknownRecipient when the server refuses a recipient; kFailure
// when it cannot be reached, offers no STARTTLS where the settings ask for
// it, its certificate does not verify, or it fails otherwise. A refused
// login, a missing STARTTLS and a certificate that does not verify come with
// the text that says so.
// `addressPins` ("name:port:address", as many as needed) answer for the
// resolver; the library passes none, tests reach a loopback server by name.
// REQUIRES: curl_global_init has run.
Submission SubmitMail(const MailSettings& settings, const std::string& password,
                      const std::vector<std::string>& recipients, const std::string& mime,
                      const std::vector<std::string>& addressPins = {});

}  // namespace qmx
