/*
 * Decodes and encodes a chain of prompts, and builds the combined text and the combined list of
 * variables from it. Both text operations leave the placeholder syntax to PromptParsing and go
 * through the prompts in stored order. Nothing here changes the stored prompts: filling produces a
 * new string each time.
 */
#include "core/models/Stitch.h"

#include "core/models/JsonCoding.h"
#include "core/models/PromptParsing.h"
#include "core/models/TextRules.h"

#include <QSet>

namespace cadrel::core {

using namespace JsonCoding;

std::optional<Stitch> Stitch::fromJson(const QJsonValue& value, QString* error) {
    QJsonObject o;
    if (!object(value, o, error, QStringLiteral("stitch")))
        return std::nullopt;
    Stitch s;
    if (!requiredInteger(o, "id", s.id, error) || !requiredString(o, "title", s.title, error) ||
        !requiredString(o, "separator", s.separator, error) ||
        !optionalString(o, "shareToken", s.shareToken, error) ||
        !requiredInteger(o, "copyCount", s.copyCount, error) ||
        !optionalString(o, "createdAt", s.createdAt, error) ||
        !optionalString(o, "updatedAt", s.updatedAt, error) ||
        !optionalString(o, "content_updated_at", s.contentUpdatedAt, error))
        return std::nullopt;

    const QJsonValue prompts = o.value("prompts");
    // The list is required, so absence is reported here with its own message before any attempt to
    // decode it.
    if (isAbsent(prompts)) {
        fail(error, "prompts", QStringLiteral("required key is missing or null"));
        return std::nullopt;
    }
    QString inner;
    std::optional<QList<StitchPromptPreview>> decoded = decodeList<StitchPromptPreview>(prompts, &inner);
    if (!decoded) {
        fail(error, "prompts", inner);
        return std::nullopt;
    }
    s.prompts = std::move(*decoded);
    return s;
}

QJsonObject Stitch::toJson() const {
    QJsonObject o;
    o.insert("id", id);
    o.insert("title", title);
    o.insert("separator", separator);
    putOptional(o, "shareToken", shareToken);
    o.insert("copyCount", copyCount);
    putOptional(o, "createdAt", createdAt);
    putOptional(o, "updatedAt", updatedAt);
    putOptional(o, "content_updated_at", contentUpdatedAt);
    o.insert("prompts", encodeList(prompts));
    return o;
}

QString Stitch::substituted(const QHash<QString, QString>& values) const {
    // The canonical map is built once for the chain, so the values are not folded again for each
    // prompt.
    const QHash<QString, QString> lookup = PromptParsing::canonicalValues(values);
    QStringList texts;
    texts.reserve(prompts.size());
    for (const StitchPromptPreview& prompt : prompts)
        texts.append(PromptParsing::substituteCanonical(prompt.promptText, lookup));
    // The separator is added after filling, so a placeholder inside it stays as written. With a =
    // "Bo" and separator "; ", the texts "Hi {{a}}" and "Bye {{a}}" give "Hi Bo; Bye Bo". A chain
    // without prompts gives an empty string.
    return texts.join(separator);
}

QStringList Stitch::sharedVariables() const {
    QStringList names;
    QSet<QString> taken;
    for (const StitchPromptPreview& prompt : prompts) {
        for (const QString& name : PromptParsing::variableNames(prompt.promptText)) {
            // variableNames removes repeats only within one prompt; this set removes them across
            // the chain. Prompts naming a, b and then b, c yield a, b, c, each in its first
            // spelling.
            const QString key = TextRules::canonical(name);
            if (!taken.contains(key)) {
                taken.insert(key);
                names.append(name);
            }
        }
    }
    return names;
}

} // namespace cadrel::core
