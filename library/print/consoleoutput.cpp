// The engine's console-style output: Q starts a new row, QQ goes on where the
// last output stopped; in ASCII mode both write the sequential text stream.
#include "library/print/kpcprn3.h"
#include "library/util/numbers.h"
#include "runtime/core/callstack.h"
#include "runtime/core/datetext.h"
#include "runtime/os/console.h"

namespace {

// The values' texts joined by one blank; types without a text add nothing
// but keep their blank.
std::string JoinValues(const rt::ValueList& values) {
  std::string text;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += ' ';
    const rt::Value& v = values[i];
    if (v.isText()) text += v.text();
    if (v.isDate()) text += rt::DToC(v.date());
    if (v.isNumber()) text += kpStrnum(v);
    if (v.isLogical()) text += v.logical() ? "T" : "F";
  }
  return text;
}

}  // namespace

void kpcPrn3::PrQ(const std::string& cText) {
  if (ready()) oPS->stringAt(nPtPos + nLeftMar, Y(qRow), cText);
}

void kpcPrn3::Q(const rt::ValueList& values) {
  RT_PROC("kpcPrn3:Q");
  const std::string text = JoinValues(values);
  if (lAscii) {
    rt::QOut({rt::Value(text)});
    return;
  }
  qRow += 1;
  nPtPos = 0;
  if (text.empty()) return;
  PrQ(text);
  nPtPos += static_cast<double>(text.size()) * nQpt;
}

void kpcPrn3::QQ(const rt::ValueList& values) {
  RT_PROC("kpcPrn3:QQ");
  if (values.empty()) return;
  const std::string text = JoinValues(values);
  if (lAscii) {
    rt::QQOut({rt::Value(text.empty() ? std::string(" ") : text)});
    return;
  }
  if (qRow == 0) qRow = 1;  // text never goes on the top-margin line
  if (text.empty()) return;
  PrQ(text);
  nPtPos += static_cast<double>(text.size()) * nQpt;
}

double kpcPrn3::QRow() const { return lAscii ? rt::PRow() : qRow; }

double kpcPrn3::QCol() const {
  if (lAscii) return rt::PCol();
  return nPtPos == 0 ? 1 : nPtPos / nQpt + 1;
}

void kpcPrn3::setQprc(const rt::Value& nR, const rt::Value& nC) {
  if (lAscii) {
    rt::SetPrc(nR.intOr(0), nC.intOr(0));
    return;
  }
  if (nR.isNumber()) qRow = nR.num();
  if (nC.isNumber()) nPtPos = nC.num() == 0 ? 0 : (nC.num() - 1) * nQpt;
}
