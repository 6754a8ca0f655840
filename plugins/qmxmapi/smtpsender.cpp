#include "plugins/qmxmapi/smtpsender.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "plugins/qmxmapi/mapicodes.h"
#include "runtime/os/programrun.h"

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
// the last command sent and the server's last reply line. The lines the
// login sends after AUTH carry the password: none is kept.
struct Conversation {
  std::string lastCommand;  // "EHLO", "MAIL FROM" ...; empty before the first
  std::string lastRecipient;  // the address of the last RCPT TO
  std::string lastReply;
  bool heard = false;           // the server said something
  bool loggingIn = false;       // from AUTH to the login's last reply
  bool loginSent = false;       // AUTH was sent: no reply from then on is shown in the server's words
  bool awaitingAnswer = true;   // the greeting, the last command or the message has no last reply line yet
  bool quitting = false;
  size_t messageBytesOut = 0;   // of the message, dots doubled at line starts included
};

// The command `line` begins with: its first word, MAIL and RCPT with the
// word after them.
std::string CommandName(std::string_view line) {
  const std::string verb(line.substr(0, line.find(' ')));
  if (verb == "MAIL") return "MAIL FROM";
  if (verb == "RCPT") return "RCPT TO";
  return verb;
}

// The address of the command "RCPT TO:<address>" `line`.
std::string RecipientOf(std::string_view line) {
  const auto open = line.find('<');
  const auto close = line.find('>', open);
  return open == std::string_view::npos || close == std::string_view::npos
             ? std::string()
             : std::string(line.substr(open + 1, close - open - 1));
}

// QUIT leaves the conversation as it stood: whether the last command or
// the message was answered.
void NoteSent(Conversation& c, std::string_view line) {
  const std::string command =
      c.loggingIn ? std::string() : CommandName(line.substr(0, line.find_first_of("\r\n")));
  c.quitting = command == "QUIT";
  if (c.quitting) return;
  c.awaitingAnswer = true;
  if (c.loggingIn) return;
  c.lastCommand = command;
  if (command == "RCPT TO") c.lastRecipient = RecipientOf(line);
  c.loggingIn = command == "AUTH";
  c.loginSent = c.loginSent || c.loggingIn;
}

void NoteHeard(Conversation& c, std::string_view line) {
  c.heard = true;
  while (!line.empty() && std::iscntrl(static_cast<unsigned char>(line.back()))) line.remove_suffix(1);
  c.lastReply.assign(line);
  if (line.size() < 4 || line[3] != '-') c.awaitingAnswer = false;  // "250-" goes on, "250 " ends a reply
  if (c.loggingIn && !line.starts_with("334")) c.loggingIn = false;
}

// One submission as its callbacks see it.
struct Session {
  Conversation conversation;
  bool loopbackOnly = false;       // a login without TLS: sockets only to this machine
  bool clearLoginRefused = false;  // a login without TLS was kept from an address not of this machine
  bool reached = false;            // a connection reached the server
  bool serverClosed = false;       // the server closed a connection before the closing QUIT
  bool cutShort = false;           // the program's end ended the send
  size_t messageSize = 0;          // as it is handed to curl
  std::vector<curl_socket_t> sockets;  // open now
  const int programEnd = rt::os::HelperWaitEndDescriptor();

  Session() = default;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session() {
    if (programEnd >= 0) close(programEnd);
  }
};

// Ends every connection of the session at once: whatever curl waits for on
// it next (QUIT's answer included) ends with it.
void HangUp(const Session& session) {
  for (const curl_socket_t fd : session.sockets) shutdown(fd, SHUT_RDWR);
}

int WatchConversation(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  auto* session = static_cast<Session*>(user);
  Conversation& c = session->conversation;
  if (c.quitting) return 0;
  if (type == CURLINFO_HEADER_OUT) {
    const bool unanswered = c.awaitingAnswer;
    NoteSent(c, std::string_view(data, size));
    // After an answer that did not come in time, QUIT's would not come either.
    if (c.quitting && unanswered) HangUp(*session);
  }
  if (type == CURLINFO_HEADER_IN) NoteHeard(c, std::string_view(data, size));
  if (type == CURLINFO_DATA_OUT) {
    c.awaitingAnswer = true;  // the message: its end awaits an answer
    c.messageBytesOut += size;
  }
  return 0;
}

