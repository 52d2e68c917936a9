#pragma once

#include "app/platform/SelectionReader.h"

namespace cadrel::app {

// Reads the selection through Qt's clipboard; needs a QGuiApplication.
class ClipboardSelectionReader : public SelectionReader {
public:
    QString selectedText() const override;
};

} // namespace cadrel::app
