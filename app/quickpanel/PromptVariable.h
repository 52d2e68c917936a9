#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace cadrel::app {

// One input of a variable-filling form: a distinct {{placeholder}} of a prompt's text. `id` is the
// trimmed inner text; "tone / formal / casual" gives the name "tone" and two options.
struct PromptVariable {
    QString id;
    QString name;
    QStringList options;

    bool operator==(const PromptVariable&) const = default;

    // One variable per distinct placeholder, in order of first appearance.
    static QList<PromptVariable> parse(const QString& promptText);
};

// What both filling forms decide from the variables and the values entered, keyed by variable name.
namespace PromptVariables {

using Values = QHash<QString, QString>;

bool isUnfilled(const PromptVariable& variable, const Values& values);
int missingCount(const QList<PromptVariable>& variables, const Values& values);
// The id of the first unfilled variable, in variable order.
std::optional<QString> firstMissing(const QList<PromptVariable>& variables, const Values& values);
// The option a variable with options shows: its value, else its first option.
QString selectedOption(const PromptVariable& variable, const Values& values);
// Placeholder text → value (the first option for an option variable without a value).
QHash<QString, QString> substitutionMap(const QList<PromptVariable>& variables, const Values& values);
QString filledText(const QString& promptText, const QList<PromptVariable>& variables, const Values& values);

} // namespace PromptVariables
} // namespace cadrel::app
