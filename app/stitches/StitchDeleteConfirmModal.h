#pragma once

#include <QDialog>

#include <functional>

namespace cadrel::app {

// "Delete this stitch?": Delete (or Ctrl+Return) runs onConfirm once, then closes; Cancel and
// Escape only close.
class StitchDeleteConfirmModal : public QDialog {
    Q_OBJECT

public:
    StitchDeleteConfirmModal(std::function<void()> onConfirm, QWidget* parent = nullptr);
    static StitchDeleteConfirmModal* present(std::function<void()> onConfirm, QWidget* parent);

    void confirm();

private:
    std::function<void()> m_onConfirm;
};

} // namespace cadrel::app
