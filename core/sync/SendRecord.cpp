#include "core/sync/SendRecord.h"

#include "core/store/JsonText.h"
#include "core/store/KVMetadataKey.h"
#include "core/store/LibraryStore.h"

#include <QDateTime>
#include <QJsonObject>

namespace cadrel::core {

namespace {

QString key() {
    return QString::fromLatin1(KVMetadataKey::lastSend);
}

} // namespace

std::optional<SendRecord> SendRecord::read(LibraryStore& store) {
    try {
        const std::optional<QString> text = store.metadata(key());
        if (!text)
            return std::nullopt;
        const QJsonObject record = JsonText::readObject(*text);
        SendRecord found{QUuid::fromString(record.value(QStringLiteral("op")).toString()),
                         record.value(QStringLiteral("boot")).toString(), std::nullopt};
        if (found.op.isNull())
            return std::nullopt;
        const QJsonValue sinceBoot = record.value(QStringLiteral("sinceBoot"));
        if (sinceBoot.isDouble() && sinceBoot.toDouble() >= 0)
            found.sinceBoot = std::chrono::milliseconds(sinceBoot.toInteger());
        return found;
    } catch (...) {
        return std::nullopt; // unknown: every operation in flight counts as possibly sent
    }
}

void SendRecord::write(LibraryStore& store, const QUuid& op, const EngineClock& clock) {
    // The wall time is only for people reading the store (and an older version, which needs it to
    // read the record at all); nothing here decides by it.
    const QJsonObject record{{QStringLiteral("op"), op.toString(QUuid::WithoutBraces)},
                             {QStringLiteral("at"), clock.wallTime().toString(Qt::ISODateWithMs)},
                             {QStringLiteral("boot"), clock.boot()},
                             {QStringLiteral("sinceBoot"), qint64(clock.sinceBoot().count())}};
    store.setMetadata(JsonText::writeObject(record), key());
}

void SendRecord::forget(LibraryStore& store) {
    store.setMetadata(std::nullopt, key());
}

bool SendRecord::inBootOf(const EngineClock& clock) const {
    const QString current = clock.boot();
    return !current.isEmpty() && !boot.isEmpty() && boot == current;
}

} // namespace cadrel::core
