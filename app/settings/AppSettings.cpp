/*
 * Keeps the application's preferences as typed members in front of UserDefaults. The constructor
 * loads them once, each with a rule for missing or unusable values, and the setters then pass
 * through assign(), which updates the member, writes the store and signals a change, in that
 * order. A value changed directly in UserDefaults is therefore not noticed by the loaded members.
 * The favicon address and the layout states have no member and are read from the store on each
 * call.
 */
#include "app/settings/AppSettings.h"

#include "app/settings/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>

namespace cadrel::app {

namespace K = SettingsKeys;

namespace {

// A string-backed choice: the stored text when it is exactly one of the raw values, else the default.
template <typename Enum>
Enum storedChoice(const UserDefaults& defaults, const char* key, Enum fallback,
                  std::optional<Enum> (*fromRawValue)(const QString&)) {
    const std::optional<QString> raw = defaults.string(QString::fromLatin1(key));
    if (!raw)
        return fallback;
    // Unknown text ends like a missing key, with the fallback; the stored text itself is left
    // alone.
    return fromRawValue(*raw).value_or(fallback);
}

// Zero stands for "never set" in the numeric preferences.
double storedRealOr(const UserDefaults& defaults, const char* key, double fallback) {
    const double value = defaults.real(QString::fromLatin1(key));
    // With a fallback of 14, a stored 16 gives 16 and a stored 0 gives 14, so this rule suits only
    // preferences for which 0 is no useful value.
    return value == 0 ? fallback : value;
}

// A stored number is kept as it is, zero included (0.00 is a real temperature); only an absent
// or non-numeric value gives the default.
double storedNumberOr(const UserDefaults& defaults, const char* key, double fallback) {
    // The kind is checked first because the number alone cannot tell a stored 0 from a missing
    // key. With a fallback of 0.7, a stored 0 stays 0 and a missing key gives 0.7. The integer
    // kind counts too, so a temperature held as a plain 1 is kept.
    const auto kind = defaults.kind(QString::fromLatin1(key));
    if (kind != UserDefaults::Kind::real && kind != UserDefaults::Kind::integer)
        return fallback;
    const double value = defaults.real(QString::fromLatin1(key));
    // Infinity and NaN are numbers by kind but useless as a setting, so they give the fallback.
    return std::isfinite(value) ? value : fallback;
}

} // namespace

// The members are assigned directly; going through the setters would write each value back and
// compare it with a member not yet initialised.
AppSettings::AppSettings(UserDefaults& defaults, QObject* parent) : QObject(parent), m_defaults(&defaults) {
    const auto key = [](const char* k) { return QString::fromLatin1(k); };
    m_launchAtLogin = defaults.boolValue(key(K::launchAtLogin));
    // A preference that starts switched on needs storedBoolOr(), so that a missing key is not
    // taken for a stored false.
    m_showMenuBarItem = storedBoolOr(K::showMenuBarItem, true);
    // 0 is the stored form of "no default collection", matching what setDefaultCollectionID()
    // writes, so a collection with id 0 cannot be the default.
    const qint64 collection = defaults.integer(key(K::defaultCollectionID));
    m_defaultCollectionID = collection == 0 ? std::nullopt : std::optional<qint64>(collection);
    m_confirmBeforeDelete = storedBoolOr(K::confirmBeforeDelete, true);
    m_appearanceMode = AppearanceModes::stored(defaults);
    m_listDensity =
        storedChoice(defaults, K::listDensity, ListDensity::regular, &ListDensities::fromRawValue);
    m_promptBodyFontSize = storedRealOr(defaults, K::promptBodyFontSize, defaultPromptBodyFontSize);
    m_quickPanelCopyBehavior =
        storedChoice(defaults, K::quickPanelCopyBehavior, CopyBehavior::copy, &CopyBehaviors::fromRawValue);
    m_rememberVarValues = storedBoolOr(K::rememberVarValues, true);
    m_showRecentsOnEmpty = storedBoolOr(K::showRecentsOnEmpty, true);
    m_aiDefaultModel = defaults.string(key(K::aiDefaultModel)).value_or(defaultAiModel);
    m_aiDefaultTemperature = storedNumberOr(defaults, K::aiDefaultTemperature, defaultAiTemperature);
    m_sharingDefaultPublic = defaults.boolValue(key(K::sharingDefaultPublic));
    m_sharingCopyOnGenerate = storedBoolOr(K::sharingCopyOnGenerate, true);
    m_verboseLogging = defaults.boolValue(key(K::verboseLogging));
    const std::optional<QByteArray> ids = defaults.data(key(K::expandedCollectionIDs));
    // Data that does not decode is treated like missing data: the set starts empty.
    m_expandedCollectionIDs = ids ? decodeCollectionIDs(*ids).value_or(QSet<qint64>()) : QSet<qint64>();
}

bool AppSettings::storedBoolOr(const char* key, bool fallback) const {
    const QString k = QString::fromLatin1(key);
    // Only a stored boolean counts; a number or text there is not this preference's value.
    if (m_defaults->kind(k) != UserDefaults::Kind::boolean)
        return fallback;
    return m_defaults->boolValue(k);
}

template <typename T, typename Write>
void AppSettings::assign(T& field, const T& value, void (AppSettings::*changed)(), Write write) {
    // The comparison must come before the field is overwritten. The write runs even for an equal
    // value, which puts a default that was only assumed into the store: setting showMenuBarItem to
    // true with no key present writes true but emits nothing.
    const bool differs = !(field == value);
    field = value;
    write();
    // Emitted last, so a slot that reads the getter or the store already finds the new value.
    if (differs)
        emit(this->*changed)();
}

QByteArray AppSettings::encodeCollectionIDs(const QSet<qint64>& ids) {
    // QSet has no defined iteration order; sorting makes equal sets give the same bytes.
    QList<qint64> sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end());
    QJsonArray array;
    for (qint64 id : sorted)
        array.append(id);
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<QSet<qint64>> AppSettings::decodeCollectionIDs(const QByteArray& data) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    // An empty array passes and gives an empty set, which callers can tell from the nullopt for
    // unreadable data.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QSet<qint64> ids;
    for (const QJsonValue& value : document.array()) {
        // One unsuitable element rejects the whole array instead of being skipped: [3,"7"] gives
        // nothing, not {3}.
        if (!value.isDouble())
            return std::nullopt;
        const double number = value.toDouble();
        // 3.5 fails because its truncation is 3. The limit lies just below 2^63, about 9.22e18, so
        // the cast to qint64 below stays in range; casting a larger double would be undefined.
        if (number != std::trunc(number) || std::abs(number) > 9.2e18)
            return std::nullopt;
        // toInteger() keeps large ids exact, where a double is exact only up to 2^53:
        // 9007199254740993 would become 9007199254740992. The cast value is just its fallback.
        // Repeated ids collapse in the set.
        ids.insert(value.toInteger(qint64(number)));
    }
    return ids;
}

