#pragma once

#include "app/sidebar/LibraryScope.h"

#include <QObject>

#include <optional>

namespace cadrel::app {

// The library window's selection as the sidebar reads and writes it: the smart list, the selected
// collection and the section. Each setter emits its signal only on a real change.
class SidebarSelection : public QObject {
    Q_OBJECT

public:
    explicit SidebarSelection(QObject* parent = nullptr);

    LibraryScope scope() const { return m_scope; }
    std::optional<qint64> collectionId() const { return m_collectionId; }
    LibrarySection section() const { return m_section; }

    void setScope(LibraryScope scope);
    void setCollectionId(std::optional<qint64> id);
    void setSection(LibrarySection section);

    // A smart-list row is selected only while the prompts section shows that scope and no collection.
    bool isScopeSelected(LibraryScope scope) const;
    // Smart-list click: prompts section, the scope, no collection (in that order).
    void selectScope(LibraryScope scope);
    // "Stitches" click: the section changes and the collection selection is cleared; the scope stays.
    void selectStitches();
    // Collection click: prompts section, then the collection; the scope is left alone.
    void selectCollection(qint64 id);

signals:
    void scopeChanged();
    void collectionIdChanged();
    void sectionChanged();

private:
    LibraryScope m_scope = LibraryScope::all;
    std::optional<qint64> m_collectionId;
    LibrarySection m_section = LibrarySection::prompts;
};

} // namespace cadrel::app
