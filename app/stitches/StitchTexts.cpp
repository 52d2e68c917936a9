/*
 * Builds the strings the stitches views show and holds the matching rules of the prompt picker, as
 * free functions without state. summaryLine() and statsLine() collect their parts in a list and
 * join them with one separator, so a part left out leaves no stray dot. pickerNeedle() prepares a
 * query once, and pickerMatches() then tests it against one index entry at a time.
 */
#include "app/stitches/StitchTexts.h"

#include "app/common/ByteSearch.h"

#include "core/models/OutputType.h"
#include "core/models/PromptParsing.h"
#include "core/models/TextRules.h"

namespace cadrel::app::StitchTexts {

namespace {

// Adds "s" unless n is exactly 1, so 0 gives "0 prompts"; it suits nouns with a regular plural.
QString counted(qint64 n, const QString& noun) {
    return QStringLiteral("%1 %2%3").arg(n).arg(noun, n == 1 ? QString() : QStringLiteral("s"));
}

QString copiedPart(qint64 copies) {
    return QStringLiteral("copied %1\u00D7").arg(copies);
}

const QString kJoin = QStringLiteral(" \u00B7 ");

} // namespace

QString summaryLine(const core::StitchSummary& stitch) {
    QStringList parts{counted(stitch.promptCount, QStringLiteral("prompt"))};
    if (stitch.copyCount >= 1)
        parts.append(copiedPart(stitch.copyCount));
    return parts.join(kJoin);
}

QString statsLine(const core::Stitch& stitch, const QLocale& locale) {
    const qsizetype members = stitch.prompts.size();
    QStringList parts{counted(members, QStringLiteral("prompt"))};
    qsizetype chars = 0;
    // The total comes from the members' raw texts, so filling in variables does not change it.
    for (const core::StitchPromptPreview& member : stitch.prompts)
        chars += core::TextRules::characterCount(member.promptText);
    if (chars >= 1)
        parts.append(locale.toString(qlonglong(chars)) + QStringLiteral(" chars"));
    if (const qsizetype names = stitch.sharedVariables().size(); names > 0)
        parts.append(counted(names, QStringLiteral("variable")));
    if (stitch.copyCount >= 1)
        parts.append(copiedPart(stitch.copyCount));
    return parts.join(kJoin);
}

QString stitchTitle(const QString& title) {
    return title.isEmpty() ? QStringLiteral("Untitled stitch") : title;
}

VariableChoice variableChoice(const QString& name) {
    QStringList pieces;
    // SkipEmptyParts drops zero-length pieces: "tone//casual" gives the label "tone" and the one
    // option "casual". A name made of slashes alone leaves no piece and is returned whole as the
    // label.
    for (const QString& piece : name.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        pieces.append(core::TextRules::trimHorizontal(piece));
    if (pieces.isEmpty())
        return {name, {}};
    const QString label = pieces.takeFirst();
    return {label, pieces};
}

int filledCount(const QStringList& names, const QHash<QString, QString>& values) {
    int filled = 0;
    for (const QString& name : names) {
        // A name missing from the hash and a value of spaces alone both count as not filled.
        const auto it = values.constFind(name);
        if (it != values.constEnd() && !core::TextRules::trimHorizontal(*it).isEmpty())
            ++filled;
    }
    return filled;
}

QString filledLine(int filled, int total) {
    return QStringLiteral("%1/%2 filled").arg(filled).arg(total);
}

QString previewText(const QString& promptText, const QHash<QString, QString>& values) {
    // Values go in before the split, so a value can supply the first line or bring its own line
    // breaks. A line of spaces is not empty and is returned as it is.
    const QStringList lines =
        core::PromptParsing::substitute(promptText, values).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.first();
}

PickerNeedle pickerNeedle(const QString& query) {
    qsizetype start = 0;
    qsizetype end = query.size();
    const auto narrowBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && narrowBlank(query.at(start)))
        ++start;
    while (end > start && narrowBlank(query.at(end - 1)))
        --end;
    const QString q = query.mid(start, end - start);
    // Both forms come from the same trimmed text, so matchesAll() can test the tag alone.
    return {q.toLower().toUtf8(), q.toCaseFolded()};
}

bool pickerMatches(const PromptSearchIndex::Entry& entry, const PickerNeedle& needle) {
    if (needle.matchesAll())
        return true;
    if (ByteSearch::contains(entry.folded.title(), needle.title))
        return true;
    for (const QString& tag : entry.foldedTags)
        if (tag.contains(needle.tag))
            return true;
    return false;
}

QString pickerSubtitle(const core::CachedPrompt& prompt, bool alreadyIncluded) {
    if (alreadyIncluded)
        return QStringLiteral("Already in chain");
    QString line = core::OutputTypes::label(prompt.outputType());
    const QStringList tags = prompt.tags();
    // mid(0, 3) copes with fewer than three tags and drops those after the third.
    if (!tags.isEmpty())
        line += kJoin + tags.mid(0, 3).join(QStringLiteral(", "));
    return line;
}

QString createStitchLabel(int count) {
    return count < 1 ? QStringLiteral("Create stitch") : QStringLiteral("Create stitch (%1)").arg(count);
}

QString addPromptsLabel(int count) {
    return count < 1 ? QStringLiteral("Add") : QStringLiteral("Add (%1)").arg(count);
}

} // namespace cadrel::app::StitchTexts
