/*
 * Carries out a binary operator on two operands that are already evaluated by handing them to the
 * runtime's function for it; only the text search is worked out here. .AND. and .OR. are not in
 * BinaryOp, as they are built as nodes of their own.
 */
#include "runtime/expr/operators.h"

#include "runtime/core/compare.h"
#include "runtime/core/ops.h"

namespace rt::expr {

Value Apply(BinaryOp op, const Value& left, const Value& right) {
  switch (op) {
    case BinaryOp::Add: return Plus(left, right);
    case BinaryOp::Subtract: return Minus(left, right);
    case BinaryOp::Multiply: return Times(left, right);
    case BinaryOp::Divide: return Divide(left, right);
    case BinaryOp::Modulo: return Modulo(left, right);
    case BinaryOp::Power: return Power(left, right);
    case BinaryOp::Equal: return Equal(left, right);
    case BinaryOp::ExactEqual: return ExactEqual(left, right);
    case BinaryOp::NotEqual: return NotEqual(left, right);
    case BinaryOp::Less: return Less(left, right);
    case BinaryOp::LessEqual: return LessEqual(left, right);
    case BinaryOp::Greater: return Greater(left, right);
    case BinaryOp::GreaterEqual: return GreaterEqual(left, right);
    case BinaryOp::Contains:
      // An empty left text is found at position 0, so it counts as contained in any right one.
      if (left.isText() && right.isText()) return right.text().find(left.text()) != std::string::npos;
      return RaiseForResult(ArgumentError("$", {left, right}));
  }
  return {};
}

Value Negative(const Value& operand) { return Negate(operand); }

}  // namespace rt::expr
