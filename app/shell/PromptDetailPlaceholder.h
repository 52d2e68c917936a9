#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;

namespace cadrel::core {
class LibraryStore;
}

namespace cadrel::app {

// A prompt-detail window ("promptDetail") until the detail view exists: the cached prompt's title
// and text, read-only, following the store; "Loading…" while the prompt is not cached.
class PromptDetailPlaceholder : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize minimumContentSize{720, 480};

    PromptDetailPlaceholder(core::LibraryStore* store, qint64 promptId, QWidget* parent = nullptr);

    qint64 promptId() const { return m_promptId; }

private:
    void refresh();

    core::LibraryStore* m_store;
    qint64 m_promptId;
    QLabel* m_title;
    QPlainTextEdit* m_text;
};

} // namespace cadrel::app
