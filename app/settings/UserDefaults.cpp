/*
 * Keeps typed preferences in memory and in one JSON file. Reads are answered from memory and
 * convert between the simple kinds where that makes sense. Each change goes through store(), which
 * updates memory, notes the change as unsaved and writes the file, unless a gesture is open and
 * holds the write back until it ends. A save merges the unsaved changes into what the file holds
 * at that moment, and changes that could not be written stay noted for the next save.
 */
#include "app/settings/UserDefaults.h"

#include "core/models/AtomicFileWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <cmath>
#include <limits>

Q_LOGGING_CATEGORY(lcDefaults, "cadrel.defaults")

namespace cadrel::app {

namespace {

// On disk every value is an object of one member naming its kind: {"integer": 3}.
const QString booleanTag = QStringLiteral("boolean");
// These texts are part of the file format. If one is altered, values already saved under the old
// text no longer decode and are skipped on loading.
const QString integerTag = QStringLiteral("integer");
const QString realTag = QStringLiteral("double");
const QString stringTag = QStringLiteral("string");
const QString dataTag = QStringLiteral("data");
const QString arrayTag = QStringLiteral("array");
const QString dictionaryTag = QStringLiteral("dictionary");

QJsonValue encodeReal(double value) {
    // JSON has no NaN or infinities; keep them as text.
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    return value;
}

// Reverses encodeReal: a JSON number is taken as it is, and of the texts just the three spellings
// written there are accepted. Anything else, such as true or "1.5", gives nothing.
std::optional<double> decodeReal(const QJsonValue& value) {
    if (value.isDouble())
        return value.toDouble();
    const QString text = value.toString();
    if (text == QLatin1String("nan"))
        return std::numeric_limits<double>::quiet_NaN();
    if (text == QLatin1String("inf"))
        return std::numeric_limits<double>::infinity();
    if (text == QLatin1String("-inf"))
        return -std::numeric_limits<double>::infinity();
    return std::nullopt;
}

// `value` is already normalised.
QJsonObject encode(const QVariant& value) {
    // kindOf is dereferenced without a check, so a value of an unsupported type must never get
    // here. normalized() ensures that by refusing such values, nested ones included.
    switch (*UserDefaults::kindOf(value)) {
    case UserDefaults::Kind::boolean:
        return {{booleanTag, value.toBool()}};
    case UserDefaults::Kind::integer:
        return {{integerTag, value.toLongLong()}};
    case UserDefaults::Kind::real:
        return {{realTag, encodeReal(value.toDouble())}};
    case UserDefaults::Kind::string:
        return {{stringTag, value.toString()}};
    case UserDefaults::Kind::data:
        // JSON strings hold text and not raw bytes, so the bytes are written as base64.
        return {{dataTag, QString::fromLatin1(value.toByteArray().toBase64())}};
    case UserDefaults::Kind::array: {
        QJsonArray items;
        for (const QVariant& item : value.toList())
            items.append(encode(item));
        return {{arrayTag, items}};
    }
    // Members are tagged one by one at each level, so a map with a = 3 becomes {"dictionary":
    // {"a": {"integer": 3}}}.
    case UserDefaults::Kind::dictionary: {
        QJsonObject members;
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            members.insert(it.key(), encode(it.value()));
        return {{dictionaryTag, members}};
    }
    }
    return {};
}

// Turns a tagged object back into a value, or into nothing when the tag is unknown or does not fit
// the JSON type. One bad element makes the whole array or dictionary fail, so a caller never
// receives a container with parts left out.
std::optional<QVariant> decode(const QJsonValue& json) {
    const QJsonObject tagged = json.toObject();
    // Something that is not an object converts to an empty one and is turned away here as well.
    if (tagged.size() != 1)
        return std::nullopt;
    const QString tag = tagged.begin().key();
    const QJsonValue value = tagged.begin().value();
    if (tag == booleanTag && value.isBool())
        return QVariant(value.toBool());
    if (tag == integerTag && value.isDouble()) {
        // Under the integer tag 3 is accepted, while 3.5 is rejected instead of being cut to 3.
        const double number = value.toDouble();
        // Integers written by us parse back exactly; reject fractions.
        if (number != std::trunc(number))
            return std::nullopt;
        return QVariant(qint64(value.toInteger()));
    }
    // A real such as 2 can look just like an integer in the file; the tag is what keeps its kind
    // across a save and a load.
    if (tag == realTag) {
        const std::optional<double> number = decodeReal(value);
        return number ? std::optional<QVariant>(QVariant(*number)) : std::nullopt;
    }
    if (tag == stringTag && value.isString())
        return QVariant(value.toString());
    if (tag == dataTag && value.isString()) {
        auto decoded = QByteArray::fromBase64Encoding(value.toString().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        return decoded ? std::optional<QVariant>(QVariant(*decoded)) : std::nullopt;
    }
    if (tag == arrayTag && value.isArray()) {
        QVariantList items;
        for (const QJsonValue& item : value.toArray()) {
            std::optional<QVariant> decoded = decode(item);
            if (!decoded)
                return std::nullopt;
            items.append(*decoded);
        }
        return QVariant(items);
    }
    if (tag == dictionaryTag && value.isObject()) {
        QVariantMap members;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            std::optional<QVariant> decoded = decode(it.value());
            if (!decoded)
                return std::nullopt;
            members.insert(it.key(), *decoded);
        }
        return QVariant(members);
    }
    return std::nullopt;
}

// An absent file is the normal first start. An unreadable one exists but yields nothing, and
// load() and saveUnsaved() have to treat that case differently.
enum class FileState { absent, read, unreadable };

// Adds the decoded entries to values, which is left untouched unless the result is read. An empty
// file is not valid JSON and therefore counts as unreadable.
FileState readFile(const QString& path, QVariantMap& values) {
    QFile file(path);
    if (!file.exists())
        return FileState::absent;
    if (!file.open(QIODevice::ReadOnly))
        return FileState::unreadable;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return FileState::unreadable;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // A value we cannot read is skipped; the other keys still count.
        if (std::optional<QVariant> value = decode(it.value()))
            values.insert(it.key(), *value);
        else
            qCWarning(lcDefaults) << "Ignoring unreadable preference" << it.key();
    }
    return FileState::read;
}

// Leading optional spaces and sign, then digits; like the platform's integer reading of a text.
qint64 leadingInteger(const QString& text) {
    const QString trimmed = text.trimmed();
    qsizetype end = 0;
    if (end < trimmed.size() && (trimmed[end] == '+' || trimmed[end] == '-'))
        ++end;
    // isDigit() also accepts the digits of other scripts; the limit of 128 leaves 0 to 9. From
    // "42px" the scan takes "42", and from "12.9" it takes "12".
    while (end < trimmed.size() && trimmed[end].isDigit() && trimmed[end].unicode() < 128)
        ++end;
    // The conversion fails both without digits and with too many, and the test below tells the two
    // apart. "99999999999999999999" gives the largest value and the same with a minus the
    // smallest, while "abc" or a lone "+" gives 0.
    bool ok = false;
    const qint64 value = trimmed.left(end).toLongLong(&ok);
    if (ok)
        return value;
    // Too many digits: saturate in the sign's direction.
    if (end > 1 || (end == 1 && trimmed[0].isDigit()))
        return trimmed.startsWith('-') ? std::numeric_limits<qint64>::min()
                                       : std::numeric_limits<qint64>::max();
    return 0;
}

// The longest leading part of a text that reads as a decimal number; 0 when there is none.
double leadingReal(const QString& text) {
    const QString trimmed = text.trimmed();
    // Tries the whole text and then drops one character at a time from the end: "3.5kg" and "3.5k"
    // fail, and "3.5" is returned.
    for (qsizetype length = trimmed.size(); length > 0; --length) {
        bool ok = false;
        const double value = trimmed.left(length).toDouble(&ok);
        if (ok)
            return value;
    }
    return 0;
}

// Converts without leaving the range of qint64, where a plain cast would be undefined. The limit
// is 2 to the power of 63, one more than the largest qint64, hence >= and not >. So 1e30 gives the
// largest value, NaN gives 0 and -2.9 gives -2.
qint64 saturatingInteger(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= 9.2233720368547758e18)
        return std::numeric_limits<qint64>::max();
    if (value <= -9.2233720368547758e18)
        return std::numeric_limits<qint64>::min();
    return qint64(value); // truncates toward zero
}

} // namespace

