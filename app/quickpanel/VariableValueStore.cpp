/*
 * Keeps remembered values as one nested dictionary under a single preference key. A read decodes
 * the whole dictionary and picks one prompt from it. A save merges into that prompt's entry,
 * rebuilds the dictionary and writes it back whole, so the other prompts' entries have to be
 * carried along. Whether remembering is on is a separate preference that save() does not check;
 * the caller decides.
 */
#include "app/quickpanel/VariableValueStore.h"

#include "app/settings/UserDefaults.h"
#include "core/models/TextRules.h"

#include <QVariantMap>

namespace cadrel::app {

bool VariableValueStore::isRememberEnabled() const {
    // The text "false" would turn into false through toBool(). The kind check comes first so that
    // a value of another type cannot switch remembering off.
    if (m_defaults.kind(rememberKey) != UserDefaults::Kind::boolean)
        return true;
    return m_defaults.object(rememberKey).toBool();
}

// Every entry must be a dictionary of strings, or nothing is readable.
QHash<QString, QHash<QString, QString>> VariableValueStore::readAll() const {
    const auto stored = m_defaults.dictionary(key);
    if (!stored)
        return {};
    QHash<QString, QHash<QString, QString>> all;
    for (auto it = stored->constBegin(); it != stored->constEnd(); ++it) {
        if (it->typeId() != QMetaType::QVariantMap)
            return {};
        QHash<QString, QString> entry;
        const QVariantMap names = it->toMap();
        for (auto name = names.constBegin(); name != names.constEnd(); ++name) {
            if (name->typeId() != QMetaType::QString)
                return {};
            entry.insert(name.key(), name->toString());
        }
        all.insert(it.key(), entry);
    }
    return all;
}

QHash<QString, QString> VariableValueStore::values(qint64 promptId) const {
    return readAll().value(QString::number(promptId));
}

void VariableValueStore::save(const QHash<QString, QString>& values, qint64 promptId) {
    // Starts from the stored entry, so names absent from the argument survive. Stored a=1, b=2
    // saved with a blank a and c=3 leaves b=2, c=3.
    QHash<QString, QString> entry = this->values(promptId);
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        if (core::TextRules::isHorizontalBlank(*it))
            entry.remove(it.key());
        else
            entry.insert(it.key(), *it);
    }
    // This copy still holds the prompt's old entry, which is removed or overwritten below.
    const QHash<QString, QHash<QString, QString>> all = readAll();
    QVariantMap stored;
    for (auto it = all.constBegin(); it != all.constEnd(); ++it) {
        QVariantMap names;
        for (auto name = it->constBegin(); name != it->constEnd(); ++name)
            names.insert(name.key(), *name);
        stored.insert(it.key(), names);
    }
    const QString id = QString::number(promptId);
    if (entry.isEmpty()) {
        stored.remove(id);
    } else {
        QVariantMap names;
        for (auto it = entry.constBegin(); it != entry.constEnd(); ++it)
            names.insert(it.key(), *it);
        stored.insert(id, names);
    }
    m_defaults.setObject(key, stored);
}

void VariableValueStore::clearAll() {
    m_defaults.remove(key);
}

} // namespace cadrel::app
