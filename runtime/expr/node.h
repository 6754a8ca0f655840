#pragma once
// The compiled form of an expression: a small tree of nodes, each evaluating
// its children. Field names are numbered slots resolved against a Scope before
// evaluation, so a hot loop asks the scope for a name only once.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/procedures.h"
#include "runtime/core/value.h"
#include "runtime/expr/expr.h"

namespace rt::expr {

// A name the expression reads: a field of an area, else a memory variable.
struct NameRef {
  enum class Kind { FieldOrVariable, Field, Variable };
  std::string alias;  // as written; empty for the current area
  std::string name;
  Kind kind = Kind::FieldOrVariable;
};

class Compiled;

// The arguments of a running block literal, and of the block literals around it.
struct Frame {
  ValueList args;  // as many as the block names
  std::shared_ptr<const Frame> outer;
};

struct EvalContext {
  Scope& scope;
  const Compiled& compiled;
  const int* positions;                // per name slot: field position, 0 when no field
  std::shared_ptr<const Frame> frame;  // null outside block literals
};

class Node {
 public:
  virtual ~Node() = default;
  virtual Value eval(EvalContext& context) const = 0;
};
using NodePtr = std::unique_ptr<Node>;
using NodeList = std::vector<NodePtr>;

class Compiled : public std::enable_shared_from_this<Compiled> {
 public:
  Compiled(std::string text, NodePtr root, std::vector<NameRef> names, bool callsProcedures)
      : text(std::move(text)), root(std::move(root)), names(std::move(names)),
        callsProcedures(callsProcedures) {}
  // Writes the field position in `scope` of every name slot to `out`
  // (names.size() ints; 0: no field).
  void resolve(Scope& scope, int* out) const;
  // Copies the positions of the name slots in `scope` to `out` (names.size() ints),
  // from the cache when it holds them for this scope and `version`.
  // REQUIRES: version != 0.
  void cachedPositions(Scope& scope, uint64_t version, int* out) const;

  const std::string text;
  const NodePtr root;
  const std::vector<NameRef> names;
  const bool callsProcedures;

 private:
  // The positions last resolved, for one scope and stamp.
  struct Cache {
    std::mutex mutex;
    const Scope* scope = nullptr;
    uint64_t version = 0;
    std::vector<int> positions;
  };
  mutable Cache cache_;
};

// A built-in function: checks its arguments and computes its value.
// Argument faults go to the error block (RaiseArgumentError).
struct Builtin {
  std::string_view name;  // upper case
  int minArgs;
  int maxArgs;
  Value (*fn)(EvalContext& context, const Value* args, int count, std::string_view name);
};

// Raises an argument error for `operation` through the thread's error block and
// returns the handler's substitute value (NIL when it takes the default).
Value RaiseArgumentError(std::string_view operation, const Value* args, int count);

// Node builders used by the parser.
enum class BinaryOp {
  Add, Subtract, Multiply, Divide, Modulo, Power,
  Equal, ExactEqual, NotEqual, Less, LessEqual, Greater, GreaterEqual, Contains,
};
NodePtr MakeLiteral(Value value);
NodePtr MakeName(int slot);
// Argument `index` of the block literal `up` levels out from the innermost one.
NodePtr MakeParam(int up, int index);
NodePtr MakeArray(NodeList items);
// A block literal taking `paramCount` arguments.
NodePtr MakeBlock(int paramCount, NodePtr body);
NodePtr MakeNegate(NodePtr operand);
NodePtr MakeNot(NodePtr operand);
NodePtr MakeBinary(BinaryOp op, NodePtr left, NodePtr right);
NodePtr MakeAnd(NodePtr left, NodePtr right);
NodePtr MakeOr(NodePtr left, NodePtr right);
NodePtr MakeIIf(NodePtr condition, NodePtr whenTrue, NodePtr whenFalse);
NodePtr MakeList(NodeList items);  // evaluates all, gives the last
NodePtr MakeBuiltinCall(const Builtin& builtin, NodeList args);
NodePtr MakeProcedureCall(const Procedure* procedure, NodeList args);

}  // namespace rt::expr
