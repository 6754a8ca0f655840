#pragma once
// Expressions compiled from text once and evaluated many times: index keys,
// FOR conditions, filters and field blocks. An expression evaluates; it never
// runs a shell or touches files.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "runtime/core/error.h"
#include "runtime/core/value.h"

namespace rt::expr {

// Error code of a name that is neither a field of the scope nor a memory variable.
constexpr int kNoVariable = 14;

// What an expression reads besides its literals. The table engine implements it
// for a work area; a test can implement it over a map.
class Scope {
 public:
  virtual ~Scope() = default;
  // Position (1-based) of the field `name` in the area named by `alias`
  // (empty: the current area); 0 when there is none. Names compare without regard to case.
  virtual int fieldPos(std::string_view alias, std::string_view name) = 0;
  // Value of the field at `pos` found by fieldPos with the same alias.
  virtual Value fieldGet(std::string_view alias, int pos) = 0;
  virtual long recNo() = 0;
  virtual bool deleted() = 0;
  // A stamp that changes whenever fieldPos may answer differently (a table
  // opened or closed under an alias the scope sees), unique among all scopes of
  // the process (a process-wide counter serves). While it stays the same,
  // expressions keep the field positions they found in this scope. 0, the
  // default, means "no stamp": eval() then looks names up on every call.
  virtual uint64_t fieldsVersion() { return 0; }
};

class Compiled;  // the compiled form, private to runtime/expr

// Which functions a compiled expression may call.
enum class Calls {
  All,           // the built-ins and the procedures registered by name
  BuiltinsOnly,  // the built-ins only: for text read from data files, which must not start program code
};

class Expression {
 public:
  // The expression's source text, as given.
  const std::string& text() const;
  // Evaluates against `scope`. Runtime faults (a type mismatch, an unknown
  // field) go to the thread's error block as Error objects; the handler's
  // substitute becomes the faulty operation's value. Field positions are
  // looked up once per scope and fieldsVersion(); a scope without a stamp is
  // asked on every call. Safe to call from several threads.
  // A block literal ({|a| ...}) evaluates to a block that reads `scope` when it
  // runs. REQUIRES: scope outlives such blocks.
  Value eval(Scope& scope) const;
  // A block that evaluates the expression against `scope` each time it is called.
  // Field positions are looked up on the first call and again when the scope's
  // fieldsVersion() changes.
  // REQUIRES: scope outlives the block; with no stamp, the fields of the areas
  // the expression names keep their positions while the block is used.
  Value block(Scope& scope) const;

 private:
  friend std::variant<Expression, ErrorPtr> Compile(std::string_view text, Calls calls);
  friend std::string Type(std::string_view text, Scope& scope);
  explicit Expression(std::shared_ptr<const Compiled> compiled) : compiled_(std::move(compiled)) {}
  std::shared_ptr<const Compiled> compiled_;
};

// Compiles `text`; a syntax error gives an Error (gen::kSyntax) whose description
// holds the text and the 1-based position of the fault, an unknown function (or
// a procedure that `calls` does not allow) one with gen::kNoFunction; never a
// crash. Procedures are those registered by name when the text is compiled.
std::variant<Expression, ErrorPtr> Compile(std::string_view text, Calls calls = Calls::All);

// The runtime's Type(): the type letter of the value of `text` in `scope`
// ("C", "N", "D", "L", "A", "B", "O"); "U" when the value is NIL or the text
// names no field or variable; "UE" when the text does not compile or another
// fault stops its evaluation; "UI" when it calls a registered procedure, which
// is then not run. The thread's error block is not consulted.
std::string Type(std::string_view text, Scope& scope);

}  // namespace rt::expr
