#pragma once
// Brings the program's end as the engine makes the `at`th write to a file
// whose name ends in `suffix`: in the middle of an import's row.

#include <functional>
#include <string>
#include <utility>

#include "runtime/os/diskrecorder.h"

namespace client::testing {

class EndAtWrite : public rt::os::DiskRecorder {
 public:
  EndAtWrite(std::string suffix, int at, std::function<void()> end)
      : suffix_(std::move(suffix)), at_(at), end_(std::move(end)) {
    rt::os::RecordDiskChanges(this);
  }
  ~EndAtWrite() override { rt::os::RecordDiskChanges(nullptr); }
  EndAtWrite(const EndAtWrite&) = delete;
  EndAtWrite& operator=(const EndAtWrite&) = delete;

  void record(const rt::os::DiskChange& change) override {
    if (change.kind == rt::os::DiskChange::Kind::kWrite && change.path.ends_with(suffix_) && ++writes_ == at_) end_();
  }

 private:
  std::string suffix_;
  int at_;
  std::function<void()> end_;
  int writes_ = 0;
};

}  // namespace client::testing
