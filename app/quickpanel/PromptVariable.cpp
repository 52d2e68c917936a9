/*
 * Turns a prompt's placeholders into form inputs and the entered values back into text. Each
 * variable has two keys: values are looked up by name, while substitution uses the id, the
 * placeholder's full inner text. So "tone" and "tone / formal" are two variables that share one
 * entered value.
 */
#include "app/quickpanel/PromptVariable.h"

#include "core/models/PromptParsing.h"
#include "core/models/TextRules.h"

#include <QSet>

namespace cadrel::app {

QList<PromptVariable> PromptVariable::parse(const QString& promptText) {
    QList<PromptVariable> variables;
    QSet<QString> seen;
    for (const auto& token : core::PromptParsing::tokenize(promptText)) {
        if (!token.isVariable() || seen.contains(token.name()))
            continue;
        seen.insert(token.name());
        PromptVariable variable;
        variable.id = token.name();
        QStringList pieces;
        for (const QString& piece : variable.id.split(QLatin1Char('/'), Qt::SkipEmptyParts))
            pieces.append(core::TextRules::trimHorizontal(piece));
        // An id made of slashes alone, such as "/", leaves no pieces, so the id itself serves as
        // the name.
        if (pieces.isEmpty()) {
            variable.name = variable.id;
        } else {
            variable.name = pieces.takeFirst();
            variable.options = pieces;
        }
        variables.append(variable);
    }
    return variables;
}

namespace PromptVariables {

// A variable with options counts as filled even without a value, because substitutionMap() then
// uses its first option.
bool isUnfilled(const PromptVariable& variable, const Values& values) {
    if (!variable.options.isEmpty())
        return false;
    const auto it = values.constFind(variable.name);
    return it == values.constEnd() || core::TextRules::isHorizontalBlank(*it);
}

int missingCount(const QList<PromptVariable>& variables, const Values& values) {
    int count = 0;
    for (const PromptVariable& variable : variables)
        count += isUnfilled(variable, values) ? 1 : 0;
    return count;
}

std::optional<QString> firstMissing(const QList<PromptVariable>& variables, const Values& values) {
    for (const PromptVariable& variable : variables) {
        if (isUnfilled(variable, values))
            return variable.id;
    }
    return std::nullopt;
}

// A stored value is returned even when it is empty. Without a value or options, value(0) gives an
// empty string rather than reading out of range.
QString selectedOption(const PromptVariable& variable, const Values& values) {
    const auto it = values.constFind(variable.name);
    if (it != values.constEnd())
        return *it;
    return variable.options.value(0);
}

// A variable with neither value nor options gets no entry, while a blank value that was entered is
// still inserted.
QHash<QString, QString> substitutionMap(const QList<PromptVariable>& variables, const Values& values) {
    QHash<QString, QString> map;
    for (const PromptVariable& variable : variables) {
        const auto it = values.constFind(variable.name);
        if (it != values.constEnd())
            map.insert(variable.id, *it);
        else if (!variable.options.isEmpty())
            map.insert(variable.id, variable.options.first());
    }
    return map;
}

QString filledText(const QString& promptText, const QList<PromptVariable>& variables, const Values& values) {
    return core::PromptParsing::substitute(promptText, substitutionMap(variables, values));
}

} // namespace PromptVariables
} // namespace cadrel::app
