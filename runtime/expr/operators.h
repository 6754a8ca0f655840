#pragma once
// The binary operators of expressions on values: the runtime's arithmetic and
// comparisons, and "$" (the left text occurs in the right one). A type
// mismatch goes to the thread's error block.

#include "runtime/core/value.h"
#include "runtime/expr/node.h"

namespace rt::expr {

Value Apply(BinaryOp op, const Value& left, const Value& right);
// Unary minus.
Value Negative(const Value& operand);

}  // namespace rt::expr
