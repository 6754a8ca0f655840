#include "library/popups/popupprompts.h"

#include <string>
#include <vector>

#include "library/popups/notify.h"
#include "library/popups/textprompts.h"
#include "library/popups/yesnobox.h"
#include "library/util/prompts.h"
#include "runtime/core/array.h"
#include "runtime/core/text.h"

namespace {

constexpr int kNameLength = 60;

rt::Value Texts(const std::vector<std::string>& texts) {
  std::vector<rt::Value> values(texts.begin(), texts.end());
  return rt::Value(rt::NewArray(std::move(values)));
}

}  // namespace

void UsePopupPrompts() {
  util::Prompts prompts;
  prompts.notify = [](const std::vector<std::string>& lines, const std::vector<std::string>& options) {
    return Notify(Texts(lines), Texts(options));
  };
  prompts.getName = [](const std::string& prompt) {
    const std::string answer = kpGetStr(prompt, kNameLength);
    return popups::PromptCancelled(answer) ? std::string() : rt::AllTrim(answer);
  };
  prompts.yesNo = [](const std::string& question) { return kpYesNo(question); };
  util::SetPrompts(std::move(prompts));
}
