#include "app/sidebar/SidebarSelection.h"

namespace cadrel::app {

SidebarSelection::SidebarSelection(QObject* parent) : QObject(parent) {}

void SidebarSelection::setScope(LibraryScope scope) {
    if (m_scope == scope)
        return;
    m_scope = scope;
    emit scopeChanged();
}

void SidebarSelection::setCollectionId(std::optional<qint64> id) {
    if (m_collectionId == id)
        return;
    m_collectionId = id;
    emit collectionIdChanged();
}

void SidebarSelection::setSection(LibrarySection section) {
    if (m_section == section)
        return;
    m_section = section;
    emit sectionChanged();
}

bool SidebarSelection::isScopeSelected(LibraryScope scope) const {
    return m_section == LibrarySection::prompts && m_scope == scope && !m_collectionId;
}

void SidebarSelection::selectScope(LibraryScope scope) {
    setSection(LibrarySection::prompts);
    setScope(scope);
    setCollectionId(std::nullopt);
}

void SidebarSelection::selectStitches() {
    setSection(LibrarySection::stitches);
    setCollectionId(std::nullopt);
}

void SidebarSelection::selectCollection(qint64 id) {
    setSection(LibrarySection::prompts);
    setCollectionId(id);
}

} // namespace cadrel::app
