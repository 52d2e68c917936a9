#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace cadrel::app {

// One input of a variable-filling form: a distinct {{placeholder}} of a prompt's text. `id` is the
// trimmed inner text; "tone / formal / casual" gives the name "tone" and two options.
struct VarSpec {
    QString id;
    QString name;
    QStringList options;

    bool operator==(const VarSpec&) const = default;

    // One spec per distinct placeholder, in order of first appearance.
    static QList<VarSpec> parse(const QString& promptText);
};

// What both filling forms decide from the specs and the values entered, keyed by spec name.
namespace VarSpecs {

using Values = QHash<QString, QString>;

bool isUnfilled(const VarSpec& spec, const Values& values);
int missingCount(const QList<VarSpec>& specs, const Values& values);
// The id of the first unfilled spec, in spec order.
std::optional<QString> firstMissing(const QList<VarSpec>& specs, const Values& values);
// The option a spec with options shows: its value, else its first option.
QString selectedOption(const VarSpec& spec, const Values& values);
// Placeholder text → value (the first option for an option spec without a value).
QHash<QString, QString> substitutionMap(const QList<VarSpec>& specs, const Values& values);
QString filledText(const QString& promptText, const QList<VarSpec>& specs, const Values& values);

} // namespace VarSpecs
} // namespace cadrel::app
