#pragma once

#include <QAccessibleTextInterface>
#include <QAccessibleWidget>

namespace cadrel::theme {

class LongLineEdit;

// What assistive tools are told of a LongLineEdit and of the view that shows its long text: one
// editable text field holding the whole text, caret and selection. The line edit's own interface
// tells nothing of a long text, which it holds unshown, and the view's would read its pieces.
class LongLineEditAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    // `widget` is the field or its view; `field` the field.
    LongLineEditAccessible(QWidget* widget, LongLineEdit* field);

    // Made for a LongLineEdit and for its long view; installed once by the field.
    static QAccessibleInterface* create(const QString& className, QObject* object);

    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text type) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    LongLineEdit* m_field;
};

} // namespace cadrel::theme
