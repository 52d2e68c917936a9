/*
 * Turns a prompt's placeholders into form inputs and works out the filled text from the values
 * entered. The whole inner text is a spec's id, while its first slash-separated piece is the name.
 * Values are looked up by name but substitution is keyed by id, so "tone / formal" and "tone /
 * casual" are two specs that share one value.
 */
#include "app/quickpanel/VarSpec.h"

#include "core/models/PromptParsing.h"
#include "core/models/TextRules.h"

#include <QSet>

namespace cadrel::app {

QList<VarSpec> VarSpec::parse(const QString& promptText) {
    QList<VarSpec> specs;
    QSet<QString> seen;
    for (const auto& token : core::PromptParsing::tokenize(promptText)) {
        if (!token.isVariable() || seen.contains(token.name()))
            continue;
        seen.insert(token.name());
        VarSpec spec;
        spec.id = token.name();
        QStringList pieces;
        for (const QString& piece : spec.id.split(QLatin1Char('/'), Qt::SkipEmptyParts))
            pieces.append(core::TextRules::trimHorizontal(piece));
        // Text made only of slashes, such as "/", leaves no pieces. The id then doubles as the
        // name, and takeFirst is not called on an empty list.
        if (pieces.isEmpty()) {
            spec.name = spec.id;
        } else {
            spec.name = pieces.takeFirst();
            spec.options = pieces;
        }
        specs.append(spec);
    }
    return specs;
}

namespace VarSpecs {

bool isUnfilled(const VarSpec& spec, const Values& values) {
    // An option spec counts as filled even without a value, because selectedOption and
    // substitutionMap fall back to its first option.
    if (!spec.options.isEmpty())
        return false;
    const auto it = values.constFind(spec.name);
    return it == values.constEnd() || core::TextRules::isHorizontalBlank(*it);
}

int missingCount(const QList<VarSpec>& specs, const Values& values) {
    int count = 0;
    for (const VarSpec& spec : specs)
        count += isUnfilled(spec, values) ? 1 : 0;
    return count;
}

std::optional<QString> firstMissing(const QList<VarSpec>& specs, const Values& values) {
    for (const VarSpec& spec : specs) {
        if (isUnfilled(spec, values))
            return spec.id;
    }
    return std::nullopt;
}

QString selectedOption(const VarSpec& spec, const Values& values) {
    const auto it = values.constFind(spec.name);
    if (it != values.constEnd())
        return *it;
    // For a spec without options this gives an empty string, where first() would need a non-empty
    // list.
    return spec.options.value(0);
}

QHash<QString, QString> substitutionMap(const QList<VarSpec>& specs, const Values& values) {
    QHash<QString, QString> map;
    for (const VarSpec& spec : specs) {
        const auto it = values.constFind(spec.name);
        // A text spec with no value gets no entry in the map. A blank value is still entered as it
        // stands, although isUnfilled counts it as missing.
        if (it != values.constEnd())
            map.insert(spec.id, *it);
        else if (!spec.options.isEmpty())
            map.insert(spec.id, spec.options.first());
    }
    return map;
}

QString filledText(const QString& promptText, const QList<VarSpec>& specs, const Values& values) {
    return core::PromptParsing::substitute(promptText, substitutionMap(specs, values));
}

} // namespace VarSpecs
} // namespace cadrel::app
