/*
 * Connects the utilities' question hooks to the popup boxes. Each lambda converts plain strings
 * and a BoxLook into the Values a box takes, calls it and converts the answer back. The countdown
 * hooks work differently: opening, writing and closing are separate calls that share one board per
 * thread.
 */
#include "library/popups/popupprompts.h"

#include <string>
#include <vector>

#include "library/data/countdownlocks.h"
#include "library/popups/messageboard.h"
#include "library/popups/messagebox.h"
#include "library/popups/notify.h"
#include "library/popups/textprompts.h"
#include "library/popups/yesnobox.h"
#include "library/util/prompts.h"
#include "runtime/core/array.h"
#include "runtime/core/text.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/controls/guistatic.h"

namespace {

constexpr int kNameLength = 60;

// Makes a new array each time, so Notify's writing back of text forms does not reach the caller's
// strings.
rt::Value Texts(const std::vector<std::string>& texts) {
  std::vector<rt::Value> values(texts.begin(), texts.end());
  return rt::Value(rt::NewArray(std::move(values)));
}

// A focus of 0 or less becomes NIL, which leaves the choice to the box's own default.
rt::Value FocusOf(const util::BoxLook& look) { return look.focus > 0 ? rt::Value(look.focus) : rt::Value(); }

// kpMsg's text: one line, or a first line with the second under it, as the
// message-giving functions pass them; more lines as an array.
struct MessageText {
  rt::Value xTxt, cTxt2;
};
MessageText MessageTextOf(const std::vector<std::string>& lines) {
  // One line gives xTxt alone and two give xTxt and cTxt2; none, or three and more, go as an
  // array.
  if (lines.empty() || lines.size() > 2) return {Texts(lines), {}};
  return {rt::Value(lines[0]), lines.size() == 2 ? rt::Value(lines[1]) : rt::Value()};
}

constexpr int kModeless = 1;
constexpr int kApplicationModal = 2;

// Being per thread, countdowns in different threads do not write to each other's boards.
thread_local kpcDlgPtr tBoard;  // the countdown board of this thread's lock, while up

// The lock countdown's board: a billboard on the screen, sized and moved in
// rows and columns whatever the coordinate mode.
void UseBillboardCountdown() {
  // Starts from the services in force, so those not replaced below are kept.
  data::CountdownServices services = data::CurrentCountdownServices();
  services.openBoard = [](const data::BoardSpec& spec) {
    // Six rows give four writable lines. The final true switches pixel mode off, so 6 and 30 stay
    // rows and columns.
    tBoard = kpBillboard(rt::Value(spec.title), rt::Value(spec.rowAdj), rt::Value(spec.colAdj), rt::AppDesktop(),
                         spec.owner, rt::Value(6), rt::Value(30), spec.colors, rt::Value("C"), rt::Value(spec.font),
                         rt::Value(true));
    // kpBillboard returns a modeless window, so it is made modal here.
    tBoard->setModalState(kApplicationModal);
  };
  services.setLine = [](int line, const std::string& text) {
    // Without a board `lines` is NIL and the text is dropped; an element that is not a static is
    // passed over too.
    const rt::Value lines = tBoard ? tBoard->cargo : rt::Value();
    if (auto label = lines.isArray() ? lines.array()->get(line).as<rt::GuiStatic>() : nullptr)
      label->setCaption(rt::Value(text));
  };
  services.closeBoard = [] {
    if (!tBoard) return;
    // The modal state is released while the window still exists; the reset afterwards makes a
    // second close do nothing.
    tBoard->setModalState(kModeless);
    tBoard->destroy();
    tBoard.reset();
  };
  data::SetCountdownServices(std::move(services));
}

}  // namespace

void UsePopupPrompts() {
  util::Prompts prompts;
  prompts.notify = [](const std::vector<std::string>& lines, const std::vector<std::string>& options) {
    return Notify(Texts(lines), Texts(options));
  };
  prompts.getName = [](const std::string& prompt) {
    const std::string answer = kpGetStr(prompt, kNameLength);
    // The answer is tested for a cancel as it came, before trimming; a cancel is passed on as an
    // empty string.
    return popups::PromptCancelled(answer) ? std::string() : rt::AllTrim(answer);
  };
  prompts.yesNo = [](const std::string& question) { return kpYesNo(question); };
  prompts.notifyWithLook = [](const std::vector<std::string>& lines, const std::vector<std::string>& options,
                              const util::BoxLook& look) {
    return Notify(Texts(lines), Texts(options), FocusOf(look), look.owner);
  };
  prompts.messageWithLook = [](const std::vector<std::string>& lines, double seconds, const util::BoxLook& look) {
    const MessageText text = MessageTextOf(lines);
    // Empty braces leave a setting at kpMsg's default, and seconds of 0 or less mean no time-out.
    kpMsg(text.xTxt, text.cTxt2, look.icon, look.colours, {}, {}, look.rowAdj, look.colAdj, look.widthAdj,
          look.owner, seconds > 0 ? rt::Value(seconds) : rt::Value());
  };
  prompts.yesNoWithLook = [](const std::vector<std::string>& lines, const util::BoxLook& look) {
    const rt::Value question = lines.size() == 1 ? rt::Value(lines[0]) : Texts(lines);
    // Only whether an icon was given is passed on, not which one.
    return kpYesNo(question, FocusOf(look), rt::Value(!look.icon.isNil()), look.colours, {}, {}, look.rowAdj,
                   look.colAdj, {}, look.widthAdj, look.owner);
  };
  util::SetPrompts(std::move(prompts));
  UseBillboardCountdown();
}
