/*
 * Each of() overload turns an attribute value into the QVariant to bind, and the named functions
 * below turn a column back. Absence travels as a null QVariant that still carries its column's
 * type, and the optional readers give it back as nullopt.
 */
#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <optional>

// Conversions between attribute values and the values bound to and read from SQLite.
// Points in time are stored as UTC milliseconds since the epoch, UUIDs as text without braces.
namespace cadrel::core::SqlValues {

inline QVariant of(const QString& value) {
    return value;
}
inline QVariant of(qint64 value) {
    return value;
}
// SQLite has no boolean type, so true is bound as 1 and false as 0; reading back takes any nonzero
// number as true.
inline QVariant of(bool value) {
    return qint64(value ? 1 : 0);
}
inline QVariant of(const QUuid& value) {
    return value.toString(QUuid::WithoutBraces);
}

// An invalid date has no milliseconds to store, so it becomes null and dateTime() reads it back as
// invalid.
inline QVariant of(const QDateTime& value) {
    return value.isValid() ? QVariant(value.toMSecsSinceEpoch()) : QVariant(QMetaType::fromType<qint64>());
}

inline QVariant of(const std::optional<QString>& value) {
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<QString>());
}

inline QVariant of(const std::optional<qint64>& value) {
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<qint64>());
}

inline QVariant of(const std::optional<QDateTime>& value) {
    return value ? of(*value) : QVariant(QMetaType::fromType<qint64>());
}

inline QString text(const QVariant& v) {
    return v.toString();
}
// A null column reads as 0 here; optionalInteger() keeps the two apart.
inline qint64 integer(const QVariant& v) {
    return v.toLongLong();
}
inline bool boolean(const QVariant& v) {
    return v.toLongLong() != 0;
}
// Text that is not a UUID gives the null QUuid, not an error.
inline QUuid uuid(const QVariant& v) {
    return QUuid::fromString(v.toString());
}

// Null is tested first, since toLongLong() would turn it into 0, the epoch itself. A stored 1500
// reads as 1.5 seconds after the epoch.
inline QDateTime dateTime(const QVariant& v) {
    return v.isNull() ? QDateTime() : QDateTime::fromMSecsSinceEpoch(v.toLongLong(), Qt::UTC);
}

inline std::optional<QString> optionalText(const QVariant& v) {
    return v.isNull() ? std::nullopt : std::optional<QString>(v.toString());
}

inline std::optional<qint64> optionalInteger(const QVariant& v) {
    return v.isNull() ? std::nullopt : std::optional<qint64>(v.toLongLong());
}

inline std::optional<QDateTime> optionalDateTime(const QVariant& v) {
    return v.isNull() ? std::nullopt : std::optional<QDateTime>(dateTime(v));
}

} // namespace cadrel::core::SqlValues