UserDefaults& UserDefaults::standard() {
    // Created on the first call, which also loads the file; later calls share the same object.
    static UserDefaults defaults(standardFilePath());
    return defaults;
}

QString UserDefaults::standardFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/cadrel/preferences.json");
}

UserDefaults::UserDefaults(const QString& filePath) : m_filePath(filePath) {
    load();
}

// Loads the file, and moves one that cannot be read out of the way so that the next save does not
// overwrite it. The store then starts empty.
void UserDefaults::load() {
    if (readFile(m_filePath, m_values) != FileState::unreadable)
        return;
    m_values.clear();
    const QString aside = m_filePath + QStringLiteral(".corrupt");
    // QFile::rename does not replace an existing file, so an older copy set aside has to go first.
    // One such copy is kept at a time.
    QFile::remove(aside);
    if (QFile::rename(m_filePath, aside))
        qCWarning(lcDefaults) << "Preferences file could not be read; kept as" << aside;
    else
        qCWarning(lcDefaults) << "Preferences file could not be read:" << m_filePath;
}

std::optional<UserDefaults::Kind> UserDefaults::kindOf(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return Kind::boolean;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return Kind::integer;
    // A qint64 is the widest integer stored, so an unsigned value above its maximum has no kind
    // and is refused instead of turning negative.
    case QMetaType::ULongLong:
        return value.toULongLong() <= quint64(std::numeric_limits<qint64>::max())
                   ? std::optional<Kind>(Kind::integer)
                   : std::nullopt;
    case QMetaType::Double:
    case QMetaType::Float:
        return Kind::real;
    case QMetaType::QString:
        return Kind::string;
    case QMetaType::QByteArray:
        return Kind::data;
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return Kind::array;
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
        return Kind::dictionary;
    default:
        return std::nullopt;
    }
}

