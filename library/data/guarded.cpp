/*
 * Runs a callable under an error block that breaks with the error object, so a runtime error lands
 * in the recovery part and the caller sees false.
 */
#include "library/data/guarded.h"

#include "runtime/core/codeblock.h"

namespace data {

bool RunGuarded(const std::function<void()>& body, rt::ErrorPtr* failure) {
  bool finished = false;
  rt::Sequence(
      [&] {
        rt::ErrorBlock(rt::Value(rt::NewBlock([](rt::ValueList& args) -> rt::Value {
          rt::Break(args.empty() ? rt::Value() : args[0]);
        })));
        body();
        finished = true;
      },
      [failure](const rt::Value& broke) {
        if (failure) *failure = broke.as<rt::Error>();
      });
  return finished;
}

}  // namespace data
