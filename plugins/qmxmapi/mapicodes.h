#pragma once
// Simple MAPI result codes the mail library answers.

#include <cstdint>
#include <string>

namespace qmx {

constexpr int32_t kSuccess = 0;              // SUCCESS_SUCCESS
constexpr int32_t kFailure = 2;              // MAPI_E_FAILURE
constexpr int32_t kLoginFailure = 3;         // MAPI_E_LOGIN_FAILURE
constexpr int32_t kInsufficientMemory = 5;   // MAPI_E_INSUFFICIENT_MEMORY
constexpr int32_t kAttachmentNotFound = 11;  // MAPI_E_ATTACHMENT_NOT_FOUND
constexpr int32_t kAttachmentOpenFailure = 12;  // MAPI_E_ATTACHMENT_OPEN_FAILURE
constexpr int32_t kAttachmentWriteFailure = 13;  // MAPI_E_ATTACHMENT_WRITE_FAILURE
constexpr int32_t kUnknownRecipient = 14;    // MAPI_E_UNKNOWN_RECIPIENT
constexpr int32_t kNotSupported = 26;        // MAPI_E_NOT_SUPPORTED

// What a send came to: a Simple MAPI code and, for a failure the user can
// act on, the text that says why (empty otherwise).
struct Submission {
  int32_t code = 0;
  std::string problem;
  // A failure after the whole message, its end included, went to the server:
  // the server may have taken it.
  bool perhapsTaken = false;
};

}  // namespace qmx
