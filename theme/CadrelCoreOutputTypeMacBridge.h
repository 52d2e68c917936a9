#pragma once

#include "core/models/OutputType.h"
#include "theme/DynamicColor.h"

#include <QColor>

// The colours that mark each output type: badge background and tint, and an accent. The badge
// colours are pale pills with a deep text in light appearances; in dark ones the pill is the
// tint faded into the window and the text a lighter tint, so a badge never glares out of a dark view.
namespace cadrel::theme::CadrelCoreOutputTypeMacBridge {

DynamicColor backgroundColor(core::OutputType type);
DynamicColor tintColor(core::OutputType type);
DynamicColor textColor(core::OutputType type); // the tint
const QColor& accentColor(core::OutputType type);

} // namespace cadrel::theme::CadrelCoreOutputTypeMacBridge
