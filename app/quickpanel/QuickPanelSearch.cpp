/*
 * Turns a typed query into the panel's sections by a direct walk over the prompts, collections and
 * actions. The query is split into free text and prefixed terms; prompts lacking a tag term are
 * left out, the others are scored and sorted, and the ids go to assembleSections(), which decides
 * what is listed and under which heading. Scoring is split into small functions over plain values,
 * so the arithmetic does not depend on how a match was found. Nothing here keeps state between
 * calls except two constant tables.
 */
#include "app/quickpanel/QuickPanelSearch.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace cadrel::app::QuickPanelSearch {

namespace {

constexpr double msPerDay = 86'400.0 * 1000.0;

bool sameIgnoringCase(const QString& a, const QString& b) {
    return a.toCaseFolded() == b.toCaseFolded();
}

// Every term must equal some tag in full, ignoring case: "web" accepts a prompt tagged "Web" but
// not one tagged "webdev". No terms accept every prompt.
bool carriesEveryTag(const core::CachedPrompt& prompt, const QStringList& tagTerms) {
    if (tagTerms.isEmpty())
        return true;
    const QStringList tags = prompt.tags();
    return std::all_of(tagTerms.begin(), tagTerms.end(), [&](const QString& term) {
        return std::any_of(tags.begin(), tags.end(),
                           [&](const QString& tag) { return sameIgnoringCase(tag, term); });
    });
}

// Gives each tag once, in the spelling met first, and in the order the prompts bring them.
// `lowerText` must already be lower-cased.
QList<Item> tagItemsLiteral(const QList<core::CachedPromptPtr>& prompts, const QString& lowerText) {
    QList<Item> items;
    QSet<QString> seen;
    for (const auto& prompt : prompts) {
        for (const QString& tag : prompt->tags()) {
            const QString lower = tag.toLower();
            if (seen.contains(lower))
                continue;
            // Remembered before the match is tested, so a tag that does not match is also tested
            // only once, however many prompts carry it.
            seen.insert(lower);
            if (lower.contains(lowerText)) {
                items.append(Item::tag(tag));
                if (items.size() == maxTagItems)
                    return items;
            }
        }
    }
    return items;
}

std::optional<qint64> msSinceEpoch(const std::optional<QDateTime>& date) {
    return date ? std::optional<qint64>(date->toMSecsSinceEpoch()) : std::nullopt;
}

} // namespace

// The order here is the order of the Actions section, since assembleSections() walks this list and
// uses the caller's set only to filter it.
const QList<ActionID>& allActions() {
    static const QList<ActionID> actions{ActionID::newPrompt, ActionID::newFromAI, ActionID::openPlayground,
                                         ActionID::openSettings, ActionID::openLibrary};
    return actions;
}

QSet<ActionID> allActionSet() {
    return QSet<ActionID>(allActions().begin(), allActions().end());
}

// These strings are part of Item::id() and are what actionFromRaw() compares against, so changing
// one changes the ids of its items.
QString rawValue(ActionID action) {
    switch (action) {
    case ActionID::newPrompt:
        return QStringLiteral("newPrompt");
    case ActionID::newFromAI:
        return QStringLiteral("newFromAI");
    case ActionID::openPlayground:
        return QStringLiteral("openPlayground");
    case ActionID::openSettings:
        return QStringLiteral("openSettings");
    case ActionID::openLibrary:
        return QStringLiteral("openLibrary");
    }
    return {};
}

std::optional<ActionID> actionFromRaw(const QString& raw) {
    for (ActionID action : allActions()) {
        if (rawValue(action) == raw)
            return action;
    }
    return std::nullopt;
}

// Shortcut labels are shown the Linux way; they are display texts only.
const QHash<ActionID, ActionInfo>& actionInfo() {
    // Each entry holds label, hint and shortcut. The label is also what the query text is matched
    // against, so rewording one changes which searches find the action.
    static const QHash<ActionID, ActionInfo> table{
        {ActionID::newPrompt, {"New Prompt", "Create", "Ctrl+N"}},
        {ActionID::newFromAI, {"Generate Prompt with AI", "Create", "Ctrl+Shift+N"}},
        {ActionID::openPlayground, {"Open Playground", "Tools", "Ctrl+P"}},
        {ActionID::openSettings, {"Open Settings", "App", "Ctrl+,"}},
        {ActionID::openLibrary, {"Open Library", "App", ""}},
    };
    return table;
}

