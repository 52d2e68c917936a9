#pragma once

#include "app/common/CoroutineGuard.h"
#include "app/sidebar/CollectionEditor.h"
#include "app/sidebar/CollectionIconButton.h"
#include "app/sidebar/EmojiIconPicker.h"

#include <QDialog>
#include <QPointer>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace cadrel::core {
class LibraryStore;
class LocalWrites;
class SyncEngine;
} // namespace cadrel::core

namespace cadrel::app {

// The sheet in which a collection is created (no existing collection, with an optional parent
// preselected) or edited: name, emoji icon and parent. Saving is local-first through
// CollectionEditor; the sheet closes when the save has drained. Closing it earlier does not stop
// the save.
class EditCollectionSheet : public QDialog {
    Q_OBJECT

public:
    EditCollectionSheet(core::LocalWrites& writes, core::SyncEngine& sync, core::CachedCollectionPtr existing,
                        std::optional<qint64> defaultParent, QWidget* parent = nullptr);

    const CollectionEditor& editor() const { return *m_editor; }
    QLineEdit* nameField() const { return m_name; }
    CollectionIconButton* iconButton() const { return m_iconButton; }
    QComboBox* parentPicker() const { return m_parent; }
    QLabel* cycleHint() const { return m_hint; }
    // Why the last save stored nothing; hidden otherwise.
    QLabel* errorLabel() const { return m_error; }
    QPushButton* primaryButton() const { return m_primary; }
    QPushButton* cancelButton() const { return m_cancel; }
    // The open emoji picker, or null.
    EmojiIconPicker* iconPicker() const { return m_picker; }

    void toggleIconPicker();
    // Starts the save and returns at once (nothing happens unless the name allows saving).
    void startSave();

signals:
    // The save has finished (stored, queued, drained); the sheet closes right after.
    void saved();

private:
    void buildParentChoices();
    void refresh();
    void setIcon(const std::optional<QString>& icon);
    static QCoro::Task<void> runSave(std::shared_ptr<CollectionEditor> editor, core::LocalWrites& writes,
                                     core::SyncEngine& sync, CoroutineGuard<EditCollectionSheet> sheet);

    core::LibraryStore& m_store;
    core::LocalWrites& m_writes;
    core::SyncEngine& m_sync;
    std::shared_ptr<CollectionEditor> m_editor;
    QLineEdit* m_name;
    CollectionIconButton* m_iconButton;
    QComboBox* m_parent;
    QLabel* m_hint;
    QLabel* m_error;
    QPushButton* m_cancel;
    QPushButton* m_primary;
    QPointer<EmojiIconPicker> m_picker;
};

} // namespace cadrel::app
