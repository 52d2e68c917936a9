#pragma once

#include "app/library-model/LibraryWindowState.h"

#include <QFrame>
#include <QPointer>

class QVBoxLayout;

namespace cadrel::app {

class LibraryWindowState;

// The filter and sort popover of the prompt list: output type, tags, model, status flags and sort
// order, edited in place on the window state, with the result count in its footer. Rebuilt from
// the state after every change.
class PromptFilterPopover : public QFrame {
    Q_OBJECT

public:
    explicit PromptFilterPopover(LibraryWindowState* state, QWidget* parent = nullptr);

    QString summaryText() const;

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void rebuild();
    QWidget* section(const QString& title, QLayout* content);

    QPointer<LibraryWindowState> m_state;
    QVBoxLayout* m_layout;
};

} // namespace cadrel::app
