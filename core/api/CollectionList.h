#pragma once

#include "core/models/PromptCollection.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace cadrel::core {

// The service's collection list read record by record: one record that does not decode (a number
// where the icon's text belongs) is set apart, with what can be told of it, instead of failing the
// whole list, so the sync engine can pass over that one and go on with the others.
struct CollectionList {
    // A listed record that could not be read.
    struct Unreadable {
        // Its "id" and "name", when those at least are readable.
        std::optional<qint64> id;
        std::optional<QString> name;
        // Why it could not be read, in the words a decoding error uses.
        QString reason;
    };

    QList<PromptCollection> collections;
    QList<Unreadable> unreadable;

    const PromptCollection* find(qint64 id) const;
    // The unreadable record that is, or may be, collection `id`: one whose id cannot be read may be
    // any collection the list does not name readably, so it is never taken for a deletion.
    const Unreadable* findUnreadable(qint64 id) const;

    // Throws DecodingError only when the answer is no list at all.
    static CollectionList decode(const QByteArray& body);
};

} // namespace cadrel::core
