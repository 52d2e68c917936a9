#pragma once

#include "theme/LongLineEdit.h"

#include <QWidget>

#include <optional>

class QAbstractButton;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace cadrel::app {

// Chooses a collection icon: the catalogue by category or keyword search, any emoji typed or
// pasted into the custom field, or no icon ("Clear"). Every choice emits `selected` once and then
// `closeRequested`; the picker stores nothing. Its search and custom texts stay while it lives.
class EmojiIconPicker : public QWidget {
    Q_OBJECT

public:
    explicit EmojiIconPicker(std::optional<QString> current, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return m_search; }
    QLineEdit* customField() const { return m_custom; }
    QPushButton* useButton() const { return m_use; }
    // Shown only while there is a current icon (even an empty one).
    QPushButton* clearButton() const { return m_clear; }
    // What the scroll area shows: section titles ("CURRENT", category names in upper case,
    // "CUSTOM EMOJI"), and the catalogue cells with the highlighted ones.
    QStringList sectionTitles() const;
    QList<QAbstractButton*> cells() const;
    QStringList highlightedSymbols() const;

signals:
    void selected(const std::optional<QString>& icon);
    void closeRequested();

private:
    void rebuildSections();
    void addCurrentBlock(QVBoxLayout* layout);
    void addCategory(QVBoxLayout* layout, const QString& name, const QList<QAbstractButton*>& cells);
    void choose(const std::optional<QString>& icon);

    std::optional<QString> m_current;
    theme::LongLineEdit* m_search;
    QToolButton* m_clearQuery;
    QPushButton* m_clear;
    QWidget* m_sections;
    QLineEdit* m_custom;
    QPushButton* m_use;
};

} // namespace cadrel::app
