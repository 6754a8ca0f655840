/*
 * Starts a wave file's playback once its resolved path proves to be a regular file.
 */
#include "library/controls/playwav.h"

#include <filesystem>

#include "runtime/os/files.h"
#include "runtime/os/winapi/sound.h"

bool kpPlayWav(const rt::Value& cWavfile) {
  if (!cWavfile.isText()) return false;
  std::string path = rt::os::ResolvePath(cWavfile.text());
  std::error_code error;
  // With error passed, a path that cannot be examined gives false instead of an exception.
  if (!std::filesystem::is_regular_file(path, error)) return false;
  rt::os::PlaySoundFile(path);
  return true;
}
