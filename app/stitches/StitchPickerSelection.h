#pragma once

#include <QList>
#include <QSet>

#include <optional>

namespace cadrel::app {

// The picker's ordered choice: ids in the order they were chosen; ids already in the chain are
// shown but cannot be chosen.
class StitchPickerSelection {
public:
    explicit StitchPickerSelection(QSet<qint64> alreadyIncluded = {})
        : m_included(std::move(alreadyIncluded)) {}

    const QList<qint64>& order() const { return m_order; }
    bool isIncluded(qint64 id) const { return m_included.contains(id); }
    // The 0-based place in the whole order (filtered-out choices keep theirs).
    std::optional<qsizetype> position(qint64 id) const;
    // Chooses, or unchooses (later choices move up); an included id changes nothing.
    void toggle(qint64 id);

    // What a row's badge shows.
    enum class Badge { included, numbered, none };
    Badge badge(qint64 id) const;

private:
    QSet<qint64> m_included;
    QList<qint64> m_order;
};

} // namespace cadrel::app
