// A second copy of the program for the user-log trim test: in the folder it
// is given, writes `count` notes "probe 1", "probe 2", ... to the user log,
// then prints "done".

#include <unistd.h>

#include <cstdio>
#include <string>

#include "library/data/userlog.h"
#include "runtime/core/value.h"

int main(int argc, char** argv) {
  if (argc != 3 || chdir(argv[1]) != 0) return 2;
  kpSetUserLog(rt::Value(true));
  std::printf("ready\n");
  std::fflush(stdout);
  for (int i = 1; i <= std::stoi(argv[2]); ++i) kpLog(rt::Value("probe " + std::to_string(i)));
  std::printf("done\n");
  return 0;
}
