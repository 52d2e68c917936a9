/*
 * Answers accessibility queries by passing them to the LongTextView, keeping no text or selection
 * of its own. A factory creates the interface when Qt asks for one for such a view. Requests that
 * change something, such as setSelection or scrollToSubstring, end in the view's select, which
 * clamps the positions and scrolls to the cursor.
 */
#include "app/outputs/LongTextAccessible.h"

#include "app/outputs/LongTextView.h"

#include <algorithm>

namespace cadrel::app {
namespace {

QAccessibleInterface* forLongText(const QString&, QObject* object) {
    if (auto* view = qobject_cast<LongTextView*>(object))
        return new LongTextAccessible(view);
    // Null tells Qt that this factory has no answer for the object, so it can try others.
    return nullptr;
}

// The view counts in qsizetype, the interface in int: a larger value becomes INT_MAX instead of
// wrapping round.
int clampedInt(qsizetype value) {
    return int(std::min<qsizetype>(value, INT_MAX));
}

} // namespace

LongTextAccessible::LongTextAccessible(LongTextView* view)
    : QAccessibleWidget(view, QAccessible::EditableText) {}

void LongTextAccessible::install() {
    // The static's initializer runs on the first call only, so views made later add no second
    // factory.
    static const bool installed = [] {
        QAccessible::installFactory(forLongText);
        return true;
    }();
    Q_UNUSED(installed);
}

LongTextView* LongTextAccessible::view() const {
    return static_cast<LongTextView*>(widget());
}

QAccessible::State LongTextAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

void* LongTextAccessible::interface_cast(QAccessible::InterfaceType type) {
    // The cast matters: the text interface is the second base, so its address differs from that of
    // the object itself.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

void LongTextAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    // There is at most one selection, at index 0; any other index reports an empty range at 0.
    if (selectionIndex != 0 || !view()->hasSelection())
        return;
    *startOffset = clampedInt(view()->selectionStart());
    *endOffset = clampedInt(view()->selectionEnd());
}

int LongTextAccessible::selectionCount() const {
    return view()->hasSelection() ? 1 : 0;
}

void LongTextAccessible::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

// Collapses the selection onto the cursor, which stays where it was.
void LongTextAccessible::removeSelection(int) {
    view()->select(view()->cursorPosition(), view()->cursorPosition());
}

void LongTextAccessible::setSelection(int, int startOffset, int endOffset) {
    view()->select(startOffset, endOffset);
}

int LongTextAccessible::cursorPosition() const {
    return clampedInt(view()->cursorPosition());
}

void LongTextAccessible::setCursorPosition(int position) {
    view()->select(position, position);
}

QString LongTextAccessible::text(int startOffset, int endOffset) const {
    return view()->textBetween(startOffset, endOffset);
}

QString LongTextAccessible::text(QAccessible::Text t) const {
    // The value would be the whole text: it is read in pieces through the text interface instead.
    if (t == QAccessible::Value)
        return {};
    return QAccessibleWidget::text(t);
}

int LongTextAccessible::characterCount() const {
    return clampedInt(view()->length());
}

QRect LongTextAccessible::characterRect(int) const {
    return {};
}

int LongTextAccessible::offsetAtPoint(const QPoint&) const {
    return -1;
}

// Scrolls by putting the cursor there, which also drops the selection.
void LongTextAccessible::scrollToSubstring(int startIndex, int) {
    view()->select(startIndex, startIndex);
}

QString LongTextAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = offset;
    return {};
}

} // namespace cadrel::app
