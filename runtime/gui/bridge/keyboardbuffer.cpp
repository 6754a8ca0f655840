/*
 * Keeps each thread's typed-ahead keys, last key read and key hooks in one thread-local structure
 * reached through state(), so no locking is needed.
 */
#include "runtime/gui/bridge/keyboardbuffer.h"

#include <deque>
#include <map>

namespace rt {
namespace {

struct KeyboardState {
  std::deque<int> buffer;
  int lastKey = 0;
  std::map<int, Value> hooks;
};

KeyboardState& state() {
  thread_local KeyboardState keyboard;
  return keyboard;
}

}  // namespace

void Keyboard(const Value& keys) {
  std::deque<int>& buffer = state().buffer;
  buffer.clear();
  if (keys.isText()) {
    // The cast keeps bytes above 127 positive: 0xE4 gives 228, not -28 where char is signed.
    for (char byte : keys.text()) buffer.push_back(static_cast<unsigned char>(byte));
  } else if (keys.isNumber()) {
    buffer.push_back(keys.intOr(0));
  }
}

int Inkey() {
  KeyboardState& keyboard = state();
  if (keyboard.buffer.empty()) return 0;
  keyboard.lastKey = keyboard.buffer.front();
  keyboard.buffer.pop_front();
  return keyboard.lastKey;
}

int LastKey() { return state().lastKey; }

Value SetKey(int key) {
  auto& hooks = state().hooks;
  auto found = hooks.find(key);
  return found == hooks.end() ? Value() : found->second;
}

// The old hook is read before the table changes, since erasing or assigning would lose it.
Value SetKey(int key, const Value& block) {
  Value old = SetKey(key);
  if (block.isNil())
    state().hooks.erase(key);
  else
    state().hooks[key] = block;
  return old;
}

}  // namespace rt
