/*
 * Turns expression text into a shared compiled tree and evaluates that tree against a scope.
 * Compiling runs in stages (tokens, length check, parse), and the first stage that fails yields an
 * Error instead of an expression. Evaluation needs an array of field positions in the order of the
 * compiled names: a direct evaluation gets it for each call, while a block keeps its own array
 * between calls.
 */
#include "runtime/expr/expr.h"

#include <array>

#include "runtime/core/codeblock.h"
#include "runtime/expr/lexer.h"
#include "runtime/expr/node.h"
#include "runtime/expr/parser.h"

namespace rt::expr {
namespace {

// Longer expressions are refused, so that evaluating the tree cannot exhaust the stack.
constexpr size_t kMaxTokens = 4096;

ErrorPtr CompileError(int code, std::string_view text, int pos, const std::string& message) {
  std::string description = (code == gen::kSyntax ? "Syntax error" : "Function not available") +
                            std::string(" at position ") + std::to_string(pos) + " of \"" +
                            std::string(text) + "\": " + message;
  auto error = MakeError(code, std::move(description), "Compile");
  error->args = Value(std::string(text));
  return error;
}

// Field positions for one evaluation; small expressions keep them on the stack.
class Positions {
 public:
  Positions(const Compiled& compiled, Scope& scope) {
    const size_t count = compiled.names.size();
    int* out = small_.data();
    if (count > small_.size()) {
      large_.resize(count);
      out = large_.data();
    }
    data_ = out;
    if (count == 0) return;
    // A stamp of 0 is false here, so such a scope never reaches the cache.
    if (uint64_t version = scope.fieldsVersion()) {
      compiled.cachedPositions(scope, version, out);
    } else {
      compiled.resolve(scope, out);
    }
  }
  const int* data() const { return data_; }

 private:
  std::array<int, 8> small_{};
  std::vector<int> large_;
  // Points into this very object's storage, so a copied Positions would still refer to the
  // original.
  const int* data_ = nullptr;
};

}  // namespace

const std::string& Expression::text() const { return compiled_->text; }

Value Expression::eval(Scope& scope) const {
  Positions positions(*compiled_, scope);
  EvalContext context{scope, *compiled_, positions.data(), nullptr};
  return compiled_->root->eval(context);
}

Value Expression::block(Scope& scope) const {
  // The block shares ownership of the tree and may outlive the Expression; the scope is only
  // pointed to.
  auto compiled = compiled_;
  Scope* target = &scope;
  // Resolved on the first call and again when the scope's stamp moves.
  std::vector<int> positions(compiled->names.size());
  // Needed beside version: a scope without a stamp reports 0, which equals the starting version,
  // yet the first call must still resolve.
  bool resolved = false;
  uint64_t version = 0;
  return NewBlock([compiled, target, positions, resolved, version](ValueList&) mutable {
    uint64_t now = target->fieldsVersion();
    if (!resolved || now != version) {
      compiled->resolve(*target, positions.data());
      resolved = true;
      version = now;
    }
    EvalContext context{*target, *compiled, positions.data(), nullptr};
    return compiled->root->eval(context);
  });
}

std::variant<Expression, ErrorPtr> Compile(std::string_view text, Calls calls) {
  LexResult lexed = Lex(text);
  if (!lexed.ok) return CompileError(gen::kSyntax, text, lexed.error.pos, lexed.error.message);
  // The count includes the closing End token, so at most 4095 tokens of the text itself pass.
  if (lexed.tokens.size() > kMaxTokens)
    return CompileError(gen::kSyntax, text, lexed.tokens[kMaxTokens].pos, "expression too long");
  ParseResult parsed = Parse(lexed.tokens, calls == Calls::All);
  if (!parsed.root) return CompileError(parsed.errorCode, text, parsed.errorPos, parsed.errorMessage);
  return Expression(std::make_shared<Compiled>(std::string(text), std::move(parsed.root),
                                               std::move(parsed.names), parsed.callsProcedures));
}

std::string Type(std::string_view text, Scope& scope) {
  auto compiled = Compile(text);
  auto* expression = std::get_if<Expression>(&compiled);
  if (!expression) return "UE";
  if (expression->compiled_->callsProcedures) return "UI";
  // The first fault ends the evaluation here, unseen by the thread's handler.
  std::string type;
  Sequence(
      [&] {
        // Breaks out with the fault itself, so no substitute is computed and the recovery function
        // below can inspect the error.
        ErrorBlock(Value(NewBlock([](ValueList& args) -> Value { Break(args.empty() ? Value() : args[0]); })));
        type = std::string(1, expression->eval(scope).typeLetter());
      },
      [&](const Value& fault) {
        auto error = fault.as<Error>();
        // Only an unknown name gives "U"; a type mismatch, for example, gives "UE".
        type = error && error->genCode == kNoVariable ? "U" : "UE";
      });
  return type;
}

}  // namespace rt::expr
