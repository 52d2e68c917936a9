#pragma once

#include "app/library-model/PromptListFilters.h"
#include "core/store/CachedPrompt.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace cadrel::app {

class PromptSearchIndex;

// The decisions of the filter and sort popover: the model and tag names it offers, what a click
// on a chip or row does to the filters, and its footer text.
namespace FilterPopoverModel {

inline constexpr int maxTagChips = 10;

// Distinct non-empty model names of the live prompts (case-sensitive), sorted by plain comparison.
QStringList availableModels(const QList<core::CachedPromptPtr>& livePrompts);
// Tags of the live prompts in list order, each lower-cased form once, spelled as first met.
QStringList availableTags(const QList<core::CachedPromptPtr>& livePrompts, PromptSearchIndex& index);

// A click on an output-type chip: chooses it, or clears it when it was the chosen one.
PromptListFilters toggledOutputType(PromptListFilters filters, core::OutputType type);
// A click on a model row: chooses it, or clears it when it was the chosen one (exact match).
PromptListFilters toggledModel(PromptListFilters filters, const QString& model);
bool isModelChecked(const PromptListFilters& filters, const QString& model);

enum class StatusFlag { favorites, hasVariables, shared, drafts };
const QList<StatusFlag>& statusFlags();
QString statusTitle(StatusFlag flag);
QString statusSymbol(StatusFlag flag);
bool isOn(const PromptListFilters& filters, StatusFlag flag);
PromptListFilters toggled(PromptListFilters filters, StatusFlag flag);

} // namespace FilterPopoverModel

} // namespace cadrel::app
