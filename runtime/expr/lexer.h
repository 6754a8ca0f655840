#pragma once
// Splits expression text into tokens. Positions are 1-based byte columns, the
// form syntax errors report.

#include <string>
#include <string_view>
#include <vector>

namespace rt::expr {

enum class Tok {
  End,
  Number,   // text holds the digits as written
  Text,     // text holds the contents without delimiters
  Name,     // identifier as written
  True,     // .T. .Y.
  False,    // .F. .N.
  And,      // .AND.
  Or,       // .OR.
  Not,      // .NOT. !
  Plus, Minus, Star, Slash, Percent, Power,  // + - * / % ** ^
  Equal, ExactEqual, NotEqual,               // = == != <> #
  Less, LessEqual, Greater, GreaterEqual,    // < <= > >=
  Contains,                                  // $
  Alias,                                     // ->
  LParen, RParen, Comma, LBrace, RBrace, Bar,
};

struct Token {
  Tok kind = Tok::End;
  std::string text;
  int pos = 0;
};

struct LexError {
  int pos = 0;
  std::string message;
};

// Tokens of `source`, ending with Tok::End; on failure, the first fault.
// A "[" starts a text literal unless it follows an operand.
struct LexResult {
  std::vector<Token> tokens;
  bool ok = true;
  LexError error;
};
LexResult Lex(std::string_view source);

}  // namespace rt::expr
