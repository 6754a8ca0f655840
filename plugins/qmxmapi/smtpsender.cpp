#include "plugins/qmxmapi/smtpsender.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <optional>

#include "plugins/qmxmapi/mapicodes.h"

namespace qmx {

namespace {

struct Upload {
  const std::string* data;
  size_t offset = 0;
};

size_t ReadUpload(char* buffer, size_t size, size_t count, void* user) {
  auto* upload = static_cast<Upload*>(user);
  const size_t n = std::min(size * count, upload->data->size() - upload->offset);
  std::memcpy(buffer, upload->data->data() + upload->offset, n);
  upload->offset += n;
  return n;
}

// What the conversation shows of itself until the closing QUIT: the verb of
// the last SMTP command sent and the server's last reply line, nothing else
// (the login lines carry the password).
struct Conversation {
  std::string lastCommand;
  std::string lastReply;
  bool quitting = false;
};

int WatchConversation(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  auto* conversation = static_cast<Conversation*>(user);
  if (conversation->quitting) return 0;
  if (type == CURLINFO_HEADER_OUT && size >= 4) {
    conversation->quitting = std::memcmp(data, "QUIT", 4) == 0;
    if (!conversation->quitting) conversation->lastCommand.assign(data, 4);
  } else if (type == CURLINFO_HEADER_IN) {
    std::string& reply = conversation->lastReply;
    reply.assign(data, size);
    while (!reply.empty() && std::iscntrl(static_cast<unsigned char>(reply.back()))) reply.pop_back();
  }
  return 0;
}

// Opens the sockets of a login without TLS: only to this machine, whatever
// the server's name resolved to.
struct ClearLoginGuard {
  bool refused = false;
};

curl_socket_t OpenSocketToThisMachineOnly(void* user, curlsocktype, curl_sockaddr* address) {
  if (!IsThisMachine(&address->addr)) {
    static_cast<ClearLoginGuard*>(user)->refused = true;
    return CURL_SOCKET_BAD;
  }
  return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// The server and its port, as a URL holds them.
std::string HostAndPort(const MailSettings& s) {
  const int port = s.port ? s.port : s.tls == TlsMode::Implicit ? 465 : s.tls == TlsMode::StartTls ? 587 : 25;
  const std::string host = s.server.find(':') != std::string::npos && s.server.front() != '['
                               ? "[" + s.server + "]"
                               : s.server;
  return host + ":" + std::to_string(port);
}

std::string Url(const MailSettings& s) {
  return std::string(s.tls == TlsMode::Implicit ? "smtps://" : "smtp://") + HostAndPort(s);
}

bool IsCertificateProblem(CURLcode result) {
  return result == CURLE_PEER_FAILED_VERIFICATION || result == CURLE_SSL_CACERT_BADFILE;
}

// curl's own account of `result`: its error text, else the code's.
std::string CurlText(CURLcode result, const char* curlProblem) {
  return *curlProblem ? curlProblem : curl_easy_strerror(result);
}

// Why the server refused the login: its reply, unless the reply holds the
// password, which is never shown; else curl's text.
std::string LoginRefusal(const MailSettings& s, const std::string& password, const Conversation& conversation,
                         CURLcode result, const char* curlProblem) {
  const bool replyShown = !conversation.lastReply.empty() &&
                          (password.empty() || conversation.lastReply.find(password) == std::string::npos);
  return kLoginRefused + s.user + ": " + (replyShown ? conversation.lastReply : CurlText(result, curlProblem));
}

Submission Classify(CURLcode result, const MailSettings& s, const std::string& password,
                    const Conversation& conversation, long response, bool clearLoginRefused,
                    const char* curlProblem) {
  if (result == CURLE_OK) return {kSuccess, {}};
  if (result == CURLE_LOGIN_DENIED) {
    return {kLoginFailure, LoginRefusal(s, password, conversation, result, curlProblem)};
  }
  if (clearLoginRefused && result == CURLE_COULDNT_CONNECT) return {kLoginFailure, kClearLoginRefused};
  if (result == CURLE_USE_SSL_FAILED && s.tls == TlsMode::StartTls) return {kFailure, NoStartTls(s)};
  if (IsCertificateProblem(result)) {
    return {kFailure, kCertificateNotVerified + CurlText(result, curlProblem)};
  }
  if (conversation.lastCommand == "RCPT" && response >= 400) return {kUnknownRecipient, {}};
  return {kFailure, {}};
}

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using CurlList = std::unique_ptr<curl_slist, ListDeleter>;

// A curl list of `items`; nothing when memory runs out.
std::optional<CurlList> MakeList(const std::vector<std::string>& items) {
  CurlList list;
  for (const std::string& item : items) {
    curl_slist* grown = curl_slist_append(list.get(), item.c_str());
    if (!grown) return std::nullopt;
    list.release();
    list.reset(grown);
  }
  return list;
}

}  // namespace

std::string NoStartTls(const MailSettings& settings) {
  return "The mail server " + HostAndPort(settings) + " offers no STARTTLS, which tls = starttls in " +
         MailSettingsPath() + " requires: nothing was sent.";
}

bool IsThisMachine(const sockaddr* address) {
  if (address->sa_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
    return (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
  }
  if (address->sa_family == AF_INET6) {
    const in6_addr& v6 = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
    return IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
  }
  return false;
}

Submission SubmitMail(const MailSettings& settings, const std::string& password,
                      const std::vector<std::string>& recipients, const std::string& mime,
                      const std::vector<std::string>& addressPins) {
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return {kFailure, {}};
  std::vector<std::string> bracketed;
  for (const std::string& r : recipients) bracketed.push_back("<" + r + ">");
  auto rcpt = MakeList(bracketed);
  auto pins = MakeList(addressPins);
  if (!rcpt || !pins) return {kFailure, {}};
  Upload upload{&mime};
  Conversation conversation;
  char curlProblem[CURL_ERROR_SIZE] = "";
  ClearLoginGuard guard;
  CURL* c = curl.get();
  const std::string url = Url(settings);
  const std::string from = "<" + settings.from + ">";
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_RESOLVE, pins->get());
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt->get());
  curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(c, CURLOPT_READFUNCTION, ReadUpload);
  curl_easy_setopt(c, CURLOPT_READDATA, &upload);
  curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(mime.size()));
  curl_easy_setopt(c, CURLOPT_USE_SSL, settings.tls == TlsMode::None ? CURLUSESSL_NONE : CURLUSESSL_ALL);
  if (!settings.caFile.empty()) {
    // Only the certificates of the file are trusted, none of the system's.
    curl_easy_setopt(c, CURLOPT_CAINFO, settings.caFile.c_str());
    curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
  }
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, curlProblem);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, 600L);
  curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);  // only to feed WatchConversation; nothing is printed
  curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, WatchConversation);
  curl_easy_setopt(c, CURLOPT_DEBUGDATA, &conversation);
  if (!settings.user.empty()) {
    curl_easy_setopt(c, CURLOPT_USERNAME, settings.user.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.c_str());
    if (settings.tls == TlsMode::None) {
      // The address connected to decides, never the name; a proxy would
      // carry the password on beyond this machine.
      curl_easy_setopt(c, CURLOPT_PROXY, "");
      curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, OpenSocketToThisMachineOnly);
      curl_easy_setopt(c, CURLOPT_OPENSOCKETDATA, &guard);
    }
  }
  const CURLcode result = curl_easy_perform(c);
  long response = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response);
  return Classify(result, settings, password, conversation, response, guard.refused, curlProblem);
}

}  // namespace qmx
