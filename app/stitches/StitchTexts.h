#pragma once

#include "app/common/PromptSearchIndex.h"
#include "core/models/Stitch.h"
#include "core/models/StitchSummary.h"
#include "core/store/CachedPrompt.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

// The texts and small rules of the stitches views, kept apart from the widgets so they are tested
// without a screen.
namespace cadrel::app::StitchTexts {

// "4 prompts · copied 12×".
QString summaryLine(const core::StitchSummary& stitch);
// "3 prompts · 1,204 chars · 2 variables · copied 5×" (characters as the user sees them, grouped by
// the locale).
QString statsLine(const core::Stitch& stitch, const QLocale& locale = QLocale());
// The list row's and the header's title.
QString stitchTitle(const QString& title);

// A variable written {{tone/formal/casual}}: label "tone", options formal and casual.
struct VariableChoice {
    QString label;
    QStringList options;
};
VariableChoice variableChoice(const QString& name);
// Names whose value is present and not blank.
int filledCount(const QStringList& names, const QHash<QString, QString>& values);
QString filledLine(int filled, int total);

// The first non-empty line of the text with the values filled in; empty when there is none.
QString previewText(const QString& promptText, const QHash<QString, QString>& values);

// Picker: the search text trimmed of spaces and tabs, lower-cased for titles (as UTF-8, like the
// index's folded titles) and case-folded for tags (like the index's folded tags); empty matches all.
struct PickerNeedle {
    QByteArray title;
    QString tag;
    bool matchesAll() const { return tag.isEmpty(); }
};
PickerNeedle pickerNeedle(const QString& query);
// Whether a prompt's index entry matches: its title, or one of its tags at a time.
bool pickerMatches(const PromptSearchIndex::Entry& entry, const PickerNeedle& needle);
// The picker row's second line.
QString pickerSubtitle(const core::CachedPrompt& prompt, bool alreadyIncluded);
QString createStitchLabel(int count);
QString addPromptsLabel(int count);

} // namespace cadrel::app::StitchTexts
