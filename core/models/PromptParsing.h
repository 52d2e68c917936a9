#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace cadrel::core {

// The one place that knows the {{variable}} placeholder syntax of prompt bodies.
namespace PromptParsing {

struct Token {
    enum class Kind { text, variable };

    Kind kind = Kind::text;
    // The literal text of a text token, or the trimmed name of a variable token.
    QString value;

    static Token text(QString literal) { return {Kind::text, std::move(literal)}; }
    static Token variable(QString name) { return {Kind::variable, std::move(name)}; }

    bool isVariable() const { return kind == Kind::variable; }
    const QString& name() const { return value; }

    friend bool operator==(const Token&, const Token&) = default;
};

// Literal pieces and placeholders in text order; no text token is empty.
QList<Token> tokenize(const QString& text);

// Distinct placeholder names in order of first appearance; canonically equivalent names count once.
QStringList variableNames(const QString& text);

// Fills each placeholder whose value is not blank (tabs and spaces only); others come back as
// "{{name}}" with the trimmed name. Names are looked up up to canonical equivalence.
QString substitute(const QString& text, const QHash<QString, QString>& values);

// The lookup map `substitute` uses; build it once to fill many texts with the same values.
QHash<QString, QString> canonicalValues(const QHash<QString, QString>& values);
QString substituteCanonical(const QString& text, const QHash<QString, QString>& canonicalValues);

} // namespace PromptParsing
} // namespace cadrel::core
