#include "plugins/qmxmapi/attachmentfiles.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>

#include "runtime/os/file.h"
#include "runtime/os/files.h"

namespace qmx {

namespace {

constexpr char kCopiesFolder[] = "varnholt-mail-XXXXXX";  // mkdtemp's pattern
constexpr size_t kReadChunk = 64 * 1024;

std::string BaseName(const std::string& nativePath) { return nativePath.substr(nativePath.rfind('/') + 1); }

// A file that cannot be attached: `code`, with the problem the user is told.
Submission AttachmentProblem(int32_t code, const std::string& path, const std::string& why) {
  return {code, "The file " + path + " " + why + ": nothing was sent."};
}

// Why the file at `path` could not be opened as `file`.
Submission OpenProblem(const rt::os::File& file, const std::string& path) {
  const int error = file.error();
  if (error == ENOENT || error == ENOTDIR) {
    return AttachmentProblem(kAttachmentNotFound, path, std::string("to attach cannot be found: ") + std::strerror(error));
  }
  struct stat st {};
  if (error == ELOOP && lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    return AttachmentProblem(kAttachmentOpenFailure, path,
                             "to attach is a symbolic link, and the program sends no file through one");
  }
  if (error == rt::os::File::kNotRegular || error == EISDIR)
    return AttachmentProblem(kAttachmentOpenFailure, path, "to attach is no plain file");
  return AttachmentProblem(kAttachmentOpenFailure, path, std::string("to attach cannot be read: ") + std::strerror(error));
}

// Every byte of the open `file`; false when a read fails.
bool ReadWhole(const rt::os::File& file, std::string& bytes) {
  std::string chunk(kReadChunk, '\0');
  for (int64_t at = 0;;) {
    const int64_t got = file.readSomeAt(chunk.data(), chunk.size(), at);
    if (got < 0) return false;
    if (got == 0) return true;
    bytes.append(chunk, 0, static_cast<size_t>(got));
    at += got;
  }
}

// The folders the copies may go under, the first that takes them first.
std::vector<std::string> CopiesParents() {
  std::vector<std::string> parents;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) parents.emplace_back(runtime);
  std::error_code error;
  const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
  parents.push_back(error ? "/tmp" : temporary.string());
  return parents;
}

// A new folder of mode 0700 for the copies; "" after setting `problem`.
std::string MakeCopiesFolder(Submission& problem) {
  std::string last;
  int error = 0;
  for (const std::string& parent : CopiesParents()) {
    std::string pattern = parent + "/" + kCopiesFolder;
    if (mkdtemp(pattern.data())) return pattern;
    last = parent;
    error = errno;
  }
  problem = {kAttachmentWriteFailure, "No folder for the mail program's copies of the files could be made in " +
                                          last + ": " + std::strerror(error) + ". Nothing was sent."};
  return {};
}

// Writes `attachment` as a new file in `folder`; its path, "" after setting `problem`.
std::string WriteCopy(const std::string& folder, const Attachment& attachment, Submission& problem) {
  const std::string path = folder + "/" + attachment.name;
  rt::os::File copy = rt::os::File::Create(path);
  if (copy.valid() && copy.writeAt(attachment.bytes.data(), attachment.bytes.size(), 0)) return path;
  problem = {kAttachmentWriteFailure, "The file " + attachment.name + " could not be copied for the mail program to " +
                                          path + ": " + std::strerror(copy.error()) + ". Nothing was sent."};
  return {};
}

// The folder for the copy of the attachment at `index`: the copies' own, or
// for a name met before in it, a numbered one inside, so that each copy
// keeps its file's name. "" after setting `problem`.
std::string FolderFor(const PrivateCopies& copies, size_t index, bool nameMetBefore, Submission& problem) {
  if (!nameMetBefore) return copies.folder;
  const std::string folder = copies.folder + "/" + std::to_string(index + 1);
  if (mkdir(folder.c_str(), 0700) == 0) return folder;
  problem = {kAttachmentWriteFailure, "The folder " + folder + " for the mail program's copies could not be made: " +
                                          std::strerror(errno) + ". Nothing was sent."};
  return {};
}

}  // namespace

Submission ReadAttachments(const std::vector<std::string>& programPaths, std::vector<Attachment>& attachments) {
  for (const std::string& programPath : programPaths) {
    const std::string path = rt::os::ResolvePath(programPath);
    // Opened once, a link at the name refused and a pipe not waited on: what
    // is read is the file that stood there as it was opened.
    const rt::os::File file = rt::os::File::Open(path, false, false);
    if (!file.valid()) return OpenProblem(file, path);
    Attachment attachment{BaseName(path), {}};
    if (!ReadWhole(file, attachment.bytes))
      return AttachmentProblem(kAttachmentOpenFailure, path, "to attach could not be read whole");
    attachments.push_back(std::move(attachment));
  }
  return {kSuccess, ""};
}

Submission CopyAttachments(const std::vector<Attachment>& attachments, PrivateCopies& copies) {
  copies = {};
  if (attachments.empty()) return {kSuccess, ""};
  Submission problem{kSuccess, ""};
  copies.folder = MakeCopiesFolder(problem);
  if (copies.folder.empty()) return problem;
  std::set<std::string> names;
  for (size_t i = 0; i < attachments.size(); ++i) {
    const bool nameMetBefore = !names.insert(attachments[i].name).second;
    const std::string folder = FolderFor(copies, i, nameMetBefore, problem);
    const std::string path = folder.empty() ? "" : WriteCopy(folder, attachments[i], problem);
    if (path.empty()) {
      RemoveCopies(copies);
      copies = {};
      return problem;
    }
    copies.paths.push_back(path);
  }
  return {kSuccess, ""};
}

void RemoveCopies(const PrivateCopies& copies) {
  if (copies.folder.empty()) return;
  std::error_code ignored;  // a copy left behind stays where only the user reaches it
  std::filesystem::remove_all(copies.folder, ignored);
}

}  // namespace qmx
