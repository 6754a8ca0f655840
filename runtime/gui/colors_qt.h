// Colour numbers as Qt colours. Runtime only.
#pragma once

#include <QColor>
#include <QPalette>
#include <optional>

#include "runtime/gui/colors.h"

namespace rt::gui {

// The palette role of a system colour, empty for an RGB colour or an unknown number.
std::optional<QPalette::ColorRole> SystemColorRole(long long colour);

// The colour a number stands for under `palette` (system colours read from it).
QColor ToQColor(long long colour, const QPalette& palette);

// RGB number of a Qt colour, with bit 24 set.
long long FromQColor(const QColor& colour);

}  // namespace rt::gui
