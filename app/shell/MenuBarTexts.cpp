/*
 * Turns a snapshot of session state, sync state and prompts into the tray window's status line,
 * recents list, ages and titles. The functions are independent of one another and take everything
 * they need as arguments, the current time included.
 */
#include "app/shell/MenuBarTexts.h"

#include "core/models/TextRules.h"

#include <algorithm>

namespace cadrel::app::MenuBarTexts {

// The first matching state wins: a session that is offline and also pulling reads "Offline", and a
// sync error shows only once no pull is running.
QString statusText(const Status& status) {
    const QString count = QString::number(status.promptCount);
    if (status.authLoading)
        return QStringLiteral("Connecting\u2026");
    if (!status.authenticated)
        return QStringLiteral("Not signed in");
    if (status.offline)
        return QStringLiteral("Offline \u00B7 %1 prompts kept here").arg(count);
    if (status.pulling)
        return QStringLiteral("Syncing %1 prompts\u2026").arg(count);
    if (status.hasSyncError)
        return QStringLiteral("Sync error");
    return QStringLiteral("Listening \u00B7 %1 prompts synced").arg(count);
}

QList<Prompt> recentPrompts(const QList<Prompt>& live, bool authenticated, bool showRecentsOnEmpty) {
    if (!authenticated || !showRecentsOnEmpty)
        return {};
    QList<Prompt> sorted = live;
    // Stability matters: prompts with equal dates keep their order from `live`.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Prompt& a, const Prompt& b) { return ageDate(a) > ageDate(b); });
    return sorted.mid(0, 3);
}

// Whole units are rounded down: 3599 seconds give "59m ago", 86400 give "1d ago".
QString relativeTime(const QDateTime& date, const QDateTime& now) {
    const qint64 seconds = date.secsTo(now);
    if (seconds < 60)
        return QStringLiteral("now");
    if (seconds < 3600)
        return QStringLiteral("%1m ago").arg(seconds / 60);
    if (seconds < 86400)
        return QStringLiteral("%1h ago").arg(seconds / 3600);
    return QStringLiteral("%1d ago").arg(seconds / 86400);
}

QString recentTitle(const QString& title) {
    if (title.isEmpty())
        return QStringLiteral("Untitled");
    // A 24-character title stays whole, while one of 25 becomes 23 plus the ellipsis, 24 in all.
    if (core::TextRules::characterCount(title) >= 25)
        return core::TextRules::leadingCharacters(title, 23) + QChar(0x2026);
    return title;
}

} // namespace cadrel::app::MenuBarTexts
