#include "app/shell/CommandPaletteModel.h"

#include "core/models/TextRules.h"

#include <algorithm>

namespace cadrel::app {

namespace {

void run(const std::function<void()>& action) {
    if (action)
        action();
}

} // namespace

CommandPaletteModel::CommandPaletteModel(Actions actions, QObject* parent)
    : QObject(parent), m_actions(std::move(actions)) {
    refilter();
}

void CommandPaletteModel::setPrompts(QList<Prompt> prompts) {
    m_prompts = std::move(prompts);
    for (Prompt& prompt : m_prompts) {
        if (prompt.lowerTitle.isEmpty() && !prompt.title.isEmpty())
            prompt.lowerTitle = core::TextRules::searchFolded(prompt.title).toUtf8();
        if (prompt.lowerText.isEmpty() && !prompt.promptText.isEmpty())
            prompt.lowerText = core::TextRules::searchFolded(prompt.promptText).toUtf8();
    }
    refilter();
    emit itemsChanged();
    keepSelectionInList();
}

void CommandPaletteModel::setQuery(const QString& query) {
    if (query == m_query)
        return;
    m_query = query;
    refilter();
    emit itemsChanged();
    setSelectedIndex(0);
}

// Filtered once per change of query or prompts, so arrow keys and Return do not scan the library again.
void CommandPaletteModel::refilter() {
    const QString lowered = core::TextRules::searchFolded(m_query);
    m_items = commandItems(lowered) + promptItems(lowered.toUtf8());
}

QList<CommandPaletteModel::Item> CommandPaletteModel::commandItems(const QString& lowered) const {
    const QList<Item> commands{
        {"cmd:sync", "arrow.clockwise", "Sync now", QString("Pull the latest changes from the server"),
         m_actions.syncNow},
        {"cmd:logout", "rectangle.portrait.and.arrow.right", "Sign out", std::nullopt, m_actions.signOut},
    };
    QList<Item> kept;
    for (const Item& command : commands) {
        if (lowered.isEmpty() || core::TextRules::searchFolded(command.title).contains(lowered))
            kept.append(command);
    }
    return kept;
}

// The texts were lowered once per change of the prompt, not per query.
QList<CommandPaletteModel::Item> CommandPaletteModel::promptItems(const QByteArray& lowered) const {
    QList<Item> kept;
    for (const Prompt& prompt : m_prompts) {
        if (kept.size() == maxPromptItems)
            break;
        const bool matches =
            lowered.isEmpty() || prompt.lowerTitle.contains(lowered) || prompt.lowerText.contains(lowered);
        if (!matches)
            continue;
        auto copy = m_actions.copyPrompt;
        kept.append(makeItem(prompt, [copy, prompt] {
            if (copy)
                copy(prompt);
        }));
    }
    return kept;
}

CommandPaletteModel::Item CommandPaletteModel::makeItem(const Prompt& prompt, std::function<void()> perform) {
    Item item;
    item.id = QStringLiteral("prompt:%1").arg(prompt.id);
    item.icon = core::OutputTypes::sfSymbol(prompt.outputType);
    item.title = prompt.title.isEmpty() ? QStringLiteral("Untitled") : prompt.title;
    item.subtitle =
        prompt.description ? *prompt.description : core::TextRules::leadingCharacters(prompt.promptText, 80);
    item.perform = std::move(perform);
    return item;
}

bool CommandPaletteModel::handleKey(Key key) {
    const int count = int(m_items.size());
    switch (key) {
    case Key::escape:
        run(m_actions.dismiss);
        break;
    case Key::up:
        if (count > 0)
            setSelectedIndex(std::max(m_selectedIndex - 1, 0));
        break;
    case Key::down:
        if (count > 0)
            setSelectedIndex(std::min(m_selectedIndex + 1, count - 1));
        break;
    case Key::returnKey:
        runSelected();
        break;
    }
    return true;
}

void CommandPaletteModel::activate(int index) {
    const int count = int(m_items.size());
    if (index < 0 || index >= count)
        return;
    setSelectedIndex(index);
    runSelected();
}

void CommandPaletteModel::runSelected() {
    if (m_items.isEmpty())
        return;
    // The selection is kept inside the list, so this is always the highlighted row. The action is
    // copied out first: running it may change the list. The palette goes when its command is
    // chosen, before the command runs (a sign-out's emptying of the library takes a moment).
    const std::function<void()> perform =
        m_items.at(std::clamp(m_selectedIndex, 0, int(m_items.size()) - 1)).perform;
    run(m_actions.dismiss);
    run(perform);
}

void CommandPaletteModel::setSelectedIndex(int index) {
    if (index == m_selectedIndex)
        return;
    m_selectedIndex = index;
    emit selectedIndexChanged(index);
}

// When the library shrinks under an open palette, the highlight moves onto the last row rather than
// pointing past the end, so Return never runs an entry the user does not see highlighted.
void CommandPaletteModel::keepSelectionInList() {
    const int count = int(m_items.size());
    setSelectedIndex(count == 0 ? 0 : std::clamp(m_selectedIndex, 0, count - 1));
}

} // namespace cadrel::app
