/*
 * Copies files, looks up directory entries, checks names and splits paths. kpFcopy reads block by
 * block into an atomic writer and commits only after the last block, so every earlier exit leaves
 * the target uncommitted. Its failures go through one helper that logs, shows a box and yields
 * false. The splitting functions work on the text alone and never look at the disk, while
 * kpTempname probes it for a free name.
 */
#include "library/util/filehelpers.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "library/util/paths.h"
#include "library/util/prompts.h"
#include "library/util/usernotes.h"
#include "runtime/core/array.h"
#include "runtime/os/files.h"

namespace {

constexpr int64_t kDefaultBlock = 4096;

std::string Code() { return std::to_string(rt::FError()); }

// The note goes to the user log first, then the box.
bool Fail(const std::string& note, const std::string& text, const std::string& secondLine) {
  util::UserNote(note);
  util::Notify({text, secondLine});
  // The constant false lets a caller report and return in one statement.
  return false;
}

bool SameFile(std::string_view a, std::string_view b) {
  std::error_code ec;
  // Compares the files themselves, so two spellings of one path count as the same file. With ec
  // given, an error such as a missing file gives false rather than an exception, and the copy goes
  // on to report the problem itself.
  return std::filesystem::equivalent(rt::os::ResolvePath(a), rt::os::ResolvePath(b), ec);
}

size_t LastSeparator(std::string_view path) { return path.find_last_of("\\/"); }

std::string Trimmed(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// The message for the first character of the name (before its extension)
// that is not allowed; "" when all are.
std::string NameFault(const std::string& name, bool blank, bool hyphen, bool underscore) {
  // Checking ends at the first ".", so the extension is never tested. Lower-case letters would be
  // refused here, which is why kpGoodname converts the name first.
  for (char c : name) {
    if (c == '.') break;
    if (c == ' ' && !blank) return "Sorry, no blanks allowed";
    if (c == '-' && !hyphen) return "Sorry, no hyphens allowed";
    if (c == '_' && !underscore) return "Sorry, no underscores allowed";
    bool allowed = c == ' ' || c == '_' || c == '-' || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!allowed) return "Name contains an invalid character";
  }
  return "";
}

}  // namespace

bool kpFcopy(std::string_view cSource, std::string_view cTarget, const rt::Value& nBuffsize, const rt::Value&) {
  // Anything that is not a number of at least 1 takes the default; a fraction is cut off, so 1.9
  // means 1.
  int64_t block = nBuffsize.isNumber() && nBuffsize.num() >= 1 ? int64_t(nBuffsize.num()) : kDefaultBlock;
  if (SameFile(cSource, cTarget)) {
    return Fail("    kpFcopy can`t copy a file onto itself - " + std::string(cSource),
                "kpFcopy can`t copy a file onto itself!", std::string(cSource));
  }
  int source = rt::FOpen(cSource, rt::os::kOpenRead | rt::os::kShareDenyNone);
  if (source < 0) {
    return Fail("    kpFcopy can`t open source file - " + Code(), "kpFcopy can`t open source file!", "DOS error " + Code());
  }
  rt::os::AtomicWriter target(cTarget);
  if (!target.ok()) {
    rt::FClose(source);
    // The writer keeps its own error, separate from rt::FError, which belongs to the source's
    // calls.
    const std::string code = std::to_string(target.error());
    return Fail("    kpFcopy can`t create target file - " + code, "Can`t create target file!", "DOS error " + code);
  }
  std::string buffer;
  bool copied = false;
  for (;;) {
    int64_t read = rt::FRead(source, buffer, block);
    // FRead answers 0 both at the end and on a failure: the last error tells them apart.
    if (rt::FError() != 0) break;
    if (!target.write(std::string_view(buffer).substr(0, size_t(read)))) break;
    // A short block marks the end and is already written when the commit comes. A file of 8192
    // bytes read in blocks of 4096 takes a third read, which gives 0 bytes, writes nothing and
    // commits.
    if (read < block) {
      copied = target.commit();
      break;
    }
  }
  // Taken before the source is closed, so that closing cannot change the reported code. A read
  // error comes first; otherwise the failure was the writer's.
  std::string code = rt::FError() != 0 ? Code() : std::to_string(target.error());
  rt::FClose(source);
  return copied || Fail("    kpFcopy writeErr - " + code, "Warning!  An error has occurred.", "File copy incomplete - " + code);
}

rt::Value kpFileInfo(std::string_view cFilename, const rt::Value& cFlag) {
  std::string flag = cFlag.isText() ? cFlag.text() : "A";
  for (char& c : flag) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::vector<rt::os::DirEntry> found = rt::os::ListDirectory(cFilename);
  rt::os::DirEntry none;
  // The default entry stands in when nothing matches, so the flags below need no separate case.
  // The reference points into found or none, and both last until the return.
  const rt::os::DirEntry& entry = found.empty() ? none : found.front();
  rt::Value size(double(entry.size)), date(entry.date), time(entry.time);
  if (flag == "S") return size;
  if (flag == "D") return date;
  if (flag == "T") return time;
  if (flag == "A") return rt::Value(rt::NewArray({size, date, time}));
  return {};
}

bool kpGoodname(std::string_view cFilename, const rt::Value&, const rt::Value& lBlank, const rt::Value& lHyph,
                const rt::Value& lUnder, const rt::Value& lSuppress) {
  std::string name = Trimmed(cFilename);
  if (name.empty()) return false;
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Blanks are refused unless lBlank allows them, while hyphens and underscores are allowed unless
  // switched off.
  std::string fault = NameFault(name, lBlank.logicalOr(false), lHyph.logicalOr(true), lUnder.logicalOr(true));
  if (fault.empty()) return true;
  if (!lSuppress.logicalOr(false)) util::Notify({fault});
  return false;
}

void kpNameExt(std::string_view cName, std::string& cNameOnly, std::string& cExt) {
  // Splits at the first dot, not the last: "a.tar.gz" gives "a" and ".tar.gz".
  size_t dot = cName.find('.');
  cNameOnly = std::string(cName.substr(0, dot));
  if (dot != std::string_view::npos) cExt = std::string(cName.substr(dot));
}

std::string kpNameOnly(std::string_view cName) {
  // The folder goes first, so that a dot in a folder name cannot end the result early:
  // "my.dir/file.txt" gives "file".
  size_t separator = LastSeparator(cName);
  std::string_view name = separator == std::string_view::npos ? cName : cName.substr(separator + 1);
  return std::string(name.substr(0, name.find('.')));
}

void kpPathname(std::string_view cPathname, std::string& cPath, std::string& cName) {
  size_t separator = LastSeparator(cPathname);
  if (separator == std::string_view::npos) return;
  // The separator stays with the folder, so cPath + cName gives the input back. A path ending in a
  // separator leaves cName empty.
  cPath = std::string(cPathname.substr(0, separator + 1));
  cName = std::string(cPathname.substr(separator + 1));
}

std::string kpProgPath() { return MyFullPath(); }

std::string kpTempname(const rt::Value& cExt) {
  std::string ext = cExt.textOr("");
  for (int n = 1;; ++n) {
    // The name is only tested, not reserved: until the caller creates the file, a second call
    // gives the same name.
    std::string name = "temp" + std::to_string(n) + ext;
    if (!rt::File(name)) return name;
  }
}
