#pragma once

#include "app/settings/AppSettings.h"

#include <QHash>
#include <QString>

namespace cadrel::app {

class UserDefaults;

// Remembers per prompt the values last entered for its variables, in the preferences under
// "cr.varValues": prompt id (decimal text) → variable name → value, values kept exactly as typed.
// Holds nothing in memory; any number of instances see the same data. Main thread only.
class VariableValueStore {
public:
    static inline const QString key = QString::fromLatin1(SettingsKeys::varValues);
    static inline const QString rememberKey = QString::fromLatin1(SettingsKeys::rememberVarValues);

    explicit VariableValueStore(UserDefaults& defaults) : m_defaults(defaults) {}

    // A stored boolean; anything else, or nothing, means on.
    bool isRememberEnabled() const;
    // Empty when nothing is remembered or the stored data is unreadable (all or nothing).
    QHash<QString, QString> values(qint64 promptId) const;
    // Merges into the prompt's entry: blank values remove their name; an entry left empty goes.
    void save(const QHash<QString, QString>& values, qint64 promptId);
    void clearAll();

private:
    QHash<QString, QHash<QString, QString>> readAll() const;

    UserDefaults& m_defaults;
};

} // namespace cadrel::app
