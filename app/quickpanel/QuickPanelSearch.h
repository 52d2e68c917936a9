#pragma once

#include "core/store/CachedCollection.h"
#include "core/store/CachedPrompt.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace cadrel::app {

// The Quick Panel's search: query parsing, prompt scoring and the titled result sections. Pure
// functions; this is the literal form, QuickPanelRanker gives the same results from cached texts.
namespace QuickPanelSearch {

enum class ActionID { newPrompt, newFromAI, openPlayground, openSettings, openLibrary };

inline size_t qHash(ActionID action, size_t seed = 0) {
    return ::qHash(int(action), seed);
}

struct ActionInfo {
    QString label;
    QString hint;
    QString shortcut;
};

// In the order the actions are offered.
const QList<ActionID>& allActions();
QSet<ActionID> allActionSet();
QString rawValue(ActionID action);
std::optional<ActionID> actionFromRaw(const QString& raw);
// Built once, on first use (thread-safe static initialisation).
const QHash<ActionID, ActionInfo>& actionInfo();

struct PromptItem {
    qint64 id = 0;
    bool operator==(const PromptItem&) const = default;
};
struct CollectionItem {
    qint64 id = 0;
    bool operator==(const CollectionItem&) const = default;
};
struct TagItem {
    QString name;
    bool operator==(const TagItem&) const = default;
};
struct ActionItem {
    ActionID id = ActionID::newPrompt;
    bool operator==(const ActionItem&) const = default;
};

// One selectable result.
struct Item {
    std::variant<PromptItem, CollectionItem, TagItem, ActionItem> value;

    static Item prompt(qint64 id) { return {PromptItem{id}}; }
    static Item collection(qint64 id) { return {CollectionItem{id}}; }
    static Item tag(QString name) { return {TagItem{std::move(name)}}; }
    static Item action(ActionID id) { return {ActionItem{id}}; }

    // "p42", "c7", "tdesign", "anewPrompt": identifies the item for selection and navigation.
    QString id() const;
    const PromptItem* asPrompt() const { return std::get_if<PromptItem>(&value); }
    const CollectionItem* asCollection() const { return std::get_if<CollectionItem>(&value); }
    const TagItem* asTag() const { return std::get_if<TagItem>(&value); }
    const ActionItem* asAction() const { return std::get_if<ActionItem>(&value); }
    bool operator==(const Item&) const = default;
};

enum class SectionKind { topHit, prompts, collections, tags, actions, recent };

struct Section {
    SectionKind kind = SectionKind::prompts;
    QString title;
    QList<Item> items;
    bool operator==(const Section&) const = default;
};

struct ParsedQuery {
    QStringList tags;                  // typed order, without "#"
    std::optional<QString> collection; // the last "@" term, without "@"
    QString text;                      // the other words joined with single spaces
    bool operator==(const ParsedQuery&) const = default;
};

// Splits at U+0020 only; "#" or "@" alone stays a text word.
ParsedQuery parseQuery(const QString& query);
// The pieces of `text` between spaces, empty pieces dropped.
QStringList spaceSeparatedWords(const QString& text);

// What the text part of a query found in one prompt's lower-cased texts.
struct TextMatch {
    bool titleEquals = false;
    bool titleBegins = false;
    bool titleContains = false;
    bool allWordsInTitle = false;
    bool descriptionContains = false;
    bool textContains = false;
};

// The relevance of a prompt from its text match and the fields that do not depend on the query;
// both search forms go through this one sum so equal inputs give bit-identical scores.
double combineScore(const std::optional<TextMatch>& match, bool favorite, bool pinned,
                    std::optional<qint64> lastUsedMs, qint64 copyCount, qint64 nowMs);
// The same sum with its last two terms made in advance by the functions below (a ranking that
// scores a prompt twice, or keystroke after keystroke, makes them once).
double sumScore(const std::optional<TextMatch>& match, bool favorite, bool pinned,
                std::optional<double> recency, double popularity);
std::optional<double> recencyScore(std::optional<qint64> lastUsedMs, qint64 nowMs);
double popularityScore(qint64 copyCount);

// The literal scoring: lower-cases the prompt's texts on every call.
double score(const core::CachedPrompt& prompt, const QString& text, const QDateTime& now);

QList<Section> sections(const QString& query, const QList<core::CachedPromptPtr>& prompts,
                        const QList<core::CachedCollectionPtr>& collections, const QSet<ActionID>& actions,
                        int limit, const QDateTime& now);

QList<std::pair<SectionKind, Item>> flatten(const QList<Section>& sections);

// Steps shared by both search forms once the prompts are ranked: Top Hit, Prompts or Recent, then
// the given collection and tag items, then the matching actions.
QList<Section> assembleSections(const ParsedQuery& parsed, const QList<qint64>& rankedPromptIds,
                                const QList<Item>& collectionItems, const QList<Item>& tagItems,
                                const QSet<ActionID>& actions, int limit);
// Up to three collections whose lower-cased name contains the lower-cased text, in passed order.
QList<Item> matchingCollections(const QList<core::CachedCollectionPtr>& collections,
                                const QString& lowerText);

inline constexpr int maxCollectionItems = 3;
inline constexpr int maxTagItems = 3;

} // namespace QuickPanelSearch

} // namespace cadrel::app
