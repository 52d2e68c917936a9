#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace cadrel::app {

class LibraryWindowController;

// The bar under the list in bulk mode: the count of selected visible prompts, Archive or
// Unarchive, Add Tag (with its popover) and Move to Trash. No action asks for confirmation.
class BulkActionBar : public QWidget {
    Q_OBJECT

public:
    explicit BulkActionBar(LibraryWindowController* controller, QWidget* parent = nullptr);

    void refresh();

    QPushButton* archiveButton() const { return m_archive; }
    QPushButton* addTagButton() const { return m_addTag; }
    QPushButton* trashButton() const { return m_trash; }
    QWidget* tagPopover() const { return m_popover; }
    QLineEdit* tagField() const { return m_field; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildPopover();
    void placeCount();

    LibraryWindowController* m_controller;
    QVBoxLayout* m_column = nullptr;
    QHBoxLayout* m_row = nullptr;
    QLabel* m_count;
    QPushButton* m_archive;
    QPushButton* m_addTag;
    QPushButton* m_trash;
    QWidget* m_popover = nullptr;
    QLabel* m_heading = nullptr;
    QLineEdit* m_field = nullptr;
    QPushButton* m_add = nullptr;
};

} // namespace cadrel::app
