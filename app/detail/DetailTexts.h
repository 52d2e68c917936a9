#pragma once

#include "core/models/OutputType.h"

#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace cadrel::app {

// The detail view's texts that follow from the prompt's data: titles, counts, dates, badge and
// menu labels. Plain functions, so every rule is checked without a screen.
namespace DetailTexts {

// The title, or "Untitled" for the empty title (a title of blanks stays as it is).
QString displayTitle(const QString& title);

// Words and user-perceived characters of a text, counted in one pass.
struct TextSize {
    qsizetype words = 0;
    qsizetype characters = 0;
};
TextSize measure(const QString& text);

// "12w · ~20t": words split on any whitespace (line breaks too), empty pieces dropped; tokens are
// the character count divided by 4, rounded up.
QString sizeSummary(const QString& text);
QString sizeSummary(const TextSize& size);
// "1,234 chars" in the locale's grouping.
QString characterCountText(const QString& text, const QLocale& locale = QLocale());
QString characterCountText(const TextSize& size, const QLocale& locale = QLocale());
// "⬦ 1 var", "⬦ 3 vars"; empty for none (the chip is hidden then).
QString variablesChipText(qsizetype distinctVariables);

// "May 1": the service's ISO 8601 timestamp (with or without fractional seconds) as abbreviated
// month and day in the locale and time zone; any other text gives its first 10 characters.
QString formatShortDate(const QString& timestamp, const QLocale& locale = QLocale(),
                        const QTimeZone& zone = QTimeZone::systemTimeZone());
// "Created May 1 · Updated May 3 · ⧉ Copied 4×"; the update part only with a non-empty stamp,
// the copy part only from one copy on.
QString metadataLine(const QString& createdAt, const std::optional<QString>& updatedAt, qint64 copyCount,
                     const QLocale& locale = QLocale(), const QTimeZone& zone = QTimeZone::systemTimeZone());

// The header's output-type badge: short mark and label ("¶" "Text", "{}" "JSON", ...).
QString outputTypeMark(core::OutputType type);
// The model badge's text; none for an absent or empty model.
std::optional<QString> modelBadge(const std::optional<QString>& model);
// The Versions tab's count (0 when the prompt has none).
QString versionsCount(std::optional<qint64> versionCount);

inline const QString savedBadge = QStringLiteral("\u2713 Saved");

// More menu entries: text and symbol name, following the prompt's flags.
struct MenuEntry {
    QString text;
    QString symbol;
};
MenuEntry pinEntry(bool pinned);
MenuEntry archiveEntry(bool archived);
MenuEntry sensitiveEntry(bool nsfw);

// Action bar tool tips.
QString favoriteToolTip(bool favorite);
QString shareToolTip(bool shared);

// The Suggest button's text.
QString suggestLabel(bool loading, bool resultShown);

} // namespace DetailTexts
} // namespace cadrel::app
