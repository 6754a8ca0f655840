/*
 * Recursive descent over a finished token list: each precedence level calls the next tighter one
 * for its operands, down to primary(), which comes back to list() or expression() for what stands
 * inside brackets. Nodes are built on the way back up, so the tree is complete once run() has seen
 * the end token. Names become numbered slots in names_, while arguments of open block literals are
 * found through params_. A fault throws ParseFault from whatever depth it occurs at and run()
 * turns it into an error result, so the rules need not pass failures up by hand.
 */
#include "runtime/expr/parser.h"

#include <charconv>

#include "runtime/core/error.h"
#include "runtime/core/text.h"
#include "runtime/expr/functions.h"

namespace rt::expr {
namespace {

// Deeper nesting than this is refused rather than risking the stack.
constexpr int kMaxDepth = 200;

// Thrown inside the parser only; Parse turns it into a result.
struct ParseFault {
  int pos;
  std::string message;
  int code = gen::kSyntax;
};

// Good for a single run, since the position, names and depth are not reset. The tokens are held by
// reference and must outlive the parser.
class Parser {
 public:
  Parser(const std::vector<Token>& tokens, bool allowProcedures)
      : tokens_(tokens), allowProcedures_(allowProcedures) {}

  ParseResult run() {
    ParseResult result;
    try {
      NodePtr root = list();
      expect(Tok::End, "end of expression");
      // The result is filled only after the end token is reached; a fault before that leaves root
      // null and names empty, even when part of the tree was built.
      result.root = std::move(root);
      result.names = std::move(names_);
      result.callsProcedures = callsProcedures_;
    } catch (const ParseFault& fault) {
      result.errorPos = fault.pos;
      result.errorMessage = fault.message;
      result.errorCode = fault.code;
    }
    return result;
  }

 private:
  const Token& peek() const { return tokens_[i_]; }
  bool at(Tok kind) const { return peek().kind == kind; }
  // Stays on the last token instead of stepping past it, so peek() remains valid however often
  // this is called. The returned reference points into the token list and is still good after
  // later steps.
  const Token& take() { return tokens_[i_ < tokens_.size() - 1 ? i_++ : i_]; }
  bool accept(Tok kind) {
    if (!at(kind)) return false;
    take();
    return true;
  }

  [[noreturn]] void fail(const Token& at, std::string message, int code = gen::kSyntax) {
    throw ParseFault{at.pos, std::move(message), code};
  }
  [[noreturn]] void unexpected(std::string_view wanted) {
    std::string found = at(Tok::End) ? "end of expression" : "\"" + peek().text + "\"";
    fail(peek(), std::string(wanted) + " expected, " + found + " found");
  }
  void expect(Tok kind, std::string_view wanted) {
    if (!accept(kind)) unexpected(wanted);
  }

  // Counts nesting of the recursive rules.
  struct Depth {
    // expression(), negation() and unary() each hold one of these, so a pair of parentheses costs
    // three levels: "1" reaches depth 3 and "(1)" depth 6. When this throws, the destructor does
    // not run and depth_ stays raised, but the parse ends there.
    Depth(Parser& p) : p(p) {
      if (++p.depth_ > kMaxDepth) p.fail(p.peek(), "expression nested too deeply");
    }
    ~Depth() { --p.depth_; }
    Parser& p;
  };

  // expression { "," expression }: one node, or a list giving the last value.
  NodePtr list() {
    NodeList items;
    items.push_back(expression());
    while (accept(Tok::Comma)) items.push_back(expression());
    // A lone expression, as in "(a)", is passed on without a list node around it.
    if (items.size() == 1) return std::move(items.front());
    return MakeList(std::move(items));
  }

  NodePtr expression() {
    Depth depth(*this);
    NodePtr left = conjunction();
    while (accept(Tok::Or)) left = MakeOr(std::move(left), conjunction());
    return left;
  }

  NodePtr conjunction() {
    NodePtr left = negation();
    while (accept(Tok::And)) left = MakeAnd(std::move(left), negation());
    return left;
  }

  NodePtr negation() {
    Depth depth(*this);
    // Applies to the whole comparison that follows: ".NOT. a = b" negates the result of a = b.
    if (accept(Tok::Not)) return MakeNot(negation());
    return relation();
  }

  // `op` is written only when this returns true, so callers may read it only after a match.
  template <size_t N>
  bool acceptOperator(const std::pair<Tok, BinaryOp> (&table)[N], BinaryOp& op) {
    for (const auto& [tok, binary] : table) {
      if (accept(tok)) {
        op = binary;
        return true;
      }
    }
    return false;
  }

