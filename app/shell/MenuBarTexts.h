#pragma once

#include "core/models/OutputType.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace cadrel::app {

// The tray window's derived texts and lists, computed afresh on every refresh; nothing is stored.
namespace MenuBarTexts {

struct Status {
    bool authLoading = false;
    bool authenticated = false;
    bool pulling = false;
    bool hasSyncError = false;
    qsizetype promptCount = 0; // live, unarchived prompts
    bool offline = false;      // the session waits for the service
};

struct Prompt {
    qint64 id = 0;
    QString title;
    QString promptText;
    core::OutputType outputType = core::OutputType::text;
    QDateTime localModifiedAt;
    std::optional<QDateTime> lastUsedAt;
};

QString statusText(const Status& status);

// At most three, most recently used (or, never used, modified) first; `live` is newest-modified first.
QList<Prompt> recentPrompts(const QList<Prompt>& live, bool authenticated, bool showRecentsOnEmpty);

// "now", "5m ago", "3h ago", "2d ago"; a date in the future reads "now".
QString relativeTime(const QDateTime& date, const QDateTime& now);

// "Untitled" for an empty title; 25 or more characters are cut to 23 and an ellipsis.
QString recentTitle(const QString& title);

inline QDateTime ageDate(const Prompt& prompt) {
    return prompt.lastUsedAt.value_or(prompt.localModifiedAt);
}

} // namespace MenuBarTexts
} // namespace cadrel::app
