/*
 * Defines the nodes of a compiled expression tree and finds the field positions they read. Each
 * node owns its operands, and evaluation walks down from the root, handing along one context with
 * the scope, the compiled form, the positions and the current block arguments. A name is known by
 * its slot, which indexes both the compiled names and the positions, so the two must match in
 * length and order. Nodes do not change while they evaluate; the position cache of the compiled
 * form does, under a mutex.
 */
#include "runtime/expr/node.h"

#include <algorithm>

#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/error.h"
#include "runtime/core/memvar.h"
#include "runtime/expr/operators.h"

namespace rt::expr {
namespace {

class Literal final : public Node {
 public:
  explicit Literal(Value value) : value_(std::move(value)) {}
  Value eval(EvalContext&) const override { return value_; }

 private:
  Value value_;
};

class Name final : public Node {
 public:
  explicit Name(int slot) : slot_(slot) {}
  Value eval(EvalContext& context) const override {
    // A position above 0 means a field was found, so a field hides a memory variable of the same
    // name.
    int pos = context.positions[slot_];
    const NameRef& ref = context.compiled.names[slot_];
    if (pos > 0) return context.scope.fieldGet(ref.alias, pos);
    // A name of kind Field never falls back to a memory variable, even when one of that name
    // exists.
    if (ref.kind != NameRef::Kind::Field && IsMemvar(ref.name)) return MemvarGet(ref.name);
    return unknown(ref);
  }

 private:
  static Value unknown(const NameRef& ref) {
    std::string shown = ref.alias.empty() ? ref.name : ref.alias + "->" + ref.name;
    auto error = MakeError(kNoVariable, "Unknown field or variable: " + shown, shown);
    // Lets the error handler answer with a value, which then stands for the name.
    error->canSubstitute = true;
    return RaiseForResult(error);
  }
  int slot_;
};

// A block parameter, found by climbing frames. In {|a| {|b| a + b}} the inner body reads b with up
// 0 and a with up 1. REQUIRES: that many outer frames exist, and index is below the parameter
// count of the block reached.
class Param final : public Node {
 public:
  Param(int up, int index) : up_(up), index_(index) {}
  Value eval(EvalContext& context) const override {
    const Frame* frame = context.frame.get();
    for (int i = 0; i < up_; ++i) frame = frame->outer.get();
    return frame->args[index_];
  }

 private:
  int up_, index_;
};

// Evaluates its items from left to right and makes a new array each time, so later evaluations do
// not hand out an earlier result.
class ArrayLiteral final : public Node {
 public:
  explicit ArrayLiteral(NodeList items) : items_(std::move(items)) {}
  Value eval(EvalContext& context) const override {
    std::vector<Value> values;
    values.reserve(items_.size());
    for (const NodePtr& item : items_) values.push_back(item->eval(context));
    return NewArray(std::move(values));
  }

 private:
  NodeList items_;
};

// A block literal evaluates to a block that runs its body in the scope, with
// the field positions and the outer block arguments of the evaluation that made it.
class BlockLiteral final : public Node {
 public:
  BlockLiteral(int paramCount, NodePtr body) : paramCount_(paramCount), body_(std::move(body)) {}
  Value eval(EvalContext& context) const override {
    auto owner = context.compiled.shared_from_this();  // keeps body_ alive
    // Copied, because the caller's array may live on the stack of an evaluation that is over
    // before the block runs.
    std::vector<int> positions(context.positions, context.positions + owner->names.size());
    // The body is a bare pointer that owner keeps valid. The outer frame is shared, so the
    // arguments of an enclosing block remain readable after that block has returned.
    return NewBlock([owner, scope = &context.scope, positions = std::move(positions),
                     outer = context.frame, body = body_.get(), count = paramCount_](ValueList& args) {
      // Every call gets a frame of its own, so a nested or repeated call cannot overwrite
      // arguments that an inner block still holds.
      auto frame = std::make_shared<Frame>();
      // Extra arguments are dropped and missing ones become NIL: with two parameters, a call with
      // three keeps the first two, and a call with one leaves the second NIL.
      frame->args.assign(args.begin(), args.begin() + std::min<size_t>(count, args.size()));
      frame->args.resize(count);
      frame->outer = outer;
      EvalContext inner{*scope, *owner, positions.data(), std::move(frame)};
      return body->eval(inner);
    });
  }

