#include "core/sync/SendRecord.h"

#include "core/store/JsonText.h"
#include "core/store/KVMetadataKey.h"
#include "core/store/LibraryStore.h"

#include <QFile>
#include <QJsonObject>

#include <ctime>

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
        SendRecord found{
            QUuid::fromString(record.value(QStringLiteral("op")).toString()),
            QDateTime::fromString(record.value(QStringLiteral("at")).toString(), Qt::ISODateWithMs),
            record.value(QStringLiteral("boot")).toString()};
        if (found.op.isNull() || !found.at.isValid())
            return std::nullopt;
        return found;
    } catch (...) {
        return std::nullopt; // unknown: every operation in flight counts as possibly sent
    }
}

void SendRecord::write(LibraryStore& store, const QUuid& op) {
    const QJsonObject record{
        {QStringLiteral("op"), op.toString(QUuid::WithoutBraces)},
        {QStringLiteral("at"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
        {QStringLiteral("boot"), currentBoot()}};
    store.setMetadata(JsonText::writeObject(record), key());
}

void SendRecord::forget(LibraryStore& store) {
    store.setMetadata(std::nullopt, key());
}

const QString& SendRecord::currentBoot() {
    static const QString boot = [] {
        QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromLatin1(file.readAll().trimmed());
    }();
    return boot;
}

QDateTime SendRecord::bootedAt() {
    timespec sinceBoot{};
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (clock_gettime(CLOCK_BOOTTIME, &sinceBoot) != 0)
        return now;
    return now.addMSecs(-(qint64(sinceBoot.tv_sec) * 1000 + sinceBoot.tv_nsec / 1'000'000));
}

} // namespace cadrel::core
