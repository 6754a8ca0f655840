#pragma once
// Expressions compiled from text once and evaluated many times: index keys,
// FOR conditions, filters and field blocks. An expression evaluates; it never
// runs a shell or touches files.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "runtime/core/error.h"
#include "runtime/core/value.h"

namespace rt::expr {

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
};

class Compiled;  // the compiled form, private to runtime/expr

class Expression {
 public:
  // The expression's source text, as given.
  const std::string& text() const;
  // Evaluates against `scope`. Runtime faults (a type mismatch, an unknown
  // field) go to the thread's error block as Error objects.
  Value eval(Scope& scope) const;
  // A block that evaluates the expression against `scope` each time it is called.
  // REQUIRES: scope outlives the block.
  Value block(Scope& scope) const;

 private:
  friend std::variant<Expression, ErrorPtr> Compile(std::string_view text);
  explicit Expression(std::shared_ptr<const Compiled> compiled) : compiled_(std::move(compiled)) {}
  std::shared_ptr<const Compiled> compiled_;
};

// Compiles `text`; a syntax error or an unknown function gives an Error with a
// clear description (gen::kSyntax), never a crash.
std::variant<Expression, ErrorPtr> Compile(std::string_view text);

}  // namespace rt::expr
