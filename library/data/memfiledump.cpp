/*
 * Restores a memory-variable file into the running program under a filter and prints the variables
 * that this added. The names in use are noted before the restore and compared after it, and the
 * difference gives the values to list. Each value becomes text by recursion over arrays, with one
 * more blank of indent per level; objects give their class name and, on request, the headings of a
 * class description. The attribute decoder serves the entries of such descriptions.
 */
#include "library/data/memfiledump.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "library/util/valuetext.h"
#include "runtime/core/array.h"
#include "runtime/core/callstack.h"
#include "runtime/core/memvar.h"
#include "runtime/core/numtext.h"
#include "runtime/core/object.h"
#include "runtime/core/text.h"
#include "runtime/os/files.h"
#include "runtime/os/programinfo.h"

namespace {

constexpr const char* kNewLine = "\r\n";

using Attributes = std::vector<std::pair<const char*, int>>;
// The order matters to ChkAttr, which takes the first entry that fits: the numbers fall from first
// to last, so 48 is tried before 32 and 16, and 3 before 2 and 1.
const Attributes kMemberAttributes = {{"VAR_CLASS_SHARED", 2816}, {"VAR_CLASS", 768},        {"VAR_INSTANCE", 256},
                                      {"VAR_ASSIGN_EXPORTED", 48}, {"VAR_ASSIGN_PROTECTED", 32}, {"VAR_ASSIGN_HIDDEN", 16},
                                      {"CLASS_EXPORTED", 3},       {"CLASS_PROTECTED", 2},       {"CLASS_HIDDEN", 1}};
const Attributes kMethodAttributes = {{"METHOD_ASSIGN", 2048}, {"METHOD_ACCESS", 1024}, {"METHOD_CLASS", 32},
                                      {"METHOD_INSTANCE", 16}, {"CLASS_EXPORTED", 3},   {"CLASS_PROTECTED", 2},
                                      {"CLASS_HIDDEN", 1}};

std::string Line(int indent, const std::string& text) { return kNewLine + std::string(size_t(std::max(indent, 0)), ' ') + text; }

std::string NamedEntries(const char* heading, const rt::ArrayPtr& entries, int nIndent, int which) {
  std::string out = Line(nIndent, heading);
  for (const rt::Value& entry : entries ? entries->items : std::vector<rt::Value>{}) {
    rt::ArrayPtr pair = entry.isArray() ? entry.array() : rt::NewArray();
    std::string name = pair->get(1).textOr("");
    // Pads the name to 20 characters so the attributes line up; a longer name keeps its full
    // length.
    name.resize(std::max<size_t>(name.size(), 20), ' ');
    out += Line(nIndent + 1, name + ChkAttr(pair->get(2).numOr(0), which));
  }
  return out;
}

}  // namespace

std::vector<std::string> SaveStatus() { return rt::MemvarNames(); }

// Keeps the order of MemvarNames and compares names exactly; a name that has gone since aStatus
// was taken is not reported.
std::vector<std::string> ChangedStatus(const std::vector<std::string>& aStatus) {
  std::vector<std::string> added;
  for (const std::string& name : SaveStatus()) {
    if (std::find(aStatus.begin(), aStatus.end(), name) == aStatus.end()) added.push_back(name);
  }
  return added;
}

rt::ArrayPtr ReadAnyQVFFile(const std::string& cQVFFile) {
  RT_PROC("READANYQVFFILE");
  const std::vector<std::string> before = SaveStatus();
  // Both sides are compared in upper case, so a name in use keeps out the one in the file whatever
  // the case of either.
  auto unused = [&](const std::string& name) {
    return std::none_of(before.begin(), before.end(), [&](const std::string& n) { return rt::Upper(n) == rt::Upper(name); });
  };
  rt::ArrayPtr values = rt::NewArray();
  if (!rt::RestoreMemvars(rt::os::ResolvePath(cQVFFile), unused)) return values;
  for (const std::string& name : ChangedStatus(before)) values->items.push_back(rt::MemvarGet(name));
  return values;
}

// An array writes its count and then each element one level deeper: {5, {7}} at indent 1 gives "A
// -> 2 elements" after one blank, the 5 and "A -> 1 elements" after two, and the 7 after three.
std::string DumpDataOfAnyComplexity(const rt::Value& xData, const rt::Value& nIndent, const rt::Value& lDumpObjects) {
  const int indent = static_cast<int>(nIndent.numOr(1));
  const char type = xData.typeLetter();
  if (type == 'A') {
    std::string out = Line(indent, "A -> " + std::to_string(xData.array()->size()) + " elements");
    for (const rt::Value& element : xData.array()->items) out += DumpDataOfAnyComplexity(element, rt::Value(indent + 1), lDumpObjects);
    return out;
  }
  if (type == 'O') {
    std::string out = Line(indent, "O -> " + xData.object()->className());
    // Runtime objects carry no class description: the headings stand alone.
    if (lDumpObjects.logicalOr(false)) {
      out += DumpSuperClasses(nullptr, indent + 1) + DumpMembers(nullptr, indent + 1) + DumpMethods(nullptr, indent + 1);
    }
    return out;
  }
  return Line(indent, std::string(1, type) + " -> " + ToText(xData));
}

std::string DumpSuperClasses(const rt::ArrayPtr& aSuperClasses, int nIndent) {
  std::string out = Line(nIndent, "SuperClasses");
  for (const rt::Value& c : aSuperClasses ? aSuperClasses->items : std::vector<rt::Value>{}) {
    out += Line(nIndent + 1, c.isObject() ? c.object()->className() : c.textOr(""));
  }
  return out;
}

std::string DumpMembers(const rt::ArrayPtr& aMembers, int nIndent) { return NamedEntries("iVars", aMembers, nIndent, 1); }

std::string DumpMethods(const rt::ArrayPtr& aMethods, int nIndent) { return NamedEntries("methods", aMethods, nIndent, 2); }

// Takes the number apart from the largest value down. For members, 305 fits 256 and leaves 49, 48
// leaves 1, and 1 leaves 0, so the names are VAR_INSTANCE, VAR_ASSIGN_EXPORTED and CLASS_HIDDEN.
// Zero or a negative number gives an empty text, and an nWhich other than 2 reads the member list.
std::string ChkAttr(double nAttr, int nWhich) {
  const Attributes& list = nWhich == 2 ? kMethodAttributes : kMemberAttributes;
  std::string names;
  while (nAttr > 0) {
    auto fit = std::find_if(list.begin(), list.end(), [&](const auto& a) { return a.second <= nAttr; });
    // A rest between 0 and 1 fits no entry, and there is then nothing to read a name from.
    if (fit == list.end()) break;
    names += std::string(fit->first) + " | ";
    nAttr -= fit->second;
  }
  return names;
}

void dumpqvf(const rt::Value& cFile, const rt::Value& cDumpObjects) {
  RT_PROC("DUMPQVF");
  const bool objects = !cDumpObjects.isNil() && !rt::Empty(cDumpObjects);
  std::string out = std::string(kNewLine) + "Halden (R) DumpSymbol Version  " + rt::os::RuntimeVersionText() + kNewLine +
                    "Varnholt memory-variable file listing" + kNewLine;
  for (const rt::Value& value : ReadAnyQVFFile(cFile.textOr("test.qvf"))->items) {
    out += DumpDataOfAnyComplexity(value, rt::Value(1), rt::Value(objects)) + kNewLine + std::string(19, '-');
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}
