#pragma once
// Submits a message over SMTP with libcurl and answers a Simple MAPI code.

#include <cstdint>
#include <string>
#include <vector>

#include "plugins/qmxmapi/mailsettings.h"

namespace qmx {

// Sends `mime` from settings.from to every address of `recipients`.
// Answers kSuccess; kLoginFailure when the server refuses the login, or when
// a password would cross the network without TLS; kUnknownRecipient when it
// refuses a recipient; kFailure when it cannot be reached or fails otherwise.
// REQUIRES: curl_global_init has run.
int32_t SubmitMail(const MailSettings& settings, const std::string& password,
                   const std::vector<std::string>& recipients, const std::string& mime);

}  // namespace qmx
