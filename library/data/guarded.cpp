#include "library/data/guarded.h"

#include "runtime/core/codeblock.h"
#include "runtime/core/error.h"

namespace data {

bool RunGuarded(const std::function<void()>& body) {
  bool finished = false;
  rt::Sequence(
      [&] {
        rt::ErrorBlock(rt::Value(rt::NewBlock([](rt::ValueList& args) -> rt::Value {
          rt::Break(args.empty() ? rt::Value() : args[0]);
        })));
        body();
        finished = true;
      },
      [](const rt::Value&) {});
  return finished;
}

}  // namespace data
