#include "plugins/qmxmapi/mailsettings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include "plugins/qmxmapi/mimemessage.h"
#include "runtime/os/settings.h"

namespace qmx {

namespace {

std::string Getenv(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string Folder(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

// A name or address that goes into the server URL as it stands.
bool IsHostName(const std::string& server) {
  if (server.empty()) return false;
  for (unsigned char c : server) {
    if (!std::isalnum(c) && c != '.' && c != '-' && c != ':' && c != '[' && c != ']') return false;
  }
  return true;
}

// The port setting's number; 0 (the TLS mode's usual port) when it is
// empty, nothing when it is no whole number from 1 to 65535.
std::optional<int> ReadPort(const std::string& text) {
  if (text.empty()) return 0;
  int port = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (error != std::errc() || end != text.data() + text.size() || port < 1 || port > 65535) return std::nullopt;
  return port;
}

// The tls setting's mode (starttls when it is empty); nothing for another value.
std::optional<TlsMode> ReadTlsMode(const std::string& text) {
  if (text.empty() || text == "starttls") return TlsMode::StartTls;
  if (text == "tls") return TlsMode::Implicit;
  if (text == "none") return TlsMode::None;
  return std::nullopt;
}

// The first setting that cannot be used and why, ready to follow its name;
// nothing when all can. A line break comes of a file whose lines end in CR
// alone: the next setting then hides in the value.
std::optional<std::pair<std::string, std::string>> SettingsProblem(std::map<std::string, std::string>& pairs) {
  for (const char* key : {"server", "port", "tls", "user", "from", "password_file", "ca_file"}) {
    if (pairs[key].find_first_of("\r\n") != std::string::npos) return {{key, "holds a line break."}};
  }
  const auto is = [](const std::string& value, const std::string& rule) { return "is \"" + value + "\": " + rule; };
  if (pairs["server"].empty()) return {{"server", "is missing: it names the mail server."}};
  if (!IsHostName(pairs["server"])) {
    return {{"server", is(pairs["server"], "it must be the mail server's name or address.")}};
  }
  if (!ReadPort(pairs["port"])) return {{"port", is(pairs["port"], "it must be a whole number from 1 to 65535.")}};
  if (!ReadTlsMode(pairs["tls"])) return {{"tls", is(pairs["tls"], "it must be starttls, tls or none.")}};
  if (pairs["from"].empty()) return {{"from", "is missing: it holds the sender's mail address."}};
  if (!IsPlainAddress(pairs["from"])) {
    return {{"from", is(pairs["from"], "it must be a plain mail address, as agent@example.com.")}};
  }
  return std::nullopt;
}

void WipeBytes(char* bytes, size_t size) {
  volatile char* target = bytes;
  for (size_t i = 0; i < size; ++i) target[i] = 0;
}

std::string TooLarge() {
  return "holds more than " + std::to_string(kMaxPasswordFile) + " bytes: it must hold the password alone.";
}

// What is wrong with the open password file `fd`, ready to follow its name;
// nothing when it may be read.
std::optional<std::string> PasswordFileProblem(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return "is not a regular file.";
  if (st.st_size > kMaxPasswordFile) return TooLarge();
  if (st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
    return "must belong to you and be readable by you only (chmod 600).";
  }
  return std::nullopt;
}

// At most `limit` bytes of `fd`, read into room taken once, so that no copy
// of them is left behind in memory given back.
std::string ReadUpTo(int fd, size_t limit) {
  std::string bytes;
  bytes.reserve(limit);
  char chunk[256];
  while (bytes.size() < limit) {
    const ssize_t got = read(fd, chunk, std::min(sizeof chunk, limit - bytes.size()));
    if (got <= 0) break;
    bytes.append(chunk, static_cast<size_t>(got));
  }
  WipeBytes(chunk, sizeof chunk);  // nothing of the file stays on the stack
  return bytes;
}

}  // namespace

std::string MailSettingsPath() {
  if (std::string path = Getenv("VARNHOLT_MAIL_CONFIG"); !path.empty()) return path;
  return rt::os::SettingsFile("mail.conf");
}

std::optional<Transport> MailTransport(std::string& problem) {
  const std::string path = MailSettingsPath();
  // A file that cannot be read would read as one without settings.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0 && errno == ENOENT) return Transport::kMailClient;
  if (fd < 0) {
    problem = "The mail settings file " + path + " cannot be read: " + std::strerror(errno) + ".";
    return std::nullopt;
  }
  struct stat st {};
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  close(fd);
  if (!regular) {
    problem = "The mail settings file " + path + " is not a plain file.";
    return std::nullopt;
  }
  const std::string transport = rt::os::ReadSettingsFile(path)["transport"];
  if (transport == "mailclient") return Transport::kMailClient;
  if (transport.empty() || transport == "smtp") return Transport::kSmtp;
  problem = "transport in " + path + " is \"" + transport + "\": it must be mailclient or smtp.";
  return std::nullopt;
}

std::optional<MailSettings> LoadMailSettings(std::string& problem) {
  const std::string path = MailSettingsPath();
  auto pairs = rt::os::ReadSettingsFile(path);
  if (auto why = SettingsProblem(pairs)) {
    problem = "The setting `" + why->first + "` in " + path + " " + why->second;
    return std::nullopt;
  }
  MailSettings s;
  s.server = pairs["server"];
  s.from = pairs["from"];
  s.user = pairs["user"];
  s.port = ReadPort(pairs["port"]).value_or(0);
  s.tls = ReadTlsMode(pairs["tls"]).value_or(TlsMode::StartTls);
  s.passwordFile = pairs["password_file"];
  if (s.passwordFile.empty()) s.passwordFile = Folder(path) + "/mail.password";
  s.caFile = pairs["ca_file"];
  if (!s.caFile.empty() && s.caFile.front() != '/') s.caFile = Folder(path) + "/" + s.caFile;
  return s;
}

std::optional<std::string> LoadMailPassword(const MailSettings& settings, std::string& problem) {
  if (settings.user.empty()) return std::string();
  if (const char* fromEnvironment = std::getenv("VARNHOLT_MAIL_PASSWORD")) return std::string(fromEnvironment);
  const std::string& path = settings.passwordFile;
  // Not blocking: a FIFO in its place opens at once, and is then refused.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    problem = "The mail password file " + path + " cannot be read: " + std::strerror(errno) + ".";
    return std::nullopt;
  }
  std::string password;
  if (auto why = PasswordFileProblem(fd)) {
    problem = "The mail password file " + path + " " + *why;
  } else {
    password = ReadUpTo(fd, kMaxPasswordFile + 1);
    if (password.size() > kMaxPasswordFile) problem = "The mail password file " + path + " " + TooLarge();
  }
  close(fd);
  if (!problem.empty()) {
    Wipe(password);
    return std::nullopt;
  }
  const auto end = password.find_first_of("\r\n");
  if (end != std::string::npos) {
    WipeBytes(password.data() + end, password.size() - end);
    password.resize(end);
  }
  return password;
}

void Wipe(std::string& secret) {
  WipeBytes(secret.data(), secret.size());
  secret.clear();
}

}  // namespace qmx