  // Comparisons chain to the left: "a < b = c" compares the result of a < b with c.
  NodePtr relation() {
    static constexpr std::pair<Tok, BinaryOp> kOps[] = {
        {Tok::Equal, BinaryOp::Equal},         {Tok::ExactEqual, BinaryOp::ExactEqual},
        {Tok::NotEqual, BinaryOp::NotEqual},   {Tok::Less, BinaryOp::Less},
        {Tok::LessEqual, BinaryOp::LessEqual}, {Tok::Greater, BinaryOp::Greater},
        {Tok::GreaterEqual, BinaryOp::GreaterEqual}, {Tok::Contains, BinaryOp::Contains}};
    NodePtr left = sum();
    BinaryOp op;
    while (acceptOperator(kOps, op)) left = MakeBinary(op, std::move(left), sum());
    return left;
  }

  NodePtr sum() {
    static constexpr std::pair<Tok, BinaryOp> kOps[] = {{Tok::Plus, BinaryOp::Add},
                                                        {Tok::Minus, BinaryOp::Subtract}};
    NodePtr left = product();
    BinaryOp op;
    while (acceptOperator(kOps, op)) left = MakeBinary(op, std::move(left), product());
    return left;
  }

  NodePtr product() {
    static constexpr std::pair<Tok, BinaryOp> kOps[] = {{Tok::Star, BinaryOp::Multiply},
                                                        {Tok::Slash, BinaryOp::Divide},
                                                        {Tok::Percent, BinaryOp::Modulo}};
    NodePtr left = power();
    BinaryOp op;
    while (acceptOperator(kOps, op)) left = MakeBinary(op, std::move(left), power());
    return left;
  }

  // Groups to the left, so 2 ** 3 ** 2 is (2 ** 3) ** 2. The operands come from unary(), so a sign
  // binds tighter and -2 ** 2 is (-2) ** 2.
  NodePtr power() {
    NodePtr left = unary();
    while (accept(Tok::Power)) left = MakeBinary(BinaryOp::Power, std::move(left), unary());
    return left;
  }

  NodePtr unary() {
    Depth depth(*this);
    if (accept(Tok::Minus)) return MakeNegate(unary());
    // A unary plus leaves no node behind, so nothing checks the operand's type on its account.
    if (accept(Tok::Plus)) return unary();
    return primary();
  }

  NodePtr primary() {
    const Token& token = peek();
    switch (token.kind) {
      case Tok::Number: take(); return MakeLiteral(number(token));
      case Tok::Text: take(); return MakeLiteral(Value(token.text));
      case Tok::True: take(); return MakeLiteral(true);
      case Tok::False: take(); return MakeLiteral(false);
      case Tok::LParen: {
        take();
        NodePtr inner = list();
        expect(Tok::RParen, "\")\"");
        return inner;
      }
      case Tok::Name: return name();
      // A bar straight after the brace tells a block from an array: {|a| a} against {a}.
      case Tok::LBrace: take(); return at(Tok::Bar) ? block() : array();
      default: unexpected("an operand");
    }
  }

  // A number literal keeps the decimals it is written with.
  Value number(const Token& token) {
    double value = 0;
    auto [end, ec] = std::from_chars(token.text.data(), token.text.data() + token.text.size(), value);
    if (ec != std::errc()) fail(token, "number out of range");
    size_t dot = token.text.find('.');
    // "12.50" has five characters with the dot at index 2, so 5 - 2 - 1 gives 2 decimals.
    int decimals = dot == std::string::npos ? 0 : static_cast<int>(token.text.size() - dot - 1);
    return Value::number(value, decimals);
  }

  // "{" already taken: { expression, ... } or {}.
  NodePtr array() {
    NodeList items;
    if (!accept(Tok::RBrace)) {
      // Once there is a first element, each comma must be followed by another, so {1, } is a
      // fault.
      items.push_back(expression());
      while (accept(Tok::Comma)) items.push_back(expression());
      expect(Tok::RBrace, "\"}\"");
    }
    return MakeArray(std::move(items));
  }

  // "{" already taken: {|names| expression, ...}.
  NodePtr block() {
    expect(Tok::Bar, "\"|\"");
    std::vector<std::string> names;
    if (!at(Tok::Bar)) {
      do {
        const Token& param = peek();
        expect(Tok::Name, "an argument name");
        names.push_back(Upper(param.text));
      } while (accept(Tok::Comma));
    }
    expect(Tok::Bar, "\"|\"");
    int count = static_cast<int>(names.size());
    // The names can be seen only while the body is parsed. Pushing and popping in step with the
    // nesting keeps the innermost block last, which param() relies on.
    params_.push_back(std::move(names));
    NodePtr body = list();
    params_.pop_back();
    expect(Tok::RBrace, "\"}\"");
    return MakeBlock(count, std::move(body));
  }

