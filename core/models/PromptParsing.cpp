/*
 * Splits prompt bodies into literal text and placeholders, lists the placeholder names and fills
 * them with values. Splitting and listing share one compiled pattern, so they agree on what a
 * placeholder is. Filling first folds the caller's values into a map with canonical keys, then
 * walks the tokens and looks up each name in the same canonical form. A map given straight to
 * substituteCanonical must therefore already have canonical keys.
 */
#include "core/models/PromptParsing.h"

#include "core/models/TextRules.h"

#include <QRegularExpression>
#include <QSet>

namespace cadrel::core::PromptParsing {
namespace {

// Compiled once for the process; a function-local static is initialised thread-safely.
const QRegularExpression* placeholderPattern() {
    // A name is one or more characters other than "}", line breaks included. So "{{}}" and
    // "{{a}b}}" stay literal, while "{{{a}}}" matches with the name "{a" and leaves a final "}" as
    // text.
    static const QRegularExpression pattern(QStringLiteral("\\{\\{([^}]+)\\}\\}"));
    return pattern.isValid() ? &pattern : nullptr;
}

} // namespace

QList<Token> tokenize(const QString& text) {
    const QRegularExpression* pattern = placeholderPattern();
    if (!pattern)
        return {Token::text(text)};

    QList<Token> tokens;
    // End of the previous match, where the next literal piece begins. For "Hi {{ x }}!" the match
    // spans 3 to 10, giving text "Hi ", variable "x" and, from position 10, text "!".
    qsizetype position = 0;
    QRegularExpressionMatchIterator it = pattern->globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        if (position < match.capturedStart())
            tokens.append(Token::text(text.mid(position, match.capturedStart() - position)));
        tokens.append(Token::variable(TextRules::trimHorizontal(match.captured(1))));
        position = match.capturedEnd();
    }
    if (position < text.size())
        tokens.append(Token::text(text.mid(position)));
    return tokens;
}

// The placeholders straight from the matches: a long body is not cut into copies of its text.
QStringList variableNames(const QString& text) {
    const QRegularExpression* pattern = placeholderPattern();
    if (!pattern || !text.contains(QLatin1String("{{")))
        return {};
    QStringList names;
    QSet<QString> seen;
    for (QRegularExpressionMatchIterator it = pattern->globalMatch(text); it.hasNext();) {
        const QString name = TextRules::trimHorizontal(it.next().captured(1));
        // The set grows only for a canonical form not met before, so comparing sizes detects a new
        // name with a single insert. The list keeps the first spelling as written, not the
        // canonical one.
        const qsizetype before = seen.size();
        seen.insert(TextRules::canonical(name));
        if (seen.size() != before)
            names.append(name);
    }
    return names;
}

QHash<QString, QString> canonicalValues(const QHash<QString, QString>& values) {
    QHash<QString, QString> result;
    for (auto it = values.begin(); it != values.end(); ++it) {
        const QString key = TextRules::canonical(it.key());
        // Two equivalent spellings of one name: an exact spelling with a filled value wins over
        // a blank one, so the outcome does not depend on hash order.
        const auto existing = result.constFind(key);
        // `existing` is read only before the insert below, since inserting can rehash the map and
        // leave the iterator invalid.
        const bool filled = !TextRules::isHorizontalBlank(it.value());
        if (existing == result.constEnd() ||
            (filled && (TextRules::isHorizontalBlank(existing.value()) || it.key() == key)))
            result.insert(key, it.value());
    }
    return result;
}

QString substituteCanonical(const QString& text, const QHash<QString, QString>& canonicalValues) {
    QString result;
    result.reserve(text.size());
    for (const Token& token : tokenize(text)) {
        if (!token.isVariable()) {
            result += token.value;
            continue;
        }
        // A filled value goes straight into the result and is not tokenized again, so a value
        // containing "{{b}}" appears literally even when b has a value too.
        const auto found = canonicalValues.constFind(TextRules::canonical(token.name()));
        if (found != canonicalValues.constEnd() && !TextRules::isHorizontalBlank(found.value()))
            result += found.value();
        else
            result += QStringLiteral("{{") + token.name() + QStringLiteral("}}");
    }
    return result;
}

QString substitute(const QString& text, const QHash<QString, QString>& values) {
    return substituteCanonical(text, canonicalValues(values));
}

} // namespace cadrel::core::PromptParsing
