/*
 * Looks up executables, turns one Windows-style parameter text into an argument list and starts a
 * program detached through Qt, with no state kept between calls.
 */
#include "runtime/os/winapi/launch.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include "runtime/os/programrun.h"

namespace rt::os {

std::string FindProgram(const std::string& name) {
  return name.find('/') != std::string::npos ? std::string() : FindExecutable(name);
}

bool StartDetached(const std::string& program, const std::vector<std::string>& args,
                   const std::string& folder) {
  QStringList list;
  for (const std::string& a : args) list << QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()));
  return QProcess::startDetached(QString::fromUtf8(program.c_str()), list,
                                 QString::fromUtf8(folder.c_str()));
}

std::vector<std::string> SplitParameters(const std::string& text) {
  std::vector<std::string> args;
  std::string current;
  bool inArgument = false;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Backslashes are special only before a double quote: each pair becomes one, and an odd one
    // left over makes the quote literal. Three and a quote give one backslash and a quote; the one
    // in C:\dir stays as it is.
    if (c == '\\') {
      size_t slashes = 0;
      while (i < text.size() && text[i] == '\\') ++slashes, ++i;
      if (i < text.size() && text[i] == '"') {
        current.append(slashes / 2, '\\');
        if (slashes % 2) current += '"';  // an escaped quote
        else --i;                         // the quote is read again below
      } else {
        current.append(slashes, '\\');
        // The inner loop stopped past the last backslash, so step back for the outer ++i.
        --i;
      }
      inArgument = true;
    } else if (c == '"') {
      quoted = !quoted;
      inArgument = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      // Testing the flag instead of the text lets "" yield an empty argument while repeated blanks
      // yield none.
      if (inArgument) args.push_back(current);
      current.clear();
      inArgument = false;
    } else {
      current += c;
      inArgument = true;
    }
  }
  if (inArgument) args.push_back(current);
  return args;
}

}  // namespace rt::os
