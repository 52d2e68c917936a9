#pragma once

#include "app/outputs/OutputsServices.h"
#include "core/store/CachedPrompt.h"

#include <QWidget>

class QLabel;

namespace cadrel::theme {
class OutputTypeBadge;
}

namespace cadrel::app {

class LibraryIndex;
class OutputView;

// A prompt's sample output, read-only: its output type's badge over the output drawn by
// OutputView, or a short empty state when there is none. It follows the prompt's changes (a sync
// or another window's edit) through the library index.
class PromptOutputPane : public QWidget {
    Q_OBJECT
public:
    PromptOutputPane(OutputsServices services, LibraryIndex& index, core::CachedPromptPtr prompt,
                     QWidget* parent = nullptr);

    OutputView* outputView() const { return m_output; }
    QWidget* emptyState() const { return m_empty; }

    void refresh();

private:
    core::CachedPromptPtr m_prompt;
    theme::OutputTypeBadge* m_badge;
    OutputView* m_output;
    QWidget* m_empty;
    QLabel* m_emptyTitle;
    QLabel* m_emptyLine;
};

} // namespace cadrel::app
