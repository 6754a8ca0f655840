/*
 * Keeps one process-wide set of registered secrets behind a mutex and withholds the whole of a
 * text that contains one.
 */
#include "library/util/logsecrets.h"

#include <mutex>
#include <set>

namespace util {
namespace {

std::mutex gMutex;
std::set<std::string, std::less<>>& Secrets() {
  static std::set<std::string, std::less<>> secrets;
  return secrets;
}

}  // namespace

void KeepOutOfLogs(std::string_view secret) {
  // An empty text is found in every string, so registering one would redact every value.
  if (secret.empty()) return;
  std::lock_guard lock(gMutex);
  Secrets().emplace(secret);
}

std::string Redacted(std::string text) {
  std::lock_guard lock(gMutex);
  for (const std::string& secret : Secrets()) {
    if (text.find(secret) != std::string::npos) return "<redacted>";
  }
  return text;
}

}  // namespace util
