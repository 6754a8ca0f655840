/*
 * Gives a test its own directory: the constructor makes it, file() turns a name into a full path
 * inside it, and read() and write() move whole files as raw bytes.
 */
#pragma once
// A fresh folder under the system's temporary folder, removed with the object.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class TempFolder {
 public:
  TempFolder() {
    static int serial = 0;
    // The process id keeps test programs running at once apart; the serial number does so for
    // several folders in one process.
    path_ = std::filesystem::temp_directory_path() /
            ("util_test_" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    // Owner rights come back first, as a folder without them could not be emptied; failures go to
    // ec instead of throwing.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string file(const std::string& name) const { return (path_ / name).string(); }

  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }

 private:
  std::filesystem::path path_;
};
