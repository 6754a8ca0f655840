#pragma once
// The mail settings: which way mail goes, and for SMTP which server to
// submit to and as whom.
//
// File: $VARNHOLT_MAIL_CONFIG, else mail.conf in the settings folder
// (rt::os::SettingsFolder), in the settings-file form of runtime/os/settings.h.
// Keys: transport (mailclient or smtp: see MailTransport), server, port, tls (starttls, tls or none; default
// starttls), user, from, password_file, ca_file (a PEM file whose
// certificates are the only ones trusted for the server, instead of the
// system's; a relative path is taken from the settings file's folder).
//
// The password comes from $VARNHOLT_MAIL_PASSWORD, else from the first line
// of password_file (default: mail.password beside the settings file), which
// must be a regular file of at most kMaxPasswordFile bytes that belongs to
// the user and is closed to group and others. It is kept only for one
// submission and never written anywhere.

#include <cstdint>
#include <optional>
#include <string>

namespace qmx {

enum class Transport { kMailClient, kSmtp };

// The way mail goes: the transport setting; smtp for a settings file
// without it (as before the setting came), mailclient when there is no
// settings file. Empty, with the reason in `problem`, for another value and
// for a settings file that cannot be read.
std::optional<Transport> MailTransport(std::string& problem);

// The settings file's path, for messages.
std::string MailSettingsPath();

enum class TlsMode { StartTls, Implicit, None };

struct MailSettings {
  std::string server;
  int port = 0;  // 0: the usual port of the TLS mode
  TlsMode tls = TlsMode::StartTls;
  std::string user;  // empty: the server takes mail without a login
  std::string from;
  std::string passwordFile;
  std::string caFile;  // empty: the system's trusted certificates
};

// Reads the settings file. Nothing, with the reason in `problem` (naming
// the setting and what is wrong with it), when a setting holds a line break,
// the server name or the sender address is missing or not plain, the port is
// no whole number from 1 to 65535, or tls is no mode.
std::optional<MailSettings> LoadMailSettings(std::string& problem);

// The largest password file read.
inline constexpr int64_t kMaxPasswordFile = 4096;

// The password for `settings`; empty when no user is set. Nothing, with the
// reason in `problem`, when a user is set but no password can be had: the
// password file is missing, not a regular file, larger than
// kMaxPasswordFile, or open to others.
std::optional<std::string> LoadMailPassword(const MailSettings& settings, std::string& problem);

// Overwrites a secret before its memory goes.
void Wipe(std::string& secret);

}  // namespace qmx
