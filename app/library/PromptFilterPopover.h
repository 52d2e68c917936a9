#pragma once

#include "app/library-model/LibraryWindowState.h"

#include <QFrame>
#include <QPointer>

class QScrollArea;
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
    // The scrolled page holding every section; the popover is as tall as it, up to the screen.
    QWidget* content() const { return m_content; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void rebuild();
    QWidget* section(const QString& title, QLayout* content);

    void fitHeight();

    QPointer<LibraryWindowState> m_state;
    QScrollArea* m_scroll;
    QWidget* m_content;
    QVBoxLayout* m_layout;
};

} // namespace cadrel::app
