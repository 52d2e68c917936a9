/*
 * Turns a prompt's stored values into the short strings the detail view shows. Text figures share
 * one path: measure() scans the text, and the overloads taking a string pass its result to those
 * taking a TextSize, so a caller needing both figures can measure once. Dates go through
 * formatShortDate, which metadataLine uses for both of its stamps. The remaining functions pick a
 * fixed label from a flag, a count or an enum value.
 */
#include "app/detail/DetailTexts.h"

#include "core/models/TextRules.h"

#include <QDateTime>
#include <QRegularExpression>

namespace cadrel::app::DetailTexts {

QString displayTitle(const QString& title) {
    return title.isEmpty() ? QStringLiteral("Untitled") : title;
}

TextSize measure(const QString& text) {
    TextSize size;
    bool inWord = false;
    // Below U+0300 and without "\r" every UTF-16 unit is a character of its own; anything else
    // (combining marks, surrogate pairs, CR LF) is counted by grapheme clusters.
    bool simple = true;
    for (const QChar c : text) {
        const bool space = c.isSpace();
        // A word is counted at its first unit, on the step out of whitespace, so leading, trailing
        // and repeated blanks add nothing: " a  b " gives 2.
        if (!space && !inWord)
            ++size.words;
        inWord = !space;
        if (c.unicode() >= 0x0300 || c == u'\r')
            simple = false;
    }
    // The slower grapheme count reads the text again, so it runs only when the scan met a unit
    // that may not stand for one character.
    size.characters = simple ? text.size() : core::TextRules::characterCount(text);
    return size;
}

QString sizeSummary(const TextSize& size) {
    // Adding 3 before the integer division rounds up: 0 characters give 0 tokens, 1 to 4 give 1,
    // and 77 give 20.
    const qsizetype tokens = (size.characters + 3) / 4;
    return QString::number(size.words) + QStringLiteral("w \u00B7 ~") + QString::number(tokens) + 't';
}

QString sizeSummary(const QString& text) {
    return sizeSummary(measure(text));
}

QString characterCountText(const TextSize& size, const QLocale& locale) {
    // The cast selects the same integer overload of toString whatever width qsizetype has on the
    // platform.
    return locale.toString(qint64(size.characters)) + QStringLiteral(" chars");
}

QString characterCountText(const QString& text, const QLocale& locale) {
    return characterCountText(measure(text), locale);
}

QString variablesChipText(qsizetype distinctVariables) {
    if (distinctVariables <= 0)
        return {};
    return QStringLiteral("\u2B26 ") + QString::number(distinctVariables) +
           (distinctVariables == 1 ? QStringLiteral(" var") : QStringLiteral(" vars"));
}

namespace {

// An internet date-time: a "T" between date and time and a zone, seconds with or without a fraction.
std::optional<QDateTime> parseInternetDateTime(const QString& text) {
    static const QRegularExpression form(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(\\.\\d+)?(Z|[+-]\\d{2}:\\d{2})$"),
        QRegularExpression::CaseInsensitiveOption);
    if (!form.match(text).hasMatch())
        return std::nullopt;
    // The pattern has already required a zone. Without one, Qt would read the text as local time
    // and the day could shift.
    const QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    // The pattern checks only the shape, so a month of 13 gets this far and is turned away here.
    if (!at.isValid())
        return std::nullopt;
    return at;
}

} // namespace

QString formatShortDate(const QString& timestamp, const QLocale& locale, const QTimeZone& zone) {
    // The moment is moved to the zone before its day is taken: 23:30Z on May 1 shows as May 2 in a
    // zone two hours ahead.
    if (const std::optional<QDateTime> at = parseInternetDateTime(timestamp))
        return locale.toString(at->toTimeZone(zone).date(), QStringLiteral("MMM d"));
    return timestamp.left(10);
}

QString metadataLine(const QString& createdAt, const std::optional<QString>& updatedAt, qint64 copyCount,
                     const QLocale& locale, const QTimeZone& zone) {
    QStringList parts{QStringLiteral("Created ") + formatShortDate(createdAt, locale, zone)};
    if (updatedAt && !updatedAt->isEmpty())
        parts.append(QStringLiteral("Updated ") + formatShortDate(*updatedAt, locale, zone));
    if (copyCount >= 1)
        parts.append(QStringLiteral("\u29C9 Copied ") + QString::number(copyCount) + QChar(0x00D7));
    // Joining puts separators only between parts that exist, so a left-out update or copy part
    // leaves no stray dot.
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString outputTypeMark(core::OutputType type) {
    using core::OutputType;
    switch (type) {
    case OutputType::text:
        return QString(QChar(0x00B6));
    case OutputType::markdown:
        return QStringLiteral("MD");
    case OutputType::json:
        return QStringLiteral("{}");
    case OutputType::code:
        return QStringLiteral("</>");
    case OutputType::image:
        return QStringLiteral("IMG");
    case OutputType::links:
        return QStringLiteral("\U0001F517");
    case OutputType::grokimagine:
        return QStringLiteral("\U0001F3AC");
    case OutputType::mixed:
        return QStringLiteral("\u26A1");
    }
    // Reached only for a value that none of the cases names; the mark is then empty.
    return {};
}

std::optional<QString> modelBadge(const std::optional<QString>& model) {
    if (!model || model->isEmpty())
        return std::nullopt;
    return model;
}

QString versionsCount(std::optional<qint64> versionCount) {
    return QString::number(versionCount.value_or(0));
}

// The entry names what choosing it will do, not the present state, so a pinned prompt offers
// "Unpin". The archive and sensitive entries follow the same rule.
MenuEntry pinEntry(bool pinned) {
    return pinned ? MenuEntry{QStringLiteral("Unpin"), QStringLiteral("pin.slash")}
                  : MenuEntry{QStringLiteral("Pin to top"), QStringLiteral("pin")};
}

MenuEntry archiveEntry(bool archived) {
    return archived ? MenuEntry{QStringLiteral("Unarchive"), QStringLiteral("archivebox")}
                    : MenuEntry{QStringLiteral("Archive"), QStringLiteral("archivebox.fill")};
}

MenuEntry sensitiveEntry(bool nsfw) {
    return nsfw ? MenuEntry{QStringLiteral("Mark as Safe"), QStringLiteral("eye")}
                : MenuEntry{QStringLiteral("Mark as Sensitive"), QStringLiteral("eye.slash")};
}

QString favoriteToolTip(bool favorite) {
    return favorite ? QStringLiteral("Remove from favorites") : QStringLiteral("Add to favorites");
}

QString shareToolTip(bool shared) {
    return shared ? QStringLiteral("Manage share link") : QStringLiteral("Share this prompt");
}

QString suggestLabel(bool loading, bool resultShown) {
    // Loading is tested first, so asking again while an earlier result is still shown reads
    // "Thinking…" and not "Re-suggest".
    if (loading)
        return QStringLiteral("Thinking\u2026");
    return resultShown ? QStringLiteral("Re-suggest") : QStringLiteral("Suggest");
}

} // namespace cadrel::app::DetailTexts
