/*
 * Picks the tab an arrow key leads to: the situation may rule the key out first, then the
 * neighbour is found by its position in DetailTabs::all().
 */
#include "app/detail/TabKeyRule.h"

namespace cadrel::app {

std::optional<DetailTab> TabKeyRule::neighbour(DetailTab current, Arrow arrow, const Situation& situation) {
    if (!situation.ownWindow || situation.commandModifier || situation.inlineEditorOpen ||
        situation.textHasFocus)
        return std::nullopt;
    const QList<DetailTab>& tabs = DetailTabs::all();
    const qsizetype at = tabs.indexOf(current);
    if (at < 0)
        return std::nullopt;
    const qsizetype next = arrow == Arrow::right ? at + 1 : at - 1;
    if (next < 0 || next >= tabs.size())
        return std::nullopt;
    return tabs.at(next);
}

} // namespace cadrel::app
