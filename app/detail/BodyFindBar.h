#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace cadrel::app {

// The body's own find bar: searches as the user types, marks every match, steps with Return /
// Shift+Return (or the arrows), closes with Escape.
class BodyFindBar : public QWidget {
    Q_OBJECT

public:
    explicit BodyFindBar(QPlainTextEdit* target, QWidget* parent = nullptr);

    void open();
    void close();
    QLineEdit* field() const { return m_field; }
    // "3 of 12", "No matches" or empty.
    QString status() const;
    int matchCount() const { return m_matches; }

    void findNext(bool backwards = false);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void search();
    void markMatches();

    QPlainTextEdit* m_target;
    QLineEdit* m_field;
    QLabel* m_status;
    QToolButton* m_previous;
    QToolButton* m_next;
    QToolButton* m_close;
    int m_matches = 0;
};

} // namespace cadrel::app