void AppSettings::setLaunchAtLogin(bool value) {
    assign(m_launchAtLogin, value, &AppSettings::launchAtLoginChanged,
           [&] { m_defaults->setBool(K::launchAtLogin, value); });
}

void AppSettings::setShowMenuBarItem(bool value) {
    assign(m_showMenuBarItem, value, &AppSettings::showMenuBarItemChanged,
           [&] { m_defaults->setBool(K::showMenuBarItem, value); });
}

void AppSettings::setDefaultCollectionID(std::optional<qint64> value) {
    // Having no collection is stored as 0, which the constructor turns back into nullopt.
    assign(m_defaultCollectionID, value, &AppSettings::defaultCollectionIDChanged,
           [&] { m_defaults->setInteger(K::defaultCollectionID, value.value_or(0)); });
}

void AppSettings::setConfirmBeforeDelete(bool value) {
    assign(m_confirmBeforeDelete, value, &AppSettings::confirmBeforeDeleteChanged,
           [&] { m_defaults->setBool(K::confirmBeforeDelete, value); });
}

void AppSettings::setAppearanceMode(AppearanceMode value) {
    // Choices are stored as their raw text, so renaming a raw value makes existing settings load
    // as the default.
    assign(m_appearanceMode, value, &AppSettings::appearanceModeChanged,
           [&] { m_defaults->setString(K::appearanceMode, AppearanceModes::rawValue(value)); });
}

