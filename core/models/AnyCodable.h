#pragma once

#include <QJsonValue>
#include <QString>
#include <QVariant>

#include <optional>

namespace cadrel::core {

// One free-form JSON value, kept as a plain value so it can go straight into a request body.
// The plain value is a QVariant holding exactly one of: nullptr (JSON null), bool, qint64, double,
// QString, QVariantList or QVariantMap (nested values are plain values too, never boxes).
// Unlike QJsonValue it keeps integers, doubles and booleans apart.
class AnyCodable {
public:
    enum class Kind { null, boolean, integer, double_, string, list, object, other };

    // The JSON null value.
    AnyCodable();
    // Wraps a plain value unchecked; a value of no JSON kind encodes as JSON null.
    explicit AnyCodable(QVariant value);

    // Never fails: every JSON value reads as one of the kinds (an undefined value as null).
    static std::optional<AnyCodable> fromJson(const QJsonValue& value, QString* error = nullptr);
    static AnyCodable decode(const QJsonValue& value);
    static QVariant plainValue(const QJsonValue& value);

    QJsonValue toJson() const;
    static QJsonValue encodePlain(const QVariant& value);

    const QVariant& value() const { return m_value; }
    QVariant toVariant() const { return m_value; }
    Kind kind() const { return kindOf(m_value); }
    static Kind kindOf(const QVariant& value);

    bool isNull() const { return kind() == Kind::null; }
    bool isString() const { return kind() == Kind::string; }
    bool isList() const { return kind() == Kind::list; }
    bool isObject() const { return kind() == Kind::object; }

    bool toBool() const { return m_value.toBool(); }
    qint64 toInteger() const { return m_value.toLongLong(); }
    double toDouble() const { return m_value.toDouble(); }
    QString toString() const { return m_value.toString(); }
    QVariantList toList() const { return m_value.toList(); }
    QVariantMap toMap() const { return m_value.toMap(); }

private:
    QVariant m_value;
};

} // namespace cadrel::core
