#pragma once
// Code blocks: closures that take and return values. Arguments arrive as a
// mutable list, so a block can write to a by-reference parameter.

#include <functional>
#include <memory>
#include <utility>

#include "runtime/core/value.h"

namespace rt {

class CodeBlock {
 public:
  using Fn = std::function<Value(ValueList& args)>;
  explicit CodeBlock(Fn fn) : fn_(std::move(fn)) {}
  Value call(ValueList& args) const { return fn_(args); }

 private:
  Fn fn_;
};

inline BlockPtr NewBlock(CodeBlock::Fn fn) { return std::make_shared<CodeBlock>(std::move(fn)); }

// Evaluates a block with the arguments. A value that is no block evaluates to itself,
// so optional blocks can hold plain defaults.
Value EvalList(const Value& block, ValueList& args);

template <class... Args>
Value Eval(const Value& block, Args&&... args) {
  ValueList list{Value(std::forward<Args>(args))...};
  return EvalList(block, list);
}

}  // namespace rt
