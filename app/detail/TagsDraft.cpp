/*
 * Builds up a tag list from typed text, with submit() and committed() both going through add(),
 * which ignores an empty or repeated tag.
 */
#include "app/detail/TagsDraft.h"

#include "core/models/TextRules.h"

namespace cadrel::app {

QString TagsDraft::normalized(const QString& text) {
    return core::TextRules::trimHorizontal(text).toLower();
}

void TagsDraft::add(const QString& text) {
    const QString tag = normalized(text);
    if (tag.isEmpty() || m_tags.contains(tag))
        return;
    m_tags.append(tag);
}

void TagsDraft::remove(const QString& tag) {
    m_tags.removeAll(tag);
}

bool TagsDraft::submit(const QString& input) {
    if (core::TextRules::isHorizontalBlank(input))
        return false;
    // A repeated tag is dropped here but still counts as handled, so the field empties.
    add(input);
    return true;
}

QStringList TagsDraft::committed(const QString& input) {
    if (!core::TextRules::isHorizontalBlank(input))
        add(input);
    return m_tags;
}

} // namespace cadrel::app
