#pragma once
// A mail message in MIME form: the text and every attachment in base64, so
// attachments arrive byte for byte. Texts and names are UTF-8.

#include <string>
#include <vector>

namespace qmx {

struct Attachment {
  std::string name;   // file name shown to the receiver, without folder
  std::string bytes;  // the file's contents
};

struct MailMessage {
  std::string from;
  std::vector<std::string> to;
  std::vector<std::string> cc;
  std::string subject;
  std::string text;
  std::vector<Attachment> attachments;
};

// True for a plain mailbox that SMTP commands and headers can carry as it
// stands: printable ASCII, one "@" with text on both sides, nothing that could
// end a command or a header or add a name, group or route (no ":" of a
// "Bcc:" prefix, no "<", ",", ";", quotes, brackets or blanks).
bool IsPlainAddress(const std::string& address);

// The whole message with CR LF line ends, ready for SMTP DATA.
// REQUIRES: every address in `message` is plain.
std::string BuildMime(const MailMessage& message);

// Base64 of `bytes` in lines of at most 76 characters, each ended by CR LF.
std::string Base64Lines(const std::string& bytes);

}  // namespace qmx
