#pragma once
// The loopback SMTP peer (smtp_peer.py) for tests that send mail: started
// with a login it requires, and the messages it accepted read back.
// REQUIRES: the test target defines VH_SMTP_PEER (the script's path).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/runtime/os/winapi/childprocess.h"

namespace testing_support {

inline constexpr char kSmtpUser[] = "agent";
inline constexpr char kSmtpPassword[] = "S3cret-Pw!d9";

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes,
                       std::filesystem::perms perms = std::filesystem::perms(0644)) {
  std::ofstream(path, std::ios::binary) << bytes;
  std::filesystem::permissions(path, perms);
}

// A loopback port nobody listens on.
inline int ClosedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return ntohs(address.sin_port);
}

// The bytes a hex field of a received message stands for.
inline std::string FromHex(const QJsonValue& hex) {
  return QByteArray::fromHex(hex.toString().toLatin1()).toStdString();
}

// The mail settings (mail.conf) for a server at `port` with `tls` (none:
// without TLS), logging in as kSmtpUser and sending from agent@agents.test.
inline std::string MailSettingsText(int port, const std::string& server = "127.0.0.1",
                                    const std::string& tls = "none") {
  return "# test settings\nserver = " + server + "\nport = " + std::to_string(port) + "\ntls = " + tls +
         "\nuser = " + kSmtpUser + "\nfrom = agent@agents.test\n";
}

// Makes a self-signed certificate <stem>.pem, with its key <stem>.key, for
// `names` ("DNS:name" or "IP:address", joined by ","). False when it could
// not be made.
inline bool MakeCertificate(const std::filesystem::path& stem, const std::string& names) {
  ChildProcess openssl({"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                        "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-subj", "/CN=Varnholt test",
                        "-addext", "subjectAltName=" + names, "-keyout", stem.string() + ".key", "-out",
                        stem.string() + ".pem"});
  return openssl.started() && openssl.wait() == 0;
}

// The peer's options for STARTTLS with the certificate made at `stem`.
inline std::vector<std::string> StartTlsOptions(const std::filesystem::path& stem) {
  return {"--cert", stem.string() + ".pem", "--key", stem.string() + ".key"};
}

class SmtpPeer {
 public:
  // Starts the peer, which keeps each accepted message as <out>/<k>.json;
  // `extra` adds options ("--refuse", address). port() is 0 when it did not start.
  explicit SmtpPeer(std::filesystem::path out, const std::vector<std::string>& extra = {}) : out_(std::move(out)) {
    std::vector<std::string> argv{"/usr/bin/python3", VH_SMTP_PEER, "--out", out_.string(),
                                  "--user", kSmtpUser, "--password", kSmtpPassword};
    argv.insert(argv.end(), extra.begin(), extra.end());
    process_ = std::make_unique<ChildProcess>(argv);
    const std::string line = process_->readLine();
    if (line.rfind("PORT ", 0) == 0) port_ = std::stoi(line.substr(5));
  }

  int port() const { return port_; }

  // The messages accepted so far, in order.
  std::vector<QJsonObject> received() const {
    std::vector<QJsonObject> messages;
    for (int k = 1;; ++k) {
      const auto file = out_ / (std::to_string(k) + ".json");
      if (!std::filesystem::exists(file)) return messages;
      messages.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(ReadBytes(file))).object());
    }
  }

 private:
  std::filesystem::path out_;
  std::unique_ptr<ChildProcess> process_;
  int port_ = 0;
};

}  // namespace testing_support
