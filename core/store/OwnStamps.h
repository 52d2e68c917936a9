#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>
#include <utility>

namespace cadrel::core {

class LibraryStore;

// The moves of prompts' content stamps that this device's own sends made, as the service's answers
// told them: an update sent on a stamp and taken (the service held that stamp, and its answer
// carries the new one), or a pin, archive, trash or restore whose read-back showed nothing but its
// own effect. An editor open on a prompt tells from these which later stamps cover only the user's
// own changes, never from contents or times. Kept in memory beside the store, for as long as its
// contents: emptied when the store is.
class OwnStamps : public QObject {
    Q_OBJECT

public:
    // The store's, made as its child on first use.
    static OwnStamps& of(LibraryStore& store);

    // The service moved the prompt's stamp from `from` to `to` for a send of this device.
    void moved(qint64 promptId, const QString& from, const QString& to);
    // The stamp the user's own sends led to from `from` (`from` itself when none started there).
    std::optional<QString> reachedFrom(qint64 promptId, const std::optional<QString>& from) const;

    // The moves kept per prompt: an editor open across more of the user's own sends than this meets
    // a conflict it could have been spared, never the other way round.
    static constexpr qsizetype keptPerPrompt = 256;

private:
    explicit OwnStamps(LibraryStore& store);

    QHash<qint64, QList<std::pair<QString, QString>>> m_moves;
};

} // namespace cadrel::core
