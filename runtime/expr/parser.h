#pragma once
// Builds the node tree of an expression from its tokens.
//
// Precedence, lowest first; operators of one level apply left to right:
//   .OR.   .AND.   .NOT. !   = == != <> # < <= > >= $   + -   * / %   ** ^   unary + -
// Operands: literals ('..' ".." [..] 12.50 .T. .F. .Y. .N. NIL), names
// (field, alias->field, FIELD->name, M->variable), calls, ( list ),
// arrays {a, b} and blocks {|args| list}. A list "a, b" gives its last value.

#include <string>
#include <vector>

#include "runtime/expr/lexer.h"
#include "runtime/expr/node.h"

namespace rt::expr {

struct ParseResult {
  NodePtr root;                // null on failure
  std::vector<NameRef> names;  // the name slots the tree refers to
  int errorPos = 0;            // 1-based column of the fault
  std::string errorMessage;
  int errorCode = 0;           // gen:: code of the fault
  bool callsProcedures = false;
};

// REQUIRES: tokens end with Tok::End. Registered procedures are callable only
// with `allowProcedures`.
ParseResult Parse(const std::vector<Token>& tokens, bool allowProcedures);

}  // namespace rt::expr