 private:
  int paramCount_;
  NodePtr body_;
};

class Negate final : public Node {
 public:
  explicit Negate(NodePtr operand) : operand_(std::move(operand)) {}
  Value eval(EvalContext& context) const override { return Negative(operand_->eval(context)); }

 private:
  NodePtr operand_;
};

class Not final : public Node {
 public:
  explicit Not(NodePtr operand) : operand_(std::move(operand)) {}
  Value eval(EvalContext& context) const override {
    Value operand = operand_->eval(context);
    // Passes the operand's address with a count of 1, treating the single value as an array of
    // one.
    if (!operand.isLogical()) return RaiseArgumentError(".NOT.", &operand, 1);
    return !operand.logical();
  }

 private:
  NodePtr operand_;
};

class Binary final : public Node {
 public:
  Binary(BinaryOp op, NodePtr left, NodePtr right)
      : op_(op), left_(std::move(left)), right_(std::move(right)) {}
  Value eval(EvalContext& context) const override {
    // Evaluated in a statement of its own, because C++ does not fix the order in which function
    // arguments are evaluated.
    Value left = left_->eval(context);
    return Apply(op_, left, right_->eval(context));
  }

 private:
  BinaryOp op_;
  NodePtr left_, right_;
};

// .AND. and .OR. stop as soon as the left operand decides. An operand that is
// no logical is an argument error whose substitute is the result.
class Logical final : public Node {
 public:
  Logical(bool isAnd, NodePtr left, NodePtr right)
      : isAnd_(isAnd), left_(std::move(left)), right_(std::move(right)) {}
  Value eval(EvalContext& context) const override {
    std::string_view op = isAnd_ ? ".AND." : ".OR.";
    Value operands[2] = {left_->eval(context), {}};
    if (!operands[0].isLogical()) return RaiseArgumentError(op, operands, 1);
    // The left operand decides when it differs from isAnd_: false for .AND., true for .OR. The
    // right one is then not evaluated, so its faults and calls do not happen.
    if (operands[0].logical() != isAnd_) return operands[0];
    operands[1] = right_->eval(context);
    // The right operand alone gives the result here, since the left one was neutral. The error
    // carries both values, whereas the one above has only the left.
    if (!operands[1].isLogical()) return RaiseArgumentError(op, operands, 2);
    return operands[1];
  }

 private:
  bool isAnd_;
  NodePtr left_, right_;
};

class IIf final : public Node {
 public:
  IIf(NodePtr condition, NodePtr whenTrue, NodePtr whenFalse)
      : condition_(std::move(condition)), whenTrue_(std::move(whenTrue)),
        whenFalse_(std::move(whenFalse)) {}
  Value eval(EvalContext& context) const override {
    Value condition = condition_->eval(context);
    if (!condition.isLogical()) return RaiseArgumentError("IIF", &condition, 1);
    // The other branch is never evaluated, so a condition can guard it: IIf(n == 0, 0, 1 / n) does
    // not divide when n is 0.
    return (condition.logical() ? whenTrue_ : whenFalse_)->eval(context);
  }

 private:
  NodePtr condition_, whenTrue_, whenFalse_;
};

// Evaluates the items in order for their effects and gives the value of the last one; an empty
// list gives NIL.
class List final : public Node {
 public:
  explicit List(NodeList items) : items_(std::move(items)) {}
  Value eval(EvalContext& context) const override {
    Value last;
    for (const NodePtr& item : items_) last = item->eval(context);
    return last;
  }

 private:
  NodeList items_;
};

// Built-ins take at most this many arguments, so they live on the stack.
constexpr int kMaxBuiltinArgs = 4;

class BuiltinCall final : public Node {
 public:
  BuiltinCall(const Builtin& builtin, NodeList args) : builtin_(builtin), args_(std::move(args)) {}
  Value eval(EvalContext& context) const override {
    // REQUIRES: no more arguments than the array holds, as the loop does not check. The table in
    // functions.cpp allows at most 3; an entry taking more than 4 needs a larger constant.
    Value values[kMaxBuiltinArgs];
    int count = static_cast<int>(args_.size());
    for (int i = 0; i < count; ++i) values[i] = args_[i]->eval(context);
    // The table's name goes along because some functions serve several names, such as LEFT and
    // RIGHT.
    return builtin_.fn(context, values, count, builtin_.name);
  }

