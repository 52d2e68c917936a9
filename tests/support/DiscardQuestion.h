#pragma once

#include "tests/support/WaitUntil.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

namespace cadrel::test {

// The question a prompt form asks before it throws away what was typed, once it shows; null when
// none came.
inline QMessageBox* shownDiscardQuestion() {
    const auto shown = [] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(top);
            if (box && box->objectName() == QStringLiteral("discardQuestion") && box->isVisible())
                return box;
        }
        return static_cast<QMessageBox*>(nullptr);
    };
    waitUntil([&] { return shown() != nullptr; });
    return shown();
}

} // namespace cadrel::test
