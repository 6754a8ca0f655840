#pragma once
// A variable and the get/set block over it, as an entry field's data link.

#include "runtime/core/codeblock.h"
#include "runtime/core/value.h"

namespace controlstest {

struct Variable {
  rt::Value value;
  // Reads the value with no argument, writes it with one. The block refers
  // to this variable: keep it where it is while the block is in use.
  rt::Value block() {
    return rt::NewBlock([this](rt::ValueList& args) {
      if (!args.empty()) value = args[0];
      return value;
    });
  }
};

}  // namespace controlstest