  // The argument of an enclosing block literal called `upper`, innermost first.
  NodePtr param(const std::string& upper) {
    // `up` counts outward from the innermost block: in {|a| {|b| a + b}}, b is up 0, index 0 and a
    // is up 1, index 0. An inner name hides the same name further out.
    for (size_t up = 0; up < params_.size(); ++up) {
      const auto& names = params_[params_.size() - 1 - up];
      for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == upper) return MakeParam(static_cast<int>(up), static_cast<int>(i));
    }
    return nullptr;
  }

  NodePtr name() {
    const Token& first = take();
    std::string upper = Upper(first.text);
    // A name before a parenthesis is a call even when a block argument is called the same. The
    // alias test also precedes the argument lookup, so M->x means the variable inside {|x| ...}.
    if (at(Tok::LParen)) return call(first);
    if (accept(Tok::Alias)) {
      const Token& field = peek();
      expect(Tok::Name, "a field name after \"->\"");
      return aliased(upper, first.text, field.text);
    }
    // Tested before the arguments, so NIL stays the literal even if a block names an argument NIL.
    if (upper == "NIL") return MakeLiteral(Value());
    if (NodePtr arg = param(upper)) return arg;
    return MakeName(slot({"", first.text, NameRef::Kind::FieldOrVariable}));
  }

  NodePtr aliased(const std::string& upperAlias, const std::string& alias, const std::string& name) {
    if (upperAlias == "M" || upperAlias == "MEMVAR")
      return MakeName(slot({"", name, NameRef::Kind::Variable}));
    if (upperAlias == "FIELD" || upperAlias == "_FIELD")
      return MakeName(slot({"", name, NameRef::Kind::Field}));
    return MakeName(slot({alias, name, NameRef::Kind::Field}));
  }

  // Reuses the slot of an equal reference, so "Total + TOTAL" takes one slot and keeps the
  // spelling met first. The kind counts too: x and FIELD->x get separate slots, because only plain
  // x may also be a variable.
  int slot(NameRef ref) {
    for (size_t i = 0; i < names_.size(); ++i) {
      const NameRef& n = names_[i];
      if (n.kind == ref.kind && Upper(n.alias) == Upper(ref.alias) && Upper(n.name) == Upper(ref.name))
        return static_cast<int>(i);
    }
    names_.push_back(std::move(ref));
    return static_cast<int>(names_.size()) - 1;
  }

  NodePtr call(const Token& nameToken) {
    expect(Tok::LParen, "\"(\"");
    NodeList args;
    if (!at(Tok::RParen)) {
      // Arguments are parsed before the name is looked up, so a fault inside them is reported
      // ahead of an unknown function.
      args.push_back(expression());
      while (accept(Tok::Comma)) args.push_back(expression());
    }
    expect(Tok::RParen, "\")\"");
    std::string upper = Upper(nameToken.text);
    if (upper == "IIF") {
      checkCount(nameToken, static_cast<int>(args.size()), 3, 3);
      return MakeIIf(std::move(args[0]), std::move(args[1]), std::move(args[2]));
    }
    // Built-ins are tried first and hide a registered procedure of the same name.
    if (const Builtin* builtin = FindBuiltin(upper)) {
      checkCount(nameToken, static_cast<int>(args.size()), builtin->minArgs, builtin->maxArgs);
      return MakeBuiltinCall(*builtin, std::move(args));
    }
    const Procedure* procedure = FindProcedure(nameToken.text);
    if (procedure && !allowProcedures_)
      fail(nameToken, nameToken.text + "() may not be called here", gen::kNoFunction);
    if (!procedure) fail(nameToken, "unknown function " + nameToken.text + "()", gen::kNoFunction);
    callsProcedures_ = true;
    return MakeProcedureCall(procedure, std::move(args));
  }

  // IIF with two arguments gives "IIF() takes 3 arguments, not 2"; differing limits read like "1
  // to 3". The fault carries the syntax code, unlike an unknown function.
  void checkCount(const Token& nameToken, int count, int min, int max) {
    if (count < min || count > max)
      fail(nameToken, Upper(nameToken.text) + "() takes " +
                          (min == max ? std::to_string(min) : std::to_string(min) + " to " + std::to_string(max)) +
                          " arguments, not " + std::to_string(count));
  }

  const std::vector<Token>& tokens_;
  const bool allowProcedures_;
  bool callsProcedures_ = false;
  size_t i_ = 0;
  int depth_ = 0;
  std::vector<NameRef> names_;
  std::vector<std::vector<std::string>> params_;  // argument names of the open block literals
};

}  // namespace

ParseResult Parse(const std::vector<Token>& tokens, bool allowProcedures) {
  return Parser(tokens, allowProcedures).run();
}

}  // namespace rt::expr