// Brings the accepted types down to one per kind, so the rest of the class meets few cases: an int
// 3 becomes a qint64 and a QStringList becomes a QVariantList. An unsupported value at any depth
// refuses the whole input.
std::optional<QVariant> UserDefaults::normalized(const QVariant& value) {
    const std::optional<Kind> kind = kindOf(value);
    if (!kind)
        return std::nullopt;
    switch (*kind) {
    case Kind::boolean:
        return QVariant(value.toBool());
    case Kind::integer:
        return QVariant(qint64(value.toLongLong()));
    case Kind::real:
        return QVariant(value.toDouble());
    case Kind::string:
        return QVariant(value.toString());
    case Kind::data:
        return QVariant(value.toByteArray());
    case Kind::array: {
        QVariantList items;
        for (const QVariant& item : value.toList()) {
            std::optional<QVariant> normal = normalized(item);
            if (!normal)
                return std::nullopt;
            items.append(*normal);
        }
        return QVariant(items);
    }
    case Kind::dictionary: {
        QVariantMap members;
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) {
            std::optional<QVariant> normal = normalized(it.value());
            if (!normal)
                return std::nullopt;
            members.insert(it.key(), *normal);
        }
        return QVariant(members);
    }
    }
    return std::nullopt;
}

std::optional<UserDefaults::Kind> UserDefaults::kind(const QString& key) const {
    const auto it = m_values.constFind(key);
    return it == m_values.cend() ? std::nullopt : kindOf(*it);
}

