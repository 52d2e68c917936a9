/*
 * Holds the emoji table offered by the icon picker and the text rules around it. The table is
 * built from code points on first use, and searches walk it in order and copy the matching entries
 * into a new list. Queries are lower-cased just as the stored keywords are, so a plain substring
 * test is enough. Symbols are compared as exact text, which makes their code point sequences part
 * of the data and not a matter of display.
 */
#include "app/sidebar/EmojiCatalog.h"

#include "core/models/TextRules.h"

#include <initializer_list>

namespace cadrel::app {

namespace {

using Emoji = EmojiCatalog::Emoji;
using Category = EmojiCatalog::Category;

// Appends the code points one at a time in UTF-16, where those above 0xFFFF take two units:
// 0x1F4C1 gives a string of length 2, and 0x270F followed by vs16 also gives 2. Keywords are
// lower-cased here because filteredCategories() lower-cases only the query.
Emoji emoji(std::initializer_list<char32_t> codePoints, std::initializer_list<const char*> keywords) {
    Emoji result;
    for (char32_t codePoint : codePoints)
        result.symbol += QString::fromUcs4(&codePoint, 1);
    for (const char* keyword : keywords)
        result.keywords.append(QString::fromUtf8(keyword).toLower());
    return result;
}

// Variation selector 16 asks for the colour emoji form of the character before it, for characters
// that also have a plain text form.
constexpr char32_t vs16 = 0xFE0F;
// The zero width joiner fuses its neighbours into one picture: 0x1F468, zwj, 0x1F4BB is a man and
// a laptop drawn as a single technologist, stored as five UTF-16 units.
constexpr char32_t zwj = 0x200D;

// The order of categories and entries is the order the picker shows, and the first keyword of an
// entry serves as its tooltip. A symbol may occur twice: 0x1F525 is listed under Goals and under
// Nature, and both cells light up when it is the current icon. Changing the code points of an
// entry means an icon saved with the old sequence no longer matches it.
QList<Category> buildCatalog() {
    return {
        {QStringLiteral("Work"),
         {
             emoji({0x1F4C1}, {"folder", "files"}),
             emoji({0x1F4C2}, {"open folder"}),
             emoji({0x1F4CB}, {"clipboard", "tasks"}),
             emoji({0x1F4DD}, {"memo", "notes"}),
             emoji({0x1F4CA}, {"chart", "stats", "analytics"}),
             emoji({0x1F4C8}, {"chart up", "growth"}),
             emoji({0x1F4BC}, {"briefcase", "work", "business"}),
             emoji({0x1F5C2}, {"dividers", "tabs"}),
             emoji({0x1F5D2}, {"notepad"}),
             emoji({0x270F, vs16}, {"pencil", "edit"}),
             emoji({0x2712, vs16}, {"pen"}),
             emoji({0x1F58A}, {"ballpoint pen"}),
             emoji({0x1F4CC}, {"pin"}),
             emoji({0x1F4CE}, {"paperclip"}),
             emoji({0x1F516}, {"bookmark"}),
         }},
        {QStringLiteral("Goals"),
         {
             emoji({0x1F3AF}, {"target", "goal", "focus"}),
             emoji({0x1F680}, {"rocket", "launch"}),
             emoji({0x1F3C6}, {"trophy", "win", "achievement"}),
             emoji({0x2B50, vs16}, {"star", "favorite"}),
             emoji({0x1F31F}, {"sparkle", "shining"}),
             emoji({0x1F4A1}, {"lightbulb", "idea"}),
             emoji({0x1F525}, {"fire", "hot"}),
             emoji({0x26A1, vs16}, {"lightning", "fast"}),
             emoji({0x2728}, {"sparkles", "magic"}),
             emoji({0x1F389}, {"party", "celebrate"}),
             emoji({0x1F3C1}, {"checkered flag", "finish"}),
         }},
        {QStringLiteral("People"),
         {
             emoji({0x1F464}, {"person", "user"}),
             emoji({0x1F465}, {"people", "group"}),
             emoji({0x1F468, zwj, 0x1F4BB}, {"developer", "engineer"}),
             emoji({0x1F469, zwj, 0x1F4BB}, {"developer", "engineer"}),
             emoji({0x1F9D1, zwj, 0x1F3A8}, {"artist"}),
             emoji({0x1F9D1, zwj, 0x1F3EB}, {"teacher"}),
             emoji({0x1F9D1, zwj, 0x1F52C}, {"scientist"}),
             emoji({0x1F9E0}, {"brain", "thinking"}),
             emoji({0x1F5E3}, {"speaker", "talk"}),
             emoji({0x1F4AC}, {"chat", "speech"}),
         }},
        {QStringLiteral("Tech"),
         {
             emoji({0x1F4BB}, {"laptop", "computer", "code"}),
             emoji({0x1F5A5}, {"desktop", "monitor"}),
             emoji({0x2328, vs16}, {"keyboard"}),
             emoji({0x1F5B1}, {"mouse"}),
             emoji({0x1F4F1}, {"phone", "mobile"}),
             emoji({0x1F50C}, {"plug", "power"}),
             emoji({0x1F50B}, {"battery"}),
             emoji({0x1F4BE}, {"floppy", "save"}),
             emoji({0x1F4C0}, {"disc"}),
             emoji({0x1F6F0}, {"satellite"}),
             emoji({0x1F916}, {"robot", "ai"}),
             emoji({0x2699, vs16}, {"gear", "settings"}),
             emoji({0x1F6E0}, {"tools"}),
             emoji({0x1F527}, {"wrench"}),
             emoji({0x1F528}, {"hammer"}),
         }},
        {QStringLiteral("Communication"),
         {
             emoji({0x1F4E7}, {"email", "mail"}),
             emoji({0x1F4E8}, {"incoming envelope"}),
             emoji({0x1F4EC}, {"mailbox"}),
             emoji({0x1F4DE}, {"phone"}),
             emoji({0x1F4E3}, {"megaphone"}),
             emoji({0x1F4E2}, {"loudspeaker"}),
             emoji({0x1F514}, {"bell", "notify"}),
             emoji({0x1F4F0}, {"newspaper"}),
         }},
        {QStringLiteral("Nature"),
         {
             emoji({0x1F331}, {"seedling", "growth"}),
             emoji({0x1F333}, {"tree"}),
             emoji({0x1F332}, {"evergreen"}),
             emoji({0x1F335}, {"cactus"}),
             emoji({0x1F338}, {"blossom"}),
             emoji({0x1F33B}, {"sunflower"}),
             emoji({0x1F308}, {"rainbow"}),
             emoji({0x2600, vs16}, {"sun"}),
             emoji({0x1F319}, {"moon"}),
             emoji({0x26F0}, {"mountain"}),
             emoji({0x1F30A}, {"wave", "water"}),
             emoji({0x1F525}, {"fire"}),
         }},
        {QStringLiteral("Food"),
         {
             emoji({0x2615, vs16}, {"coffee"}),
             emoji({0x1F375}, {"tea"}),
             emoji({0x1F354}, {"burger"}),
             emoji({0x1F355}, {"pizza"}),
             emoji({0x1F373}, {"egg"}),
             emoji({0x1F34E}, {"apple"}),
             emoji({0x1F347}, {"grapes"}),
             emoji({0x1F370}, {"cake"}),
             emoji({0x1F36B}, {"chocolate"}),
             emoji({0x1F957}, {"salad"}),
         }},
        {QStringLiteral("Symbols"),
         {
             emoji({0x2764, vs16}, {"heart", "love"}),
             emoji({0x1F499}, {"blue heart"}),
             emoji({0x1F49A}, {"green heart"}),
             emoji({0x1F49B}, {"yellow heart"}),
             emoji({0x1F49C}, {"purple heart"}),
             emoji({0x1F9E1}, {"orange heart"}),
             emoji({0x2705}, {"check", "done"}),
             emoji({0x274C}, {"cross", "wrong"}),
             emoji({0x26A0, vs16}, {"warning"}),
             emoji({0x2753}, {"question"}),
             emoji({0x2757, vs16}, {"exclamation"}),
             emoji({0x1F512}, {"lock", "private"}),
             emoji({0x1F513}, {"unlock"}),
             emoji({0x1F511}, {"key"}),
         }},
    };
}

} // namespace

const QList<Category>& EmojiCatalog::catalog() {
    // A function-local static is initialised once, safely across threads.
    static const QList<Category> catalogue = buildCatalog();
    return catalogue;
}

// For example, " Phone " becomes "phone" and yields Tech with its mobile phone, then Communication
// with the telephone and the megaphone, since "megaphone" contains the query.
QList<Category> EmojiCatalog::filteredCategories(const QString& query) {
    const QString q = query.trimmed().toLower();
    // An empty query has to be caught early only for speed, as every string contains the empty
    // one; the copy returned is cheap because QList shares its data.
    if (q.isEmpty())
        return catalog();
    QList<Category> result;
    for (const Category& category : catalog()) {
        Category kept{category.name, {}};
        for (const Emoji& entry : category.emojis) {
            for (const QString& keyword : entry.keywords) {
                if (keyword.contains(q)) {
                    kept.emojis.append(entry);
                    // One matching keyword is enough. Without the break an entry would be added
                    // once per match: "a" occurs in both "star" and "favorite".
                    break;
                }
            }
        }
        // Categories left without a match are dropped, so the picker shows no heading over an
        // empty grid.
        if (!kept.emojis.isEmpty())
            result.append(kept);
    }
    return result;
}

// The text is not tested for being an emoji, so a letter is accepted as well. The picker uses the
// empty result to keep its Use button disabled.
std::optional<QString> EmojiCatalog::customChoice(const QString& draft) {
    const QString trimmed = core::TextRules::trimHorizontal(draft);
    if (trimmed.isEmpty())
        return std::nullopt;
    return core::TextRules::leadingCharacters(trimmed, 1);
}

// No normalisation takes place: 0x2B50 alone does not equal the catalogue's 0x2B50 with vs16. With
// no current icon nothing matches.
bool EmojiCatalog::isCurrent(const QString& symbol, const std::optional<QString>& current) {
    return current && *current == symbol;
}

} // namespace cadrel::app
