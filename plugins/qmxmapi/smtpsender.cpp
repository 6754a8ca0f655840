#include "plugins/qmxmapi/smtpsender.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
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

// More of the server's replies than a conversation ever needs: curl reads
// up to 300 KB of them, however they come (a line without end included).
constexpr long kMostReplyBytes = 64 * 1024;
// The most of a server's reply a message shows.
constexpr size_t kShownReplyLength = 200;

// What the conversation shows of itself until the closing QUIT: the name of
// the last command sent and the server's last reply line. What the login
// sends carries the password: it is kept apart, only so that no reply
// holding it is shown, and wiped.
struct Conversation {
  std::string lastCommand;  // "EHLO", "MAIL FROM" ...; empty before the first
  std::string lastReply;
  bool heard = false;      // the server said something
  bool loggingIn = false;  // from AUTH to the login's last reply
  bool quitting = false;
  std::vector<std::string> loginWords;  // every word the login sent after AUTH and its mechanism

  Conversation() { loginWords.reserve(8); }  // room taken once: no copy of a word left in memory given back
  Conversation(const Conversation&) = delete;
  Conversation& operator=(const Conversation&) = delete;
  ~Conversation() {
    for (std::string& word : loginWords) Wipe(word);
  }
};

// The command `line` begins with: its first word, MAIL and RCPT with the
// word after them.
std::string CommandName(std::string_view line) {
  const std::string verb(line.substr(0, line.find(' ')));
  if (verb == "MAIL") return "MAIL FROM";
  if (verb == "RCPT") return "RCPT TO";
  return verb;
}

void NoteSent(Conversation& c, std::string_view line) {
  line = line.substr(0, line.find_first_of("\r\n"));
  if (!c.loggingIn) {
    const std::string command = CommandName(line);
    c.quitting = command == "QUIT";
    if (c.quitting) return;
    c.lastCommand = command;
    c.loggingIn = command == "AUTH";
    if (!c.loggingIn) return;
  }
  // "AUTH <mechanism> [initial response]", then the login's own lines.
  int skipped = line.starts_with("AUTH ") ? 2 : 0;
  for (size_t from = 0; from < line.size();) {
    const size_t end = std::min(line.find(' ', from), line.size());
    if (skipped > 0) --skipped;
    else if (end > from) c.loginWords.emplace_back(line.substr(from, end - from));
    from = end + 1;
  }
}

void NoteHeard(Conversation& c, std::string_view line) {
  c.heard = true;
  while (!line.empty() && std::iscntrl(static_cast<unsigned char>(line.back()))) line.remove_suffix(1);
  c.lastReply.assign(line);
  if (c.loggingIn && !line.starts_with("334")) c.loggingIn = false;
}

int WatchConversation(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  auto* conversation = static_cast<Conversation*>(user);
  if (conversation->quitting) return 0;
  if (type == CURLINFO_HEADER_OUT) NoteSent(*conversation, std::string_view(data, size));
  if (type == CURLINFO_HEADER_IN) NoteHeard(*conversation, std::string_view(data, size));
  return 0;
}

// One submission as its callbacks see it.
struct Session {
  Conversation conversation;
  bool clearLoginRefused = false;  // a login without TLS was kept from an address not of this machine
  bool reached = false;            // a connection reached the server
  bool serverClosed = false;       // the server closed a connection before the closing QUIT
};

// Opens the sockets of a login without TLS: only to this machine, whatever
// the server's name resolved to.
curl_socket_t OpenSocketToThisMachineOnly(void* user, curlsocktype, curl_sockaddr* address) {
  if (!IsThisMachine(&address->addr)) {
    static_cast<Session*>(user)->clearLoginRefused = true;
    return CURL_SOCKET_BAD;
  }
  return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// Closes a socket of the submission, noting first whether it reached the
// server and whether the server had closed it: a socket it closed reads
// its end (or its reset) at once.
int CloseNoting(void* user, curl_socket_t fd) {
  auto* session = static_cast<Session*>(user);
  sockaddr_storage peer{};
  socklen_t size = sizeof peer;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) == 0 || session->conversation.heard) {
    session->reached = true;
    char byte;
    const ssize_t got = recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (!session->conversation.quitting && (got == 0 || (got < 0 && errno == ECONNRESET))) {
      session->serverClosed = true;
    }
  }
  return close(fd);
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

// How curl's transfer ended.
struct Ending {
  CURLcode result = CURLE_OK;
  long response = 0;      // the server's last reply code
  long osError = 0;       // errno of a connection that failed
  long replyBytes = 0;    // of every reply read, as curl counts them
  std::string curlText;   // curl's account of the result
};

// The server's last reply as a message may show it: printable ASCII, cut to
// kShownReplyLength; empty when it holds the password as it is or any word
// the login sent (base64 of the password, of the PLAIN blob, whatever the
// mechanism sent).
std::string ShownReply(const Conversation& c, const std::string& password) {
  const auto holds = [&](const std::string& form) {
    return !form.empty() && c.lastReply.find(form) != std::string::npos;
  };
  if (holds(password) || std::any_of(c.loginWords.begin(), c.loginWords.end(), holds)) return {};
  std::string shown = c.lastReply.substr(0, kShownReplyLength);
  for (char& ch : shown) {
    if (ch < 0x20 || ch > 0x7E) ch = '?';
  }
  return c.lastReply.size() > kShownReplyLength ? shown + "..." : shown;
}

