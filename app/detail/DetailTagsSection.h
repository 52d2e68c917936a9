#pragma once

#include "app/detail/TagsDraft.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace cadrel::theme {
class FlowLayout;
}

namespace cadrel::app {

// The TAGS section: the prompt's tags as chips; a double click opens the editor on a working
// list that reaches the prompt only when committed.
class DetailTagsSection : public QWidget {
    Q_OBJECT

public:
    explicit DetailTagsSection(QWidget* parent = nullptr);

    void setTags(const QStringList& tags);
    void beginEdit(const QStringList& tags);
    void closeEdit();
    bool isEditing() const { return m_editing; }
    void showSaved(bool shown);

    const TagsDraft& draft() const { return m_draft; }
    TagsDraft& draft() { return m_draft; }
    QLineEdit* input() const { return m_input; }
    // The list to store on Save (a typed tag added first); empties the field.
    QStringList takeCommitted();

signals:
    void editRequested();
    void commitRequested();
    void cancelRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void rebuildChips();
    void submitInput();

    QLabel* m_saved;
    QWidget* m_chips;
    theme::FlowLayout* m_chipsLayout;
    QWidget* m_editor;
    QWidget* m_editBox;
    theme::FlowLayout* m_editLayout;
    QLineEdit* m_input;
    QPushButton* m_save;
    QPushButton* m_cancel;
    QStringList m_tags;
    TagsDraft m_draft;
    bool m_editing = false;
};

} // namespace cadrel::app