// Curl's progress callback, called at least once a second however the
// server stalls: ends the send when the program's end asks for it.
int EndWithTheProgram(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* session = static_cast<Session*>(user);
  pollfd end{session->programEnd, POLLIN, 0};
  if (!session->cutShort && poll(&end, 1, 0) <= 0) return 0;
  session->cutShort = true;
  return 1;
}

// Opens the sockets of the submission, noting each; those of a login without
// TLS only to this machine, whatever the server's name resolved to.
curl_socket_t OpenSocket(void* user, curlsocktype, curl_sockaddr* address) {
  auto* session = static_cast<Session*>(user);
  if (session->loopbackOnly && !IsThisMachine(&address->addr)) {
    session->clearLoginRefused = true;
    return CURL_SOCKET_BAD;
  }
  const curl_socket_t fd = socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  if (fd != CURL_SOCKET_BAD) session->sockets.push_back(fd);
  return fd;
}

// Closes a socket of the submission, noting first whether it reached the
// server and whether the server had closed it: a socket it closed reads
// its end (or its reset) at once.
int CloseNoting(void* user, curl_socket_t fd) {
  auto* session = static_cast<Session*>(user);
  std::erase(session->sockets, fd);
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

bool IsRefusal(const std::string& reply) {
  return reply.size() >= 3 && (reply[0] == '4' || reply[0] == '5') &&
         std::isdigit(static_cast<unsigned char>(reply[1])) && std::isdigit(static_cast<unsigned char>(reply[2]));
}

// What refusal codes mean, in our words; the others by their first digit.
struct CodeMeaning {
  std::string_view code;
  std::string_view meaning;
};
constexpr CodeMeaning kCodeMeanings[] = {
    {"421", "the service is not available now"},
    {"450", "the mailbox is not available now"},
    {"451", "the server could not go on now"},
    {"452", "the server has too little room now"},
    {"454", "the login cannot be made now"},
    {"530", "a login is required"},
    {"534", "the login mechanism is too weak"},
    {"535", "the user name or password was not accepted"},
    {"538", "the login needs an encrypted connection"},
    {"550", "the mailbox is not available"},
    {"552", "the message is larger than the server takes"},
    {"553", "the address is not allowed"},
    {"554", "the server would not go on"},
};

// The refusal `reply` by its code and what the code means; empty for a reply
// that is no refusal.
std::string InOurWords(const std::string& reply) {
  if (!IsRefusal(reply)) return {};
  const std::string_view code = std::string_view(reply).substr(0, 3);
  const auto known = std::find_if(std::begin(kCodeMeanings), std::end(kCodeMeanings),
                                  [&](const CodeMeaning& m) { return m.code == code; });
  const std::string_view meaning = known != std::end(kCodeMeanings) ? known->meaning
                                   : code[0] == '4'                 ? "a refusal for now"
                                                                    : "a refusal";
  return std::string(code) + " (" + std::string(meaning) + ")";
}

// The server's last reply as a message may show it. From AUTH on, by its
// code and our words only: a server may repeat what the login sent, in any
// form or part of one. Before, its own words: printable ASCII, cut to
// kShownReplyLength.
std::string ShownReply(const Conversation& c) {
  if (c.loginSent) return InOurWords(c.lastReply);
  std::string shown = c.lastReply.substr(0, kShownReplyLength);
  for (char& ch : shown) {
    if (ch < 0x20 || ch > 0x7E) ch = '?';
  }
  return c.lastReply.size() > kShownReplyLength ? shown + "..." : shown;
}

// Why the server refused the login: its reply when it is a refusal, else curl's text.
std::string LoginRefusal(const MailSettings& s, const Conversation& c, const Ending& ending) {
  const std::string reply = ShownReply(c);
  return kLoginRefused + s.user + ": " + (reply.empty() ? ending.curlText : reply);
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
std::string WhatFailed(const Session& session, const Ending& ending) {
  const Conversation& c = session.conversation;
  const bool asked = !c.lastCommand.empty();
  if (ending.result == CURLE_COULDNT_RESOLVE_HOST) return "could not be found: no address is known for that name.";
  if (!session.reached) return "could not be reached: " + ConnectionProblem(ending) + ".";
  if (ending.replyBytes > kMostReplyBytes) {
    return (asked ? "answered " + LastStep(c) : std::string("greeted")) + " with a reply too long to read.";
  }
  if (IsRefusal(c.lastReply)) {
    const std::string reply = ShownReply(c);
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

// Curl sends the message's end (the line ".") as soon as the whole message
// went out; from then on the server may have taken the mail, though no
// answer said so.
bool WholeMessageWent(const Session& session) {
  return session.conversation.messageBytesOut >= session.messageSize;
}

// Follows the reason of a send that ended once the whole message went out,
// unanswered: sending it again might send it twice.
constexpr char kPerhapsSent[] =
    " The mail may or may not have been sent: check that it arrived before sending it again.";

// A send cut short at the program's close: its end, or the user who stopped waiting for it.
Submission CutShort(const MailSettings& s, const Session& session) {
  const std::string cut = "The send to the mail server " + HostAndPort(s) + " was cut short";
  if (!WholeMessageWent(session)) return {kFailure, cut + ": the program was being closed."};
  return {kFailure, cut + " as the server was taking the message: the program was being closed." + kPerhapsSent, true};
}

// A send whose whole message went out and whose answer to it never came:
// the connection was closed (curl's own text for it may name a stale
// errno), or nothing came in time.
Submission Unanswered(const MailSettings& s, const Ending& ending) {
  const std::string why =
      ending.result == CURLE_OPERATION_TIMEDOUT ? "no answer came in time." : "the connection was closed.";
  return {kFailure,
          "The mail server " + HostAndPort(s) + " stopped answering once it had the whole message: " + why +
              kPerhapsSent,
          true};
}

Submission Classify(const Ending& ending, const MailSettings& s, const Session& session) {
  const Conversation& c = session.conversation;
  if (ending.result == CURLE_OK) return {kSuccess, {}};
  if (session.cutShort) return CutShort(s, session);
  if (c.lastCommand == "DATA" && c.awaitingAnswer && WholeMessageWent(session)) return Unanswered(s, ending);
  if (ending.result == CURLE_LOGIN_DENIED) return {kLoginFailure, LoginRefusal(s, c, ending)};
  if (session.clearLoginRefused && ending.result == CURLE_COULDNT_CONNECT) return {kLoginFailure, kClearLoginRefused};
  if (ending.result == CURLE_USE_SSL_FAILED && s.tls == TlsMode::StartTls) return {kFailure, NoStartTls(s)};
  if (IsCertificateProblem(ending.result)) return {kFailure, kCertificateNotVerified + ending.curlText};
  if (c.lastCommand == "RCPT TO" && ending.response >= 400) {
    return {kUnknownRecipient, "The mail server " + HostAndPort(s) + " refused the recipient " + c.lastRecipient +
                                   ": " + ShownReply(c) + ". Nothing was sent."};
  }
  return {kFailure, "The mail server " + HostAndPort(s) + " " + WhatFailed(session, ending)};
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
  session.messageSize = mime.size();
  const Submission outOfMemory{kFailure, "Memory ran out as the mail was made ready for the server: nothing was sent."};
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return outOfMemory;
  std::vector<std::string> bracketed;
  for (const std::string& r : recipients) bracketed.push_back("<" + r + ">");
  auto rcpt = MakeList(bracketed);
  auto pins = MakeList(reach.addressPins);
  if (!rcpt || !pins) return outOfMemory;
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
  // The connection ends with the transfer, so its QUIT goes out under these
  // callbacks; a connection kept would say QUIT at the cleanup, unwatched.
  curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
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
  curl_easy_setopt(c, CURLOPT_DEBUGDATA, &session);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, EndWithTheProgram);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &session);
  curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, OpenSocket);
  curl_easy_setopt(c, CURLOPT_OPENSOCKETDATA, &session);
  curl_easy_setopt(c, CURLOPT_CLOSESOCKETFUNCTION, CloseNoting);
  curl_easy_setopt(c, CURLOPT_CLOSESOCKETDATA, &session);
  if (!settings.user.empty()) {
    curl_easy_setopt(c, CURLOPT_USERNAME, settings.user.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.c_str());
    if (settings.tls == TlsMode::None) {
      // The address connected to decides, never the name; a proxy would
      // carry the password on beyond this machine.
      curl_easy_setopt(c, CURLOPT_PROXY, "");
      session.loopbackOnly = true;
    }
  }
  Ending ending;
  ending.result = curl_easy_perform(c);
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &ending.response);
  curl_easy_getinfo(c, CURLINFO_OS_ERRNO, &ending.osError);
  curl_easy_getinfo(c, CURLINFO_HEADER_SIZE, &ending.replyBytes);
  ending.curlText = *curlProblem ? curlProblem : curl_easy_strerror(ending.result);
  curl.reset();  // every socket closed: the session knows how each ended
  return Classify(ending, settings, session);
}

}  // namespace qmx
