#pragma once
// Sounds: the runtime's tone and the playing of sound files.

#include <string>

namespace rt {

// Sounds a short warning signal. The frequency (Hz) and duration (in 1/18 s)
// of the original cannot be honoured by a desktop bell; the call never waits.
void Tone(double frequency, double duration = 1);

namespace os {

// Starts playing the sound file `path` (UTF-8) with the desktop's player and
// does not wait. Returns false when there is no player or no such file.
bool PlaySoundFile(const std::string& path);

}  // namespace os
}  // namespace rt
