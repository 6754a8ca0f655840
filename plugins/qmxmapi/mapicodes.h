#pragma once
// Simple MAPI result codes the mail library answers.

#include <cstdint>

namespace qmx {

constexpr int32_t kSuccess = 0;              // SUCCESS_SUCCESS
constexpr int32_t kFailure = 2;              // MAPI_E_FAILURE
constexpr int32_t kLoginFailure = 3;         // MAPI_E_LOGIN_FAILURE
constexpr int32_t kInsufficientMemory = 5;   // MAPI_E_INSUFFICIENT_MEMORY
constexpr int32_t kAttachmentNotFound = 11;  // MAPI_E_ATTACHMENT_NOT_FOUND
constexpr int32_t kAttachmentOpenFailure = 12;  // MAPI_E_ATTACHMENT_OPEN_FAILURE
constexpr int32_t kUnknownRecipient = 14;    // MAPI_E_UNKNOWN_RECIPIENT
constexpr int32_t kNotSupported = 26;        // MAPI_E_NOT_SUPPORTED

}  // namespace qmx