 private:
  // The table entries last as long as the program, so a reference is enough.
  const Builtin& builtin_;
  NodeList args_;
};

class ProcedureCall final : public Node {
 public:
  ProcedureCall(const Procedure* procedure, NodeList args)
      : procedure_(procedure), args_(std::move(args)) {}
  Value eval(EvalContext& context) const override {
    ValueList values;
    values.reserve(args_.size());
    for (const NodePtr& arg : args_) values.push_back(arg->eval(context));
    // The procedure receives the argument values only; the scope is not passed on.
    return (*procedure_)(values);
  }

 private:
  const Procedure* procedure_;  // registry entries never move
  NodeList args_;
};

}  // namespace

// Writes one position per name in slot order, so `out` needs room for names.size() entries. A name
// of kind Variable gets 0 without asking the scope, which sends its node on to the memory
// variables.
void Compiled::resolve(Scope& scope, int* out) const {
  for (const NameRef& ref : names)
    *out++ = ref.kind == NameRef::Kind::Variable ? 0 : scope.fieldPos(ref.alias, ref.name);
}

void Compiled::cachedPositions(Scope& scope, uint64_t version, int* out) const {
  // Another thread filling the cache is not waited for: it resolves on its own.
  std::unique_lock lock(cache_.mutex, std::try_to_lock);
  if (!lock) return resolve(scope, out);
  // A single entry is kept, for the scope used last. Two scopes used in turn therefore refill it
  // at every switch, and a new stamp refills it for the same scope.
  if (cache_.scope != &scope || cache_.version != version) {
    cache_.positions.resize(names.size());
    resolve(scope, cache_.positions.data());
    cache_.scope = &scope;
    cache_.version = version;
  }
  // Copied while the lock is held, so the caller's positions stay unchanged when another thread
  // refills the cache.
  std::copy(cache_.positions.begin(), cache_.positions.end(), out);
}

Value RaiseArgumentError(std::string_view operation, const Value* args, int count) {
  // The values are copied into the error, so callers may pass the address of a local.
  return RaiseForResult(ArgumentError(std::string(operation), ValueList(args, args + count)));
}

NodePtr MakeLiteral(Value value) { return std::make_unique<Literal>(std::move(value)); }
NodePtr MakeName(int slot) { return std::make_unique<Name>(slot); }
NodePtr MakeParam(int up, int index) { return std::make_unique<Param>(up, index); }
NodePtr MakeArray(NodeList items) { return std::make_unique<ArrayLiteral>(std::move(items)); }
NodePtr MakeBlock(int paramCount, NodePtr body) {
  return std::make_unique<BlockLiteral>(paramCount, std::move(body));
}
NodePtr MakeNegate(NodePtr operand) { return std::make_unique<Negate>(std::move(operand)); }
NodePtr MakeNot(NodePtr operand) { return std::make_unique<Not>(std::move(operand)); }
NodePtr MakeBinary(BinaryOp op, NodePtr left, NodePtr right) {
  return std::make_unique<Binary>(op, std::move(left), std::move(right));
}
NodePtr MakeAnd(NodePtr left, NodePtr right) {
  return std::make_unique<Logical>(true, std::move(left), std::move(right));
}
NodePtr MakeOr(NodePtr left, NodePtr right) {
  return std::make_unique<Logical>(false, std::move(left), std::move(right));
}
NodePtr MakeIIf(NodePtr condition, NodePtr whenTrue, NodePtr whenFalse) {
  return std::make_unique<IIf>(std::move(condition), std::move(whenTrue), std::move(whenFalse));
}
NodePtr MakeList(NodeList items) { return std::make_unique<List>(std::move(items)); }
NodePtr MakeBuiltinCall(const Builtin& builtin, NodeList args) {
  return std::make_unique<BuiltinCall>(builtin, std::move(args));
}
NodePtr MakeProcedureCall(const Procedure* procedure, NodeList args) {
  return std::make_unique<ProcedureCall>(procedure, std::move(args));
}

}  // namespace rt::expr