void AppSettings::setListDensity(ListDensity value) {
    assign(m_listDensity, value, &AppSettings::listDensityChanged,
           [&] { m_defaults->setString(K::listDensity, ListDensities::rawValue(value)); });
}

void AppSettings::setPromptBodyFontSize(double value) {
    assign(m_promptBodyFontSize, value, &AppSettings::promptBodyFontSizeChanged,
           [&] { m_defaults->setReal(K::promptBodyFontSize, value); });
}

void AppSettings::setQuickPanelCopyBehavior(CopyBehavior value) {
    assign(m_quickPanelCopyBehavior, value, &AppSettings::quickPanelCopyBehaviorChanged,
           [&] { m_defaults->setString(K::quickPanelCopyBehavior, CopyBehaviors::rawValue(value)); });
}

void AppSettings::setRememberVarValues(bool value) {
    assign(m_rememberVarValues, value, &AppSettings::rememberVarValuesChanged,
           [&] { m_defaults->setBool(K::rememberVarValues, value); });
}

void AppSettings::setShowRecentsOnEmpty(bool value) {
    assign(m_showRecentsOnEmpty, value, &AppSettings::showRecentsOnEmptyChanged,
           [&] { m_defaults->setBool(K::showRecentsOnEmpty, value); });
}

void AppSettings::setAiDefaultModel(const QString& value) {
    assign(m_aiDefaultModel, value, &AppSettings::aiDefaultModelChanged,
           [&] { m_defaults->setString(K::aiDefaultModel, value); });
}

void AppSettings::setAiDefaultTemperature(double value) {
    // A temperature of 0 survives the next load, because storedNumberOr() goes by the stored kind
    // and not by the value.
    assign(m_aiDefaultTemperature, value, &AppSettings::aiDefaultTemperatureChanged,
           [&] { m_defaults->setReal(K::aiDefaultTemperature, value); });
}

void AppSettings::setSharingDefaultPublic(bool value) {
    assign(m_sharingDefaultPublic, value, &AppSettings::sharingDefaultPublicChanged,
           [&] { m_defaults->setBool(K::sharingDefaultPublic, value); });
}

void AppSettings::setSharingCopyOnGenerate(bool value) {
    assign(m_sharingCopyOnGenerate, value, &AppSettings::sharingCopyOnGenerateChanged,
           [&] { m_defaults->setBool(K::sharingCopyOnGenerate, value); });
}

void AppSettings::setVerboseLogging(bool value) {
    assign(m_verboseLogging, value, &AppSettings::verboseLoggingChanged,
           [&] { m_defaults->setBool(K::verboseLogging, value); });
}

void AppSettings::setExpandedCollectionIDs(const QSet<qint64>& value) {
    // The sets are compared, not their encoded bytes, so the order of the ids cannot cause a
    // signal.
    assign(m_expandedCollectionIDs, value, &AppSettings::expandedCollectionIDsChanged,
           [&] { m_defaults->setData(K::expandedCollectionIDs, encodeCollectionIDs(value)); });
}

QString AppSettings::faviconServiceURL() const {
    const std::optional<QString> stored =
        m_defaults->string(QString::fromLatin1(SettingsKeys::faviconServiceURL));
    // An empty stored text counts as not set and gives the built-in address.
    return stored && !stored->isEmpty() ? *stored : defaultFaviconServiceURL;
}

std::optional<QByteArray> AppSettings::layoutState(const char* key) const {
    return m_defaults->data(QString::fromLatin1(key));
}

void AppSettings::setLayoutState(const char* key, const QByteArray& state) {
    // Bypasses assign(): there is no member to update and no signal to emit for a layout.
    m_defaults->setData(QString::fromLatin1(key), state);
}

} // namespace cadrel::app
