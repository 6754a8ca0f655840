#include "plugins/qmxmapi/smtpsender.h"

#include <curl/curl.h>

#include <cstring>
#include <memory>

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

// Remembers the verb of the last SMTP command sent before the closing QUIT,
// and nothing else of the conversation (the login lines carry the password).
int WatchCommands(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  if (type != CURLINFO_HEADER_OUT || size < 4 || std::memcmp(data, "QUIT", 4) == 0) return 0;
  static_cast<std::string*>(user)->assign(data, 4);
  return 0;
}

bool IsLoopback(const std::string& server) {
  return server == "localhost" || server.rfind("127.", 0) == 0 || server == "::1" || server == "[::1]";
}

std::string Url(const MailSettings& s) {
  const bool implicit = s.tls == TlsMode::Implicit;
  const int port = s.port ? s.port : implicit ? 465 : s.tls == TlsMode::StartTls ? 587 : 25;
  const std::string host = s.server.find(':') != std::string::npos && s.server.front() != '['
                               ? "[" + s.server + "]"
                               : s.server;
  return std::string(implicit ? "smtps://" : "smtp://") + host + ":" + std::to_string(port);
}

int32_t Classify(CURLcode result, const std::string& lastCommand, long response) {
  switch (result) {
    case CURLE_OK: return kSuccess;
    case CURLE_LOGIN_DENIED: return kLoginFailure;
    default: break;
  }
  if (lastCommand == "RCPT" && response >= 400) return kUnknownRecipient;
  return kFailure;
}

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

int32_t SubmitMail(const MailSettings& settings, const std::string& password,
                   const std::vector<std::string>& recipients, const std::string& mime) {
  if (!settings.user.empty() && settings.tls == TlsMode::None && !IsLoopback(settings.server)) {
    return kLoginFailure;
  }
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return kFailure;
  std::unique_ptr<curl_slist, ListDeleter> rcpt;
  for (const std::string& r : recipients) {
    curl_slist* grown = curl_slist_append(rcpt.get(), ("<" + r + ">").c_str());
    if (!grown) return kFailure;
    rcpt.release();
    rcpt.reset(grown);
  }
  Upload upload{&mime};
  std::string lastCommand;
  CURL* c = curl.get();
  const std::string url = Url(settings);
  const std::string from = "<" + settings.from + ">";
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
  curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(c, CURLOPT_READFUNCTION, ReadUpload);
  curl_easy_setopt(c, CURLOPT_READDATA, &upload);
  curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(mime.size()));
  curl_easy_setopt(c, CURLOPT_USE_SSL, settings.tls == TlsMode::None ? CURLUSESSL_NONE : CURLUSESSL_ALL);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, 600L);
  curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);  // only to feed WatchCommands; nothing is printed
  curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, WatchCommands);
  curl_easy_setopt(c, CURLOPT_DEBUGDATA, &lastCommand);
  if (!settings.user.empty()) {
    curl_easy_setopt(c, CURLOPT_USERNAME, settings.user.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.c_str());
  }
  const CURLcode result = curl_easy_perform(c);
  long response = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response);
  return Classify(result, lastCommand, response);
}

}  // namespace qmx