// The leading letter keeps the kinds apart: prompt 7 is "p7" and collection 7 is "c7". A tag's id
// keeps its spelling, so "Work" and "work" would be different ids. The last line takes for granted
// that whatever is none of the first three is an action.
QString Item::id() const {
    if (const auto* p = asPrompt())
        return QStringLiteral("p") + QString::number(p->id);
    if (const auto* c = asCollection())
        return QStringLiteral("c") + QString::number(c->id);
    if (const auto* t = asTag())
        return QStringLiteral("t") + t->name;
    return QStringLiteral("a") + rawValue(asAction()->id);
}

QStringList spaceSeparatedWords(const QString& text) {
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// "fix #a @b bug" gives the text "fix bug", the tag "a" and the collection "b". A lone "#" or "@"
// is shorter than two characters and stays an ordinary word. Tags add up, while a later "@" term
// replaces an earlier one. Rejoining the words also reduces runs of spaces to one.
ParsedQuery parseQuery(const QString& query) {
    ParsedQuery parsed;
    QStringList words;
    for (const QString& piece : spaceSeparatedWords(query)) {
        if (piece.size() >= 2 && piece.startsWith(QLatin1Char('#')))
            parsed.tags.append(piece.mid(1));
        else if (piece.size() >= 2 && piece.startsWith(QLatin1Char('@')))
            parsed.collection = piece.mid(1);
        else
            words.append(piece);
    }
    parsed.text = words.join(QLatin1Char(' '));
    return parsed;
}

// The title grades exclude each other and are tested from strongest to weakest, because an equal
// title also begins with and contains the query. The other bonuses add up: a title that begins
// with the text and a description that contains it give 2.5 + 0.5 = 3.0. Scores are later compared
// exactly, so adding the same terms in another order could change how near-ties fall.
double sumScore(const std::optional<TextMatch>& match, bool favorite, bool pinned,
                std::optional<double> recency, double popularity) {
    double score = 0;
    if (match) {
        if (match->titleEquals)
            score += 4.0;
        else if (match->titleBegins)
            score += 2.5;
        else if (match->titleContains)
            score += 1.5;
        if (match->allWordsInTitle)
            score += 1.0;
        if (match->descriptionContains)
            score += 0.5;
        if (match->textContains)
            score += 0.3;
    }
    if (favorite)
        score += 0.4;
    if (pinned)
        score += 0.4;
    if (recency)
        score += *recency;
    score += popularity;
    return score;
}

// Decays from 0.6 by a factor of e every 14 days, so a prompt used 14 days ago gets about 0.22. A
// last use later than `nowMs` counts as just now instead of growing past 0.6.
std::optional<double> recencyScore(std::optional<qint64> lastUsedMs, qint64 nowMs) {
    if (!lastUsedMs)
        return std::nullopt;
    const double days = double(nowMs - *lastUsedMs) / msPerDay;
    return days >= 0 ? 0.6 * std::exp(-days / 14.0) : 0.6;
}

// Grows slowly, so heavy use cannot outweigh a good title match: 9 copies give 0.15 and 99 give
// 0.3. Counts below 1 are raised to 1, so a prompt never copied scores the same 0.045 as one
// copied once.
double popularityScore(qint64 copyCount) {
    return 0.15 * std::log10(double(std::max<qint64>(copyCount, 1)) + 1.0);
}

double combineScore(const std::optional<TextMatch>& match, bool favorite, bool pinned,
                    std::optional<qint64> lastUsedMs, qint64 copyCount, qint64 nowMs) {
    return sumScore(match, favorite, pinned, recencyScore(lastUsedMs, nowMs), popularityScore(copyCount));
}

double score(const core::CachedPrompt& prompt, const QString& text, const QDateTime& now) {
    const QString q = text.toLower();
    std::optional<TextMatch> match;
    // Without text there is no match part at all, and the score rests on favorite, pinned, recency
    // and popularity. With text, a prompt that matches nowhere still gets a score from those; it
    // is not rejected here.
    if (!q.isEmpty()) {
        const QString t = prompt.title().toLower();
        TextMatch m;
        m.titleEquals = t == q;
        m.titleBegins = t.startsWith(q);
        m.titleContains = t.contains(q);
        const QStringList words = spaceSeparatedWords(q);
        // Rewards words found out of order or apart: "blog post" is not contained in "post for a
        // blog", yet both words are. A single word is left out because titleContains already
        // covers it.
        m.allWordsInTitle = words.size() >= 2 && std::all_of(words.begin(), words.end(),
                                                             [&](const QString& w) { return t.contains(w); });
        m.descriptionContains = prompt.promptDescription().value_or(QString()).toLower().contains(q);
        m.textContains = prompt.promptText().toLower().contains(q);
        match = m;
    }
    return combineScore(match, prompt.favorite(), prompt.pinned(), msSinceEpoch(prompt.lastUsedAt()),
                        prompt.copyCount(), now.toMSecsSinceEpoch());
}

QList<Item> matchingCollections(const QList<core::CachedCollectionPtr>& collections,
                                const QString& lowerText) {
    QList<Item> items;
    for (const auto& collection : collections) {
        if (collection->name().toLower().contains(lowerText)) {
            items.append(Item::collection(collection->id()));
            if (items.size() == maxCollectionItems)
                break;
        }
    }
    return items;
}

// `rankedPromptIds` must come best first. With 8 ids and a limit of 5, a search gives one top hit
// and 4 prompts, so the limit covers both sections; without a search, 5 are listed as "Recent". A
// section with no items is left out.
QList<Section> assembleSections(const ParsedQuery& parsed, const QList<qint64>& rankedPromptIds,
                                const QList<Item>& collectionItems, const QList<Item>& tagItems,
                                const QSet<ActionID>& actions, int limit) {
    QList<Section> result;
    // A tag term alone counts as searching, so it brings a top hit, but the collection and tag
    // sections below need free text.
    const bool searching = !parsed.text.isEmpty() || !parsed.tags.isEmpty();
    qsizetype next = 0;
    if (searching && !rankedPromptIds.isEmpty()) {
        result.append(
            {SectionKind::topHit, QStringLiteral("Top Hit"), {Item::prompt(rankedPromptIds.first())}});
        next = 1;
    }
    const qsizetype room = next == 1 ? limit - 1 : limit;
    QList<Item> listed;
    for (qsizetype i = next; i < rankedPromptIds.size() && listed.size() < room; ++i)
        listed.append(Item::prompt(rankedPromptIds[i]));
    if (!listed.isEmpty())
        result.append(
            {SectionKind::prompts, searching ? QStringLiteral("Prompts") : QStringLiteral("Recent"), listed});
    if (!parsed.text.isEmpty()) {
        if (!collectionItems.isEmpty())
            result.append({SectionKind::collections, QStringLiteral("Collections"), collectionItems});
        if (!tagItems.isEmpty())
            result.append({SectionKind::tags, QStringLiteral("Tags"), tagItems});
    }
    const QString lowerText = parsed.text.toLower();
    QList<Item> actionItems;
    for (ActionID action : allActions()) {
        if (!actions.contains(action))
            continue;
        // Without text every enabled action is offered; "open" keeps Playground, Settings and
        // Library.
        if (!lowerText.isEmpty() && !actionInfo().value(action).label.toLower().contains(lowerText))
            continue;
        actionItems.append(Item::action(action));
    }
    if (!actionItems.isEmpty())
        result.append({SectionKind::actions, QStringLiteral("Actions"), actionItems});
    return result;
}

QList<Section> sections(const QString& query, const QList<core::CachedPromptPtr>& prompts,
                        const QList<core::CachedCollectionPtr>& collections, const QSet<ActionID>& actions,
                        int limit, const QDateTime& now) {
    const ParsedQuery parsed = parseQuery(query);
    struct Ranked {
        double score;
        qint64 modifiedMs;
        qint64 id;
    };
    QList<Ranked> ranked;
    for (const auto& prompt : prompts) {
        if (carriesEveryTag(*prompt, parsed.tags))
            ranked.append({score(*prompt, parsed.text, now), prompt->localModifiedAt().toMSecsSinceEpoch(),
                           prompt->id()});
    }
    // Equal scores put the most recently modified prompt first, and the stable sort keeps prompts
    // equal in both in the order they were passed in.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        if (a.score != b.score)
            return a.score > b.score;
        return a.modifiedMs > b.modifiedMs;
    });
    QList<qint64> ids;
    for (const Ranked& r : ranked)
        ids.append(r.id);
    QList<Item> collectionItems;
    QList<Item> tagItems;
    // Skipped for empty text because every name contains the empty string and would match.
    if (!parsed.text.isEmpty()) {
        const QString lowerText = parsed.text.toLower();
        collectionItems = matchingCollections(collections, lowerText);
        tagItems = tagItemsLiteral(prompts, lowerText);
    }
    return assembleSections(parsed, ids, collectionItems, tagItems, actions, limit);
}

// Keeps the order of the sections and pairs each item with its section's kind, which the item
// alone does not tell: a prompt may be the top hit or an ordinary entry.
QList<std::pair<SectionKind, Item>> flatten(const QList<Section>& sections) {
    QList<std::pair<SectionKind, Item>> flat;
    for (const Section& section : sections) {
        for (const Item& item : section.items)
            flat.append({section.kind, item});
    }
    return flat;
}

} // namespace cadrel::app::QuickPanelSearch
