// File names handed to Qt and taken back from it. A QString names a file as
// the system does (Qt turns it into native bytes with QFile::encodeName), so
// a program name reaches Qt only through NativeForm's path here, never by
// reading its Windows-1252 bytes as UTF-8.
#pragma once

#include <QFile>
#include <QString>
#include <string>
#include <string_view>

#include "runtime/os/files.h"

namespace rt::os {

// The native path `nativePath` as Qt names it.
inline QString QtNativeName(std::string_view nativePath) {
  return QFile::decodeName(QByteArray(nativePath.data(), static_cast<qsizetype>(nativePath.size())));
}

// The file a program name stands for (resolved as ResolvePath does), as Qt names it.
inline QString ToQtFileName(std::string_view programName) { return QtNativeName(ResolvePath(programName)); }

// A file Qt names, as a program text.
inline std::string FromQtFileName(const QString& file) { return ProgramForm(QFile::encodeName(file).toStdString()); }

}  // namespace rt::os
