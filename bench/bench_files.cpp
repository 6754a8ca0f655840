// The name resolver sits under every file operation: an exact hit, a name
// found only without regard to case in a large folder, and a wildcard test.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/os/files.h"

namespace {

// A folder with `count` files A0000.DBF, A0001.DBF, ...; removed at exit.
class Folder {
 public:
  explicit Folder(int count) {
    std::string pattern = (std::filesystem::temp_directory_path() / "bench_files_XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    for (int i = 0; i < count; ++i) std::ofstream(root_ + "/" + name(i));
  }
  ~Folder() { std::filesystem::remove_all(root_); }
  static std::string name(int i) {
    std::string digits = std::to_string(10000 + i).substr(1);
    return "A" + digits + ".DBF";
  }
  std::string root_;
};

void BM_ResolveExact(benchmark::State& state) {
  Folder folder(static_cast<int>(state.range(0)));
  std::string path = folder.root_ + "/" + Folder::name(7);
  for (auto _ : state) benchmark::DoNotOptimize(rt::os::ResolvePath(path));
}
BENCHMARK(BM_ResolveExact)->Arg(10)->Arg(2000);

void BM_ResolveOtherCase(benchmark::State& state) {
  Folder folder(static_cast<int>(state.range(0)));
  std::string path = folder.root_ + "/a0007.dbf";
  for (auto _ : state) benchmark::DoNotOptimize(rt::os::ResolvePath(path));
}
BENCHMARK(BM_ResolveOtherCase)->Arg(10)->Arg(2000);

void BM_FileWildcard(benchmark::State& state) {
  Folder folder(static_cast<int>(state.range(0)));
  std::string pattern = folder.root_ + "/*.ntx";
  for (auto _ : state) benchmark::DoNotOptimize(rt::File(pattern));
}
BENCHMARK(BM_FileWildcard)->Arg(10)->Arg(2000);

}  // namespace

BENCHMARK_MAIN();
