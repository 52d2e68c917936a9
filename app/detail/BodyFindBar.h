#pragma once

#include "theme/LongLineEdit.h"

#include <QList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

namespace cadrel::theme {
class LongTextEdit;
}

namespace cadrel::app {

// The body's own find bar: searches as the user types, marks every match, steps with Return /
// Shift+Return (or the arrows), closes with Escape. It searches the text itself, not the view's
// document, so a match is found and counted wherever the view cuts a long line for display.
class BodyFindBar : public QWidget {
    Q_OBJECT

public:
    explicit BodyFindBar(theme::LongTextEdit* target, QWidget* parent = nullptr);

    void open();
    void close();
    QLineEdit* field() const { return m_field; }
    // "3 of 12", "1 match", "12 matches", "No matches" or empty.
    QString status() const;
    int matchCount() const { return int(m_starts.size()); }

    void findNext(bool backwards = false);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void search();
    void markMatches();
    void select(qsizetype match);
    // Whether the document, after a change of `removed` characters at `at` for `added`, still
    // holds the characters the matches were found in.
    bool holdsSearched(int at, int removed, int added) const;

    theme::LongTextEdit* m_target;
    theme::LongLineEdit* m_field;
    QLabel* m_status;
    QToolButton* m_previous;
    QToolButton* m_next;
    QToolButton* m_close;
    // Where each match starts in the target's text, ascending, and the soft breaks of the document
    // they were found in.
    QList<qsizetype> m_starts;
    QList<int> m_softBreaks;
    qsizetype m_length = 0;
    // The document's characters when the matches were found (paragraph ends and soft breaks
    // included), and whether it may have changed since.
    QString m_searched;
    bool m_stale = true;
};

} // namespace cadrel::app