bool UserDefaults::boolValue(const QString& key) const {
    const QVariant value = object(key);
    // A value without a kind is handled as data, which has no case of its own here and ends in the
    // default. The integer, real and string readers use the same device.
    switch (kindOf(value).value_or(Kind::data)) {
    case Kind::boolean:
        return value.toBool();
    case Kind::integer:
        return value.toLongLong() != 0;
    case Kind::real:
        return value.toDouble() != 0;
    case Kind::string: {
        // "YES", "True" and "2" count as true, "no" and "0" as false. Other texts are judged by
        // their leading integer, so the text "0.5" is false although the real 0.5 is true.
        const QString text = value.toString().trimmed();
        if (text.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0 ||
            text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        return leadingInteger(text) != 0;
    }
    default:
        return false;
    }
}

qint64 UserDefaults::integer(const QString& key) const {
    const QVariant value = object(key);
    switch (kindOf(value).value_or(Kind::data)) {
    case Kind::boolean:
        return value.toBool() ? 1 : 0;
    case Kind::integer:
        return value.toLongLong();
    case Kind::real:
        // The fraction is cut off and values out of range stop at the nearest limit, so 2.9 reads
        // as 2.
        return saturatingInteger(value.toDouble());
    case Kind::string:
        return leadingInteger(value.toString());
    default:
        return 0;
    }
}

double UserDefaults::real(const QString& key) const {
    const QVariant value = object(key);
    switch (kindOf(value).value_or(Kind::data)) {
    case Kind::boolean:
        return value.toBool() ? 1 : 0;
    case Kind::integer:
        // A double holds integers exactly up to 2 to the power of 53; larger ones may come back
        // rounded.
        return double(value.toLongLong());
    case Kind::real:
        return value.toDouble();
    case Kind::string:
        return leadingReal(value.toString());
    default:
        return 0;
    }
}

std::optional<QString> UserDefaults::string(const QString& key) const {
    const QVariant value = object(key);
    switch (kindOf(value).value_or(Kind::data)) {
    case Kind::string:
        return value.toString();
    case Kind::boolean:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case Kind::integer:
        return QString::number(value.toLongLong());
    case Kind::real:
        // Uses the fewest digits that still read back as the same double, so 0.1 gives "0.1" and
        // not a long tail of digits.
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        return std::nullopt;
    }
}

std::optional<QByteArray> UserDefaults::data(const QString& key) const {
    // Data, arrays and dictionaries are not converted from other kinds. A missing key has no kind,
    // so it fails this comparison too and gives nothing.
    if (kind(key) != Kind::data)
        return std::nullopt;
    return m_values.value(key).toByteArray();
}

std::optional<QVariantList> UserDefaults::array(const QString& key) const {
    if (kind(key) != Kind::array)
        return std::nullopt;
    return m_values.value(key).toList();
}

std::optional<QVariantMap> UserDefaults::dictionary(const QString& key) const {
    if (kind(key) != Kind::dictionary)
        return std::nullopt;
    return m_values.value(key).toMap();
}

// This and the next four setters skip normalized(), because their parameter types are already the
// ones it would produce.
void UserDefaults::setBool(const QString& key, bool value) {
    store(key, QVariant(value));
}
void UserDefaults::setInteger(const QString& key, qint64 value) {
    store(key, QVariant(value));
}
void UserDefaults::setReal(const QString& key, double value) {
    store(key, QVariant(value));
}
void UserDefaults::setString(const QString& key, const QString& value) {
    store(key, QVariant(value));
}
void UserDefaults::setData(const QString& key, const QByteArray& value) {
    store(key, QVariant(value));
}

// Returns false for a value that cannot be stored, and then leaves the key's present value as it
// was.
bool UserDefaults::setObject(const QString& key, const QVariant& value) {
    std::optional<QVariant> normal = normalized(value);
    if (!normal)
        return false;
    store(key, *normal);
    return true;
}

void UserDefaults::remove(const QString& key) {
    // An empty optional stands for a removal, so a save can take the key out of the file and not
    // just out of memory.
    store(key, std::nullopt);
}

// Memory is changed before the save is attempted, so readers see the new value at once, even if
// the write is held back or fails. Several changes to one key leave just the last in m_unsaved.
void UserDefaults::store(const QString& key, std::optional<QVariant> value) {
    m_unsaved.insert(key, value);
    if (value)
        m_values.insert(key, *value);
    else
        m_values.remove(key);
    if (m_gestures == 0)
        saveUnsaved();
}

// Gestures nest by counting. After two begins the first end brings the count to 1 and writes
// nothing; the second brings it to 0 and writes the collected changes once.
void UserDefaults::beginGesture() {
    ++m_gestures;
}

void UserDefaults::endGesture() {
    // The check for a positive count makes a surplus end harmless, such as one that arrives after
    // settle() has reset the count.
    if (m_gestures > 0 && --m_gestures == 0)
        flush();
}

// Writes what is unsaved without asking whether a gesture is open, and leaves the file alone when
// there is nothing to write.
void UserDefaults::flush() {
    if (!m_unsaved.isEmpty())
        saveUnsaved();
}

// Ends all open gestures at once and writes what they held back, for use when their own ends can
// no longer be waited for.
void UserDefaults::settle() {
    m_gestures = 0;
    flush();
}

void UserDefaults::saveUnsaved() {
    // Start from what is on disk so a second store on the same file does not lose its keys.
    QVariantMap values;
    // Nothing can be merged with an unreadable file, so the values in memory become the base.
    if (readFile(m_filePath, values) == FileState::unreadable)
        values = m_values;
    // What an earlier save could not keep goes out with this one: it is still what the user set.
    for (auto it = m_unsaved.begin(); it != m_unsaved.end(); ++it) {
        if (it.value()) {
            values.insert(it.key(), *it.value());
            m_values.insert(it.key(), *it.value());
        } else {
            values.remove(it.key());
            m_values.remove(it.key());
        }
    }
    const std::optional<QString> failure = save(values);
    // Taking over the merged map also brings in keys that another store has written to the file.
    // The unsaved changes are dropped only after a successful write; otherwise they wait for the
    // next save.
    if (!failure) {
        m_values = values;
        m_unsaved.clear();
    }
    // The callback runs when the outcome differs from the last one: on a first failure, on a
    // different one and on recovery, but not for the same failure repeated. The field is set
    // first, so a callback that reads it finds the new state.
    if (failure != m_saveFailure) {
        m_saveFailure = failure;
        if (m_saveFailureChanged)
            m_saveFailureChanged();
    }
}

std::optional<QString> UserDefaults::save(const QVariantMap& values) const {
    QJsonObject object;
    for (auto it = values.begin(); it != values.end(); ++it)
        object.insert(it.key(), encode(it.value()));
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);
    // The folder may not exist on a first start. The result is not checked here, since without the
    // folder the write below fails and reports it.
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    // An empty reason means success. The technical reason goes to the log, while the returned
    // words are what saveUnsaved() keeps as the failure.
    if (const QString reason = core::AtomicFileWrite::write(m_filePath, bytes); !reason.isEmpty()) {
        qCWarning(lcDefaults) << "Cannot save preferences:" << reason;
        return core::AtomicFileWrite::failureWords(m_filePath, bytes.size());
    }
    return std::nullopt;
}

} // namespace cadrel::app
