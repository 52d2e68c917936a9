#pragma once

#include "app/shell/CommandPaletteModel.h"
#include "theme/LongLineEdit.h"

#include <QDialog>

class QLineEdit;
class QListWidget;

namespace cadrel::core {
class LibraryStore;
}

namespace cadrel::app {

class LibraryIndex;

// The command palette sheet over the library window: a search field over the list of commands and
// prompts. Its decisions live in CommandPaletteModel; the prompts follow the store while it is open.
class CommandPalette : public QDialog {
    Q_OBJECT
public:
    struct Services {
        std::function<void()> syncNow;
        std::function<void()> signOut;
        std::function<void(const CommandPaletteModel::Prompt&)> copyPrompt;
    };

    // Lists the library's live prompts (and follows them) through the read model.
    CommandPalette(LibraryIndex& index, Services services, QWidget* parent = nullptr);

    CommandPaletteModel* model() const { return m_model; }
    QLineEdit* searchField() const { return m_search; }
    QListWidget* list() const { return m_list; }

    static QList<CommandPaletteModel::Prompt> livePrompts(LibraryIndex& index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildRows();
    void showSelection();

    LibraryIndex& m_index;
    CommandPaletteModel* m_model;
    theme::LongLineEdit* m_search;
    QListWidget* m_list;
};

} // namespace cadrel::app
