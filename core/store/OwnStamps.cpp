#include "core/store/OwnStamps.h"

#include "core/store/LibraryStore.h"

#include <algorithm>

namespace cadrel::core {

OwnStamps::OwnStamps(LibraryStore& store) : QObject(&store) {
    connect(&store, &LibraryStore::changed, this, [this](const StoreChanges& changes) {
        if (changes.cleared)
            m_moves.clear();
    });
}

OwnStamps& OwnStamps::of(LibraryStore& store) {
    if (auto* attached = store.findChild<OwnStamps*>(QString(), Qt::FindDirectChildrenOnly))
        return *attached;
    return *new OwnStamps(store);
}

void OwnStamps::moved(qint64 promptId, const QString& from, const QString& to) {
    if (from == to)
        return;
    QList<std::pair<QString, QString>>& moves = m_moves[promptId];
    // Copied: a stamp read out of an answer may only view that answer's bytes.
    moves.append({QString(from.constData(), from.size()), QString(to.constData(), to.size())});
    if (moves.size() > keptPerPrompt)
        moves.remove(0, moves.size() - keptPerPrompt);
}

std::optional<QString> OwnStamps::reachedFrom(qint64 promptId, const std::optional<QString>& from) const {
    const auto found = m_moves.constFind(promptId);
    if (!from || found == m_moves.cend())
        return from;
    QString at = *from;
    // Each step takes the latest move out of where the walk stands; a service that gave a stamp
    // twice cannot make the walk go round for ever.
    for (qsizetype steps = 0; steps < found->size(); ++steps) {
        const auto next =
            std::find_if(found->crbegin(), found->crend(),
                         [&](const std::pair<QString, QString>& move) { return move.first == at; });
        if (next == found->crend())
            break;
        at = next->second;
    }
    return at;
}

} // namespace cadrel::core
