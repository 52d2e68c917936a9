#pragma once

#include "tests/support/WaitUntil.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QWidget>

namespace cadrel::test {

// Answers the library window's question before prompts are deleted: the destructive button when
// `agree`, else Cancel. False when no question was shown.
inline bool answerDeleteQuestion(QWidget* window, bool agree) {
    QMessageBox* box = nullptr;
    if (!waitUntil([&] { return (box = window->findChild<QMessageBox*>("deleteConfirmation")) != nullptr; }))
        return false;
    for (QAbstractButton* button : box->buttons()) {
        const bool destructive = box->buttonRole(button) == QMessageBox::DestructiveRole;
        if (destructive == agree) {
            button->click();
            return true;
        }
    }
    return false;
}

} // namespace cadrel::test
