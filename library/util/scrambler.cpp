/*
 * Shifts each source byte by the matching byte of a repeating key, upwards in kpEnc and downwards
 * in kpDec. Both run through scramble, which takes the given key or, for NIL, loads the default
 * one at every call.
 */
#include <string>

#include "library/util/argument.h"
#include "library/util/scrambler.h"
#include "library/util/scramblerkey.h"
#include "runtime/core/callstack.h"
#include "runtime/core/error.h"

namespace {

// The key setting; a refused key file is raised until the error block stops
// asking for a retry.
std::string defaultKey() {
  // Each retry loads the key file afresh, so a file corrected in the meantime is accepted; any
  // other answer throws.
  for (int tries = 0;; ++tries) {
    util::ScramblerKey loaded = util::LoadScramblerKey();
    if (loaded.error.empty()) return loaded.key;
    rt::ErrorPtr error = rt::MakeError(rt::gen::kOpen, loaded.error, "kpEnc");
    error->fileName = util::ScramblerKeyPath().string();
    error->canRetry = true;
    error->tries = tries;
    if (rt::ReadAnswer(*error, rt::RaiseError(error)) != rt::ErrorAction::Retry)
      throw rt::UnhandledError{error};
  }
}

// direction +1 scrambles, -1 reverses; codes wrap modulo 256.
std::string scramble(std::string_view source, const rt::Value& keyArg, int direction,
                     std::string_view operation) {
  std::string key = keyArg.isNil() ? defaultKey() : util::TextArg(keyArg, "", operation);
  std::string result(source);
  // Also keeps the modulo below from dividing by zero.
  if (key.empty()) return result;
  for (size_t i = 0; i < result.size(); ++i) {
    auto code = static_cast<unsigned char>(result[i]);
    auto shift = static_cast<unsigned char>(key[i % key.size()]);
    // Unsigned codes make the wrap exact both ways: 250 raised by 10 gives 4, and 4 lowered by 10
    // gives 250.
    result[i] = static_cast<char>(static_cast<unsigned char>(code + direction * shift));
  }
  return result;
}

}  // namespace

std::string kpEnc(std::string_view cSrc, const rt::Value& cKey) {
  RT_PROC("kpEnc");
  return scramble(cSrc, cKey, +1, "kpEnc");
}

std::string kpDec(std::string_view cSrc, const rt::Value& cKey) {
  RT_PROC("kpDec");
  return scramble(cSrc, cKey, -1, "kpDec");
}
