#pragma once

#include <QObject>
#include <QString>
#include <QUuid>

namespace cadrel::core {

class LibraryStore;
struct StoreChanges;

// Follows a create that an online save handed over to the outbox (its answer was lost, or it waits
// behind earlier creates) until the outbox settles it, so what the user reads follows the state:
// made once its operation is gone from the outbox (the drain found the service's copy, or sent it
// again, and stored the record in the same commit), refused once the service said no to it for
// good. Nothing is reported when the store is emptied (the account ended here). Main thread only.
class HandedOverCreate : public QObject {
    Q_OBJECT

public:
    // Reports at once (from the event loop) when the operation is already settled.
    HandedOverCreate(LibraryStore& store, const QUuid& op, QObject* parent = nullptr);

    // The service's reason when it refused the create (the operation kept as failed).
    static QString refusedText(const QString& reason);

signals:
    void made();
    void refused(const QString& message);

private:
    void look(const StoreChanges* changes);

    LibraryStore& m_store;
    QUuid m_op;
    bool m_done = false;
};

} // namespace cadrel::core