// Why the server refused the login: its reply when it may be shown, else curl's text.
std::string LoginRefusal(const MailSettings& s, const std::string& password, const Conversation& c,
                         const Ending& ending) {
  const std::string reply = ShownReply(c, password);
  return kLoginRefused + s.user + ": " + (reply.empty() ? ending.curlText : reply);
}

bool IsRefusal(const std::string& reply) {
  return reply.size() >= 3 && (reply[0] == '4' || reply[0] == '5') &&
         std::isdigit(static_cast<unsigned char>(reply[1])) && std::isdigit(static_cast<unsigned char>(reply[2]));
}

// What the server was last asked: a command, or the connection before any.
std::string LastStep(const Conversation& c) { return c.lastCommand.empty() ? "the connection" : c.lastCommand; }

// The reason a connection failed, in words: the system's, else curl's.
std::string ConnectionProblem(const Ending& ending) {
  if (ending.result == CURLE_OPERATION_TIMEDOUT) return "no answer came in time";
  std::string reason = ending.osError ? std::strerror(static_cast<int>(ending.osError)) : ending.curlText;
  if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
  return reason;
}

// What failed, to follow the server's name in a message.
std::string WhatFailed(const Session& session, const std::string& password, const Ending& ending) {
  const Conversation& c = session.conversation;
  const bool asked = !c.lastCommand.empty();
  if (ending.result == CURLE_COULDNT_RESOLVE_HOST) return "could not be found: no address is known for that name.";
  if (!session.reached) return "could not be reached: " + ConnectionProblem(ending) + ".";
  if (ending.replyBytes > kMostReplyBytes) {
    return (asked ? "answered " + LastStep(c) : std::string("greeted")) + " with a reply too long to read.";
  }
  if (IsRefusal(c.lastReply)) {
    const std::string reply = ShownReply(c, password);
    return "refused " + LastStep(c) + (reply.empty() ? "." : ": " + reply);
  }
  if (ending.result == CURLE_OPERATION_TIMEDOUT) {
    return asked ? "stopped answering after " + LastStep(c) + ": no answer came in time."
                   : "took the connection but sent no greeting in time.";
  }
  if (session.serverClosed) {
    return asked ? "stopped answering after " + LastStep(c) + ": it closed the connection."
                   : "closed the connection without a greeting.";
  }
  return "failed after " + LastStep(c) + ": " + ending.curlText + ".";
}

Submission Classify(const Ending& ending, const MailSettings& s, const std::string& password,
                    const Session& session) {
  const Conversation& c = session.conversation;
  if (ending.result == CURLE_OK) return {kSuccess, {}};
  if (ending.result == CURLE_LOGIN_DENIED) return {kLoginFailure, LoginRefusal(s, password, c, ending)};
  if (session.clearLoginRefused && ending.result == CURLE_COULDNT_CONNECT) return {kLoginFailure, kClearLoginRefused};
  if (ending.result == CURLE_USE_SSL_FAILED && s.tls == TlsMode::StartTls) return {kFailure, NoStartTls(s)};
  if (IsCertificateProblem(ending.result)) return {kFailure, kCertificateNotVerified + ending.curlText};
  if (c.lastCommand == "RCPT TO" && ending.response >= 400) return {kUnknownRecipient, {}};
  return {kFailure, "The mail server " + HostAndPort(s) + " " + WhatFailed(session, password, ending)};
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
                      const ServerReach& reach) {
  Session session;  // outlives the handle, whose cleanup still calls back
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return {kFailure, {}};
  std::vector<std::string> bracketed;
  for (const std::string& r : recipients) bracketed.push_back("<" + r + ">");
  auto rcpt = MakeList(bracketed);
  auto pins = MakeList(reach.addressPins);
  if (!rcpt || !pins) return {kFailure, {}};
  Upload upload{&mime};
  char curlProblem[CURL_ERROR_SIZE] = "";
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
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, reach.connectSeconds);
  curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, reach.answerSeconds);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, 600L);
  curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);  // only to feed WatchConversation; nothing is printed
  curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, WatchConversation);
  curl_easy_setopt(c, CURLOPT_DEBUGDATA, &session.conversation);
  curl_easy_setopt(c, CURLOPT_CLOSESOCKETFUNCTION, CloseNoting);
  curl_easy_setopt(c, CURLOPT_CLOSESOCKETDATA, &session);
  if (!settings.user.empty()) {
    curl_easy_setopt(c, CURLOPT_USERNAME, settings.user.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.c_str());
    if (settings.tls == TlsMode::None) {
      // The address connected to decides, never the name; a proxy would
      // carry the password on beyond this machine.
      curl_easy_setopt(c, CURLOPT_PROXY, "");
      curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, OpenSocketToThisMachineOnly);
      curl_easy_setopt(c, CURLOPT_OPENSOCKETDATA, &session);
    }
  }
  Ending ending;
  ending.result = curl_easy_perform(c);
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &ending.response);
  curl_easy_getinfo(c, CURLINFO_OS_ERRNO, &ending.osError);
  curl_easy_getinfo(c, CURLINFO_HEADER_SIZE, &ending.replyBytes);
  ending.curlText = *curlProblem ? curlProblem : curl_easy_strerror(ending.result);
  curl.reset();  // every socket closed: the session knows how each ended
  return Classify(ending, settings, password, session);
}

}  // namespace qmx
