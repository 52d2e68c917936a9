#pragma once

#include <QAccessibleWidget>

namespace cadrel::app {

class LongTextView;

// What assistive technologies are told about a LongTextView: a read-only text with its name, the
// selection and the position of its cursor. The text itself is handed out only in the pieces asked
// for, as a text of many megabytes would be too much to pass at once.
class LongTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit LongTextAccessible(LongTextView* view);

    // Makes every LongTextView answer with this interface (once per process).
    static void install();

    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString text(QAccessible::Text t) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    LongTextView* view() const;
};

} // namespace cadrel::app
