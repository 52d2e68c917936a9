/*
 * Answers assistive tools for the field, whether they ask about the field's own widget or the long
 * view laid over it. create() settles which field a widget belongs to, and from then on text,
 * caret and selection are read from and written to that field. The view is asked just for focus
 * and for places on the screen. Offsets given and taken here count characters of the whole text,
 * so a position that comes from the view has to be converted first.
 */
#include "theme/LongLineEditAccessible.h"

#include "theme/LongLineEdit.h"
#include "theme/LongTextEdit.h"

namespace cadrel::theme {

LongLineEditAccessible::LongLineEditAccessible(QWidget* widget, LongLineEdit* field)
    : QAccessibleWidget(widget, QAccessible::EditableText), m_field(field) {}

QAccessibleInterface* LongLineEditAccessible::create(const QString& className, QObject* object) {
    // The cast to QWidget below is valid only for a widget. A null result leaves the object to the
    // next factory or to Qt's own interface.
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String(LongLineEdit::staticMetaObject.className()))
        return new LongLineEditAccessible(widget, static_cast<LongLineEdit*>(widget));
    if (className == QLatin1String(LongTextEdit::staticMetaObject.className())) {
        // A LongTextEdit used on its own gets null here and keeps its usual interface; only the
        // one found as direct child of a LongLineEdit speaks for that field.
        if (auto* field = qobject_cast<LongLineEdit*>(widget->parentWidget());
            field && field->findChild<LongTextEdit*>(QString(), Qt::FindDirectChildrenOnly) == widget)
            return new LongLineEditAccessible(widget, field);
    }
    return nullptr;
}

QAccessible::Role LongLineEditAccessible::role() const {
    return QAccessible::EditableText;
}

QAccessible::State LongLineEditAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = !m_field->isReadOnly();
    state.readOnly = m_field->isReadOnly();
    state.focusable = true;
    // The keyboard focus may be on the view while a long text is edited; for a tool that is still
    // the field having it.
    state.focused = m_field->hasFocus() || (m_field->longView() && m_field->longView()->hasFocus());
    return state;
}

QString LongLineEditAccessible::text(QAccessible::Text type) const {
    switch (type) {
    case QAccessible::Value:
        return m_field->text();
    case QAccessible::Name:
        if (!m_field->accessibleName().isEmpty())
            return m_field->accessibleName();
        return m_field->placeholderText();
    case QAccessible::Description:
        return m_field->accessibleDescription();
    default:
        return QAccessibleWidget::text(type);
    }
}

int LongLineEditAccessible::childCount() const {
    // The view is the field's way of showing its text, not a second field.
    return 0;
}

QAccessibleInterface* LongLineEditAccessible::child(int) const {
    return nullptr;
}

void* LongLineEditAccessible::interface_cast(QAccessible::InterfaceType type) {
    // The text interface is the second base class, so its address differs from that of the object.
    // The cast must come before the pointer turns into void*, or the caller would read the wrong
    // table.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

void LongLineEditAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || !m_field->hasSelectedText())
        return;
    *startOffset = m_field->selectionStart();
    *endOffset = m_field->selectionEnd();
}

int LongLineEditAccessible::selectionCount() const {
    return m_field->hasSelectedText() ? 1 : 0;
}

void LongLineEditAccessible::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

void LongLineEditAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex == 0)
        m_field->deselect();
}

void LongLineEditAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    // The field takes a start and a length: offsets 3 and 8 become start 3, length 5.
    if (selectionIndex == 0)
        m_field->setSelection(startOffset, endOffset - startOffset);
}

int LongLineEditAccessible::cursorPosition() const {
    return m_field->cursorPosition();
}

void LongLineEditAccessible::setCursorPosition(int position) {
    m_field->setCursorPosition(position);
}

QString LongLineEditAccessible::text(int startOffset, int endOffset) const {
    // QString::mid() reads a negative length as "up to the end", so a reversed range such as 5 to
    // 3 has to stop here.
    if (startOffset > endOffset)
        return QString();
    return m_field->text().mid(startOffset, endOffset - startOffset);
}

int LongLineEditAccessible::characterCount() const {
    return int(m_field->text().size());
}

QRect LongLineEditAccessible::characterRect(int offset) const {
    // Only the caret's place is known without laying the text out.
    if (offset != m_field->cursorPosition())
        return QRect();
    // cursorRect() is in the coordinates of the viewport, not of the view with its frame, hence
    // the mapping through the viewport.
    if (const LongTextEdit* view = m_field->longView())
        return QRect(view->viewport()->mapToGlobal(view->cursorRect().topLeft()), view->cursorRect().size());
    const QRect caret = m_field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    return QRect(m_field->mapToGlobal(caret.topLeft()), caret.size());
}

int LongLineEditAccessible::offsetAtPoint(const QPoint& point) const {
    // The view's cursor gives a document position, which counts soft breaks; textPosition() takes
    // them out to give an offset in the text.
    if (const LongTextEdit* view = m_field->longView())
        return view->textPosition(view->cursorForPosition(view->viewport()->mapFromGlobal(point)).position());
    return m_field->cursorPositionAt(m_field->mapFromGlobal(point));
}

void LongLineEditAccessible::scrollToSubstring(int startIndex, int) {
    m_field->setCursorPosition(startIndex);
}

QString LongLineEditAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = offset;
    return QString();
}

} // namespace cadrel::theme
