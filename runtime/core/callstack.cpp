/*
 * Keeps one stack of frames per thread: a ProcFrame pushes on construction and pops on
 * destruction, so frames must end in reverse order, on their own thread.
 */
#include "runtime/core/callstack.h"

#include <vector>

namespace rt {
namespace {

struct Frame {
  const char* name;
  int line;
};

thread_local std::vector<Frame> tStack;

const Frame* frameAt(int level) {
  if (level < 0 || static_cast<size_t>(level) >= tStack.size()) return nullptr;
  // Level 0 is the last frame pushed; with three frames, level 2 is index 0.
  return &tStack[tStack.size() - 1 - static_cast<size_t>(level)];
}

}  // namespace

ProcFrame::ProcFrame(const char* name, int line) { tStack.push_back({name, line}); }
ProcFrame::~ProcFrame() { tStack.pop_back(); }
void ProcFrame::setLine(int line) { tStack.back().line = line; }

std::string ProcName(int level) {
  const Frame* f = frameAt(level);
  return f ? std::string(f->name) : std::string();
}

int ProcLine(int level) {
  const Frame* f = frameAt(level);
  return f ? f->line : 0;
}

}  // namespace rt
