#include "runtime/gui/controls/gui3state.h"

#include <QCheckBox>

namespace rt {

// The program counts 0 not marked, 1 marked, 2 undetermined; Qt counts
// unchecked 0, partly 1, checked 2.
namespace {
constexpr int kProgramOf[] = {0, 2, 1};
}  // namespace

namespace {

// A click goes from not marked to marked to undetermined and round again.
class ThreeStateBox : public QCheckBox {
 public:
  using QCheckBox::QCheckBox;

 protected:
  void nextCheckState() override {
    static constexpr Qt::CheckState kNext[] = {Qt::Checked, Qt::Unchecked, Qt::PartiallyChecked};
    setCheckState(kNext[checkState()]);  // indexed by unchecked 0, partly 1, checked 2
  }
};

}  // namespace

QAbstractButton* Gui3State::makeButton(QWidget* parentWidget) {
  auto* box = new ThreeStateBox(parentWidget);
  box->setTristate(true);
  return box;
}

Value Gui3State::stateValue(int checkState) const { return Value(kProgramOf[checkState % 3]); }

int Gui3State::checkStateOf(const Value& value) const {
  int state = value.intOr(0);
  return state >= 0 && state <= 2 ? kProgramOf[state] : 0;
}

}  // namespace rt
