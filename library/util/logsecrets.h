#pragma once
// Texts that no log or problem report may write: the scrambler key and the
// service password. Whoever holds one registers it; the writers of logs pass
// every value they write through Redacted. Safe from any thread.

#include <string>
#include <string_view>

namespace util {

// Keeps `secret` out of every log from now on; an empty text is ignored.
void KeepOutOfLogs(std::string_view secret);
// `text`, or "<redacted>" when it holds a registered secret.
std::string Redacted(std::string text);

}  // namespace util
