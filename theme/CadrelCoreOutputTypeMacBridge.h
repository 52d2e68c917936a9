#pragma once

#include "core/models/OutputType.h"

#include <QColor>

// The colours that mark each output type: badge background and tint, and an accent.
namespace cadrel::theme::CadrelCoreOutputTypeMacBridge {

QColor backgroundColor(core::OutputType type);
QColor tintColor(core::OutputType type);
QColor textColor(core::OutputType type); // the tint
const QColor& accentColor(core::OutputType type);

} // namespace cadrel::theme::CadrelCoreOutputTypeMacBridge
