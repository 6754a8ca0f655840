#pragma once
// A diagnostic listing on standard output of what a memory-variable file
// holds: the variables that restoring it adds, each value written out, arrays
// element by element, objects by class name (and on request their class
// description). Restoring for the listing adds only names not in use, so no
// variable of the running program changes.

#include <string>
#include <vector>

#include "runtime/core/value.h"

// Lists cFile ("test.qvf" when NIL); a non-empty cDumpObjects also lists the
// class description of objects.
void dumpqvf(const rt::Value& cFile = {}, const rt::Value& cDumpObjects = {});
// The values of the variables that restoring cQVFFile added, in list order.
rt::ArrayPtr ReadAnyQVFFile(const std::string& cQVFFile);
// The names of the variables in use.
std::vector<std::string> SaveStatus();
// The names in use now that are not in aStatus.
std::vector<std::string> ChangedStatus(const std::vector<std::string>& aStatus);
// The lines of one value, each begun by CR LF and nIndent (1) blanks.
std::string DumpDataOfAnyComplexity(const rt::Value& xData, const rt::Value& nIndent = {},
                                    const rt::Value& lDumpObjects = {});
// The parts of a class description (arrays of classes, and of {name, attribute}).
std::string DumpSuperClasses(const rt::ArrayPtr& aSuperClasses, int nIndent);
std::string DumpMembers(const rt::ArrayPtr& aMembers, int nIndent);
std::string DumpMethods(const rt::ArrayPtr& aMethods, int nIndent);
// The names that make up attribute number nAttr in list nWhich (1 members,
// 2 methods), each followed by " | ".
std::string ChkAttr(double nAttr, int nWhich);
