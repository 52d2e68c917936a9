#pragma once

#include "theme/LongTextEdit.h"

#include <QBitArray>
#include <QWidget>

#include <optional>

namespace cadrel::app {

class BodyFindBar;
class VariableHighlighter;

// A prompt body in a monospaced, selectable text view with its {{variable}} placeholders marked
// and a find bar of its own (Ctrl+F while the body has the focus). Read-only unless made
// editable; knows nothing of prompts.
class PromptBodyTextView : public QWidget {
    Q_OBJECT

public:
    explicit PromptBodyTextView(QWidget* parent = nullptr);

    QString text() const;
    // Replaces the text only when it differs; the caret stays where it was, or goes to the end of
    // a shorter text.
    void setText(const QString& text);
    void setFontSize(double pointSize);
    double fontSize() const { return m_fontSize; }
    void setEditable(bool editable);

    void openFindBar();
    BodyFindBar* findBar() const { return m_findBar; }
    theme::LongTextEdit* editor() const { return m_edit; }

signals:
    void doubleClicked();
    void textEdited(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void load(const QString& text, bool large);
    void applyFont();
    // A long text is marked where it is seen: the visible lines now, others as they scroll into view.
    void markVisible();
    // Marks the unmarked blocks from `first` up to, not including, `end`.
    void markBlocks(int first, int end);

    theme::LongTextEdit* m_edit;
    VariableHighlighter* m_highlighter;
    BodyFindBar* m_findBar;
    double m_fontSize = 14;
    // For a long text: which lines are marked so far (empty otherwise).
    QBitArray m_marked;
    bool m_marking = false;
    bool m_markQueued = false;
    bool m_markAfterPaint = false;
    // A long text given before the editor was first shown.
    std::optional<QString> m_pendingText;
};

} // namespace cadrel::app
