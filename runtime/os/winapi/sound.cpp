/*
 * Rings the desktop bell through Qt's event queue and hands sound files to a separate player
 * program, so neither call waits for the sound to end.
 */
#include "runtime/os/winapi/sound.h"

#include <sys/stat.h>

#include <QApplication>
#include <QMetaObject>

#include "runtime/os/winapi/launch.h"

namespace rt {

void Tone(double, double) {
  // The bell belongs to the Qt thread; queue it there.
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
    QMetaObject::invokeMethod(app, [] { QApplication::beep(); }, Qt::QueuedConnection);
  }
}

namespace os {

bool PlaySoundFile(const std::string& path) {
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  for (const char* player : {"pw-play", "paplay", "aplay"}) {
    const std::string program = FindProgram(player);
    // The first player found decides the result; if it cannot be started, the later ones are not
    // tried.
    if (!program.empty()) return StartDetached(program, {path}, "");
  }
  return false;
}

}  // namespace os
}  // namespace rt
