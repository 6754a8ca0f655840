#include "runtime/expr/operators.h"

#include <algorithm>
#include <cmath>

#include "runtime/core/array.h"
#include "runtime/core/error.h"
#include "runtime/core/sets.h"

// Interim operators until the core's shared ones are in place.
namespace rt::expr {
namespace {

constexpr std::string_view kSymbols[] = {"+", "-", "*", "/", "%", "**", "=", "==",
                                         "!=", "<", "<=", ">", ">=", "$"};

Value Mismatch(BinaryOp op, const Value& left, const Value& right) {
  Value pair[2] = {left, right};
  return RaiseArgumentError(kSymbols[static_cast<int>(op)], pair, 2);
}

Value ZeroDivide(BinaryOp op, const Value& left, const Value& right) {
  auto error = MakeError(gen::kZeroDivide, "Zero divisor", std::string(kSymbols[static_cast<int>(op)]));
  error->args = Value(std::make_shared<Array>(std::vector<Value>{left, right}));
  error->canSubstitute = true;
  Value answer = RaiseError(error);
  return ReadAnswer(*error, answer) == ErrorAction::Substitute ? answer : Value();
}

bool ExactOn() { return Set(set::kExact).logicalOr(false); }

std::string_view TrimRight(std::string_view text) {
  size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

// Orders two texts: with EXACT off only as far as the right one reaches, with
// it on after trailing blanks are dropped.
int CompareTexts(std::string_view left, std::string_view right, bool exact) {
  if (exact) {
    left = TrimRight(left);
    right = TrimRight(right);
  } else {
    left = left.substr(0, std::min(left.size(), right.size()));
  }
  int c = left.compare(right);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// -1, 0 or 1; 2 when the values cannot be ordered.
int Order(const Value& left, const Value& right, bool exactTexts) {
  if (left.type() != right.type()) return 2;
  switch (left.type()) {
    case Value::Type::Text: return CompareTexts(left.text(), right.text(), exactTexts);
    case Value::Type::Number: return left.num() < right.num() ? -1 : left.num() > right.num();
    case Value::Type::Date: {
      auto c = left.date() <=> right.date();
      return c < 0 ? -1 : c > 0;
    }
    case Value::Type::Logical: return int(left.logical()) - int(right.logical());
    case Value::Type::Nil: return 0;
    default: return 2;
  }
}

Value Compare(BinaryOp op, const Value& left, const Value& right) {
  if (op == BinaryOp::ExactEqual) {
    if (left.isText() && right.isText()) return left.text() == right.text();
    if (left.type() != right.type() && !left.isNil() && !right.isNil())
      return Mismatch(op, left, right);
    return left == right;
  }
  bool equality = op == BinaryOp::Equal || op == BinaryOp::NotEqual;
  if (equality && (left.isNil() || right.isNil()) && left.type() != right.type())
    return op == BinaryOp::NotEqual;
  int order = Order(left, right, ExactOn());
  if (order == 2) return Mismatch(op, left, right);
  switch (op) {
    case BinaryOp::Equal: return order == 0;
    case BinaryOp::NotEqual: return order != 0;
    case BinaryOp::Less: return order < 0;
    case BinaryOp::LessEqual: return order <= 0;
    case BinaryOp::Greater: return order > 0;
    default: return order >= 0;
  }
}

Value Arithmetic(BinaryOp op, const Value& left, const Value& right) {
  double a = left.num(), b = right.num();
  int da = left.decimals(), db = right.decimals();
  switch (op) {
    case BinaryOp::Add: return Value::number(a + b, std::max(da, db));
    case BinaryOp::Subtract: return Value::number(a - b, std::max(da, db));
    case BinaryOp::Multiply: return Value::number(a * b, std::min(da + db, 9));
    case BinaryOp::Divide:
      if (b == 0) return ZeroDivide(op, left, right);
      return Value(a / b);
    case BinaryOp::Modulo:
      if (b == 0) return ZeroDivide(op, left, right);
      return Value::number(std::fmod(a, b), std::max(da, db));
    default: return Value(std::pow(a, b));
  }
}

Value AddOrSubtract(BinaryOp op, const Value& left, const Value& right) {
  bool add = op == BinaryOp::Add;
  if (left.isText() && right.isText()) {
    if (add) return left.text() + right.text();
    // Trailing blanks of the left text move to the end.
    std::string_view trimmed = TrimRight(left.text());
    std::string result(trimmed);
    result += right.text();
    result.append(left.text().size() - trimmed.size(), ' ');
    return result;
  }
  if (left.isDate() && right.isNumber())
    return left.date().plusDays(static_cast<int64_t>(add ? right.num() : -right.num()));
  if (add && left.isNumber() && right.isDate())
    return right.date().plusDays(static_cast<int64_t>(left.num()));
  if (!add && left.isDate() && right.isDate())
    return Value(left.date().dayNumber() - right.date().dayNumber());
  return Mismatch(op, left, right);
}

}  // namespace

Value Apply(BinaryOp op, const Value& left, const Value& right) {
  switch (op) {
    case BinaryOp::Add:
    case BinaryOp::Subtract:
      if (left.isNumber() && right.isNumber()) return Arithmetic(op, left, right);
      return AddOrSubtract(op, left, right);
    case BinaryOp::Multiply:
    case BinaryOp::Divide:
    case BinaryOp::Modulo:
    case BinaryOp::Power:
      if (left.isNumber() && right.isNumber()) return Arithmetic(op, left, right);
      return Mismatch(op, left, right);
    case BinaryOp::Contains:
      if (left.isText() && right.isText()) return right.text().find(left.text()) != std::string::npos;
      return Mismatch(op, left, right);
    default:
      return Compare(op, left, right);
  }
}

Value Negative(const Value& operand) {
  if (operand.isNumber()) return Value::number(-operand.num(), operand.decimals());
  return RaiseArgumentError("-", &operand, 1);
}

}  // namespace rt::expr
