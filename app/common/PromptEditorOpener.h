#pragma once

#include <QObject>

class QWidget;

namespace cadrel::app {

// Opens the prompt editor for code that must not know the editor (the detail view's Edit, Ctrl+E):
// a sheet over `over`, closed by the editor's own Save or Cancel. The application's opener is
// built by the composition root.
class PromptEditorOpener : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The edit form of the cached prompt; nothing happens for a prompt that is not cached.
    virtual void editPrompt(qint64 id, QWidget* over) = 0;
    // A blank new prompt.
    virtual void newPrompt(QWidget* over) = 0;

signals:
    // After a save, with the prompt's id.
    void promptSaved(qint64 id);
};

} // namespace cadrel::app
