/*
 * Cuts expression text into tokens in one pass from left to right. The main loop skips blanks and
 * lets the first character of what remains choose between number, dotted word, name, text literal
 * and symbol. These cases share one index into the source, which each success moves past its
 * token. The first fault ends the pass with a message and position; otherwise a closing End token
 * is added.
 */
#include "runtime/expr/lexer.h"

#include <cctype>

#include "runtime/core/text.h"

namespace rt::expr {
namespace {

// The cast matters here and below: these functions are undefined for negative values, which bytes
// above 127 give where char is signed.
bool isNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)); }

// True when the last token ends an operand, so that "[" cannot open a text.
bool endsOperand(const std::vector<Token>& tokens) {
  if (tokens.empty()) return false;
  switch (tokens.back().kind) {
    case Tok::Number: case Tok::Text: case Tok::Name: case Tok::True: case Tok::False:
    case Tok::RParen: case Tok::RBrace:
      return true;
    default:
      return false;
  }
}

// The dotted words: .T. .F. .Y. .N. .AND. .OR. .NOT.
bool dottedWord(std::string_view word, Tok& kind) {
  static constexpr struct {
    std::string_view word;
    Tok kind;
  } kWords[] = {{"T", Tok::True},  {"Y", Tok::True}, {"F", Tok::False},  {"N", Tok::False},
                {"AND", Tok::And}, {"OR", Tok::Or},  {"NOT", Tok::Not}};
  std::string upper = Upper(word);
  for (const auto& w : kWords) {
    if (upper == w.word) {
      kind = w.kind;
      return true;
    }
  }
  return false;
}

// Operators of one or two characters, longest first.
bool symbol(std::string_view rest, Tok& kind, size_t& length) {
  static constexpr struct {
    std::string_view text;
    Tok kind;
  } kSymbols[] = {
      {"**", Tok::Power},    {"==", Tok::ExactEqual}, {"!=", Tok::NotEqual}, {"<>", Tok::NotEqual},
      {"<=", Tok::LessEqual}, {">=", Tok::GreaterEqual}, {"->", Tok::Alias},
      {"+", Tok::Plus},      {"-", Tok::Minus},       {"*", Tok::Star},      {"/", Tok::Slash},
      {"%", Tok::Percent},   {"^", Tok::Power},       {"=", Tok::Equal},     {"#", Tok::NotEqual},
      {"<", Tok::Less},      {">", Tok::Greater},     {"$", Tok::Contains},  {"!", Tok::Not},
      {"(", Tok::LParen},    {")", Tok::RParen},      {",", Tok::Comma},     {"{", Tok::LBrace},
      {"}", Tok::RBrace},    {"|", Tok::Bar},
  };
  // The first match wins, so a longer symbol must stand before its own beginning: with "<" ahead
  // of "<=", the latter would become two tokens.
  for (const auto& s : kSymbols) {
    // Near the end of the source substr returns what is left, which simply fails to match a longer
    // symbol.
    if (rest.substr(0, s.text.size()) == s.text) {
      kind = s.kind;
      length = s.text.size();
      return true;
    }
  }
  return false;
}

class Lexer {
 public:
  explicit Lexer(std::string_view source) : src_(source) {}

  LexResult run() {
    LexResult result;
    while (true) {
      skipBlanks();
      if (i_ >= src_.size()) break;
      if (!next(result.tokens)) {
        result.ok = false;
        result.error = error_;
        return result;
      }
    }
    // One column past the last byte: for "a +" the End token is at position 4.
    result.tokens.push_back({Tok::End, {}, static_cast<int>(src_.size()) + 1});
    return result;
  }

 private:
  void skipBlanks() {
    while (i_ < src_.size() && (src_[i_] == ' ' || src_[i_] == '\t' || src_[i_] == '\r' ||
                                src_[i_] == '\n'))
      ++i_;
  }

  // Takes a 0-based index, stores it 1-based, and returns false so that callers can return the
  // call itself.
  bool fail(size_t at, std::string message) {
    error_ = {static_cast<int>(at) + 1, std::move(message)};
    return false;
  }

  void push(std::vector<Token>& tokens, Tok kind, size_t start, std::string text) {
    tokens.push_back({kind, std::move(text), static_cast<int>(start) + 1});
  }

  bool next(std::vector<Token>& tokens) {
    size_t start = i_;
    char c = src_[i_];
    // Tried before the dotted words, since both may begin with a point: ".5" is a number, ".T." is
    // not.
    if (isDigit(c) || (c == '.' && i_ + 1 < src_.size() && isDigit(src_[i_ + 1]))) {
      push(tokens, Tok::Number, start, number());
      return true;
    }
    if (c == '.') return dotted(tokens);
    if (isNameStart(c)) {
      while (i_ < src_.size() && isNameChar(src_[i_])) ++i_;
      push(tokens, Tok::Name, start, std::string(src_.substr(start, i_ - start)));
      return true;
    }
    // After an operand "[" falls through to the symbols, which do not include it, so x[1] ends as
    // an unexpected character.
    if (c == '"' || c == '\'' || (c == '[' && !endsOperand(tokens))) {
      char close = c == '[' ? ']' : c;
      // There are no escapes: the literal ends at the first closing mark, so a text containing one
      // kind of quote must be written with another delimiter.
      size_t end = src_.find(close, i_ + 1);
      if (end == std::string_view::npos) return fail(start, "unterminated text literal");
      push(tokens, Tok::Text, start, std::string(src_.substr(i_ + 1, end - i_ - 1)));
      i_ = end + 1;
      return true;
    }
    Tok kind;
    size_t length = 0;
    if (symbol(src_.substr(i_), kind, length)) {
      i_ += length;
      push(tokens, kind, start, std::string(src_.substr(start, length)));
      return true;
    }
    return fail(start, std::string("unexpected character \"") + c + "\"");
  }

  // Digits with an optional fraction; the written form is kept for its decimals.
  std::string number() {
    size_t start = i_;
    while (i_ < src_.size() && isDigit(src_[i_])) ++i_;
    // A point belongs to the number only when a digit follows. "1.AND." therefore gives 1 and
    // .AND., while for ".5" the loop above takes nothing and the fraction is read here.
    if (i_ + 1 < src_.size() && src_[i_] == '.' && isDigit(src_[i_ + 1])) {
      ++i_;
      while (i_ < src_.size() && isDigit(src_[i_])) ++i_;
    }
    return std::string(src_.substr(start, i_ - start));
  }

  bool dotted(std::vector<Token>& tokens) {
    size_t start = i_;
    constexpr size_t kLongestWord = 3;  // AND, NOT
    size_t end = src_.find('.', i_ + 1);
    Tok kind;
    // The next point may belong to something far away, so the length between the two points is
    // checked before the word is compared; for ".OR." it is 2.
    if (end == std::string_view::npos || end - i_ - 1 > kLongestWord || !dottedWord(src_.substr(i_ + 1, end - i_ - 1), kind))
      return fail(start, "unexpected \".\"");
    i_ = end + 1;
    push(tokens, kind, start, std::string(src_.substr(start, i_ - start)));
    return true;
  }

  // Only a view: the source must stay alive during the run. Tokens hold copies and do not depend
  // on it.
  std::string_view src_;
  size_t i_ = 0;
  LexError error_;
};

}  // namespace

LexResult Lex(std::string_view source) { return Lexer(source).run(); }

}  // namespace rt::expr
