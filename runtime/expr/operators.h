#pragma once
// The operators of expressions on values: arithmetic, comparison and "$".
// A type mismatch goes to the thread's error block.

#include "runtime/core/value.h"
#include "runtime/expr/node.h"

namespace rt::expr {

Value Apply(BinaryOp op, const Value& left, const Value& right);
// Unary minus.
Value Negative(const Value& operand);

}  // namespace rt::expr
