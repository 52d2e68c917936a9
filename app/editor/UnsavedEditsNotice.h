#pragma once

#include "app/editor/UnsavedEdit.h"

#include <QDialog>
#include <QList>
#include <QMessageBox>
#include <QPointer>

#include <functional>

class QPushButton;

namespace cadrel::app {

// Says which prompt forms lost their place when the session ended before their text was saved, and
// offers each field's text to copy. The text lives in this window only: closing it lets it go.
// Escape does not close it (an easy key would throw the text away); Close and the window's own
// close button do.
class UnsavedEditsNotice : public QDialog {
    Q_OBJECT

public:
    explicit UnsavedEditsNotice(QList<UnsavedEdit> edits, QWidget* parent = nullptr);

    const QList<UnsavedEdit>& edits() const { return m_edits; }
    // The Copy button of a field, in the order of edits() and their fields.
    QPushButton* copyButton(int edit, int field) const;
    QPushButton* closeButton() const { return m_close; }

    // Before the application quits: runs `go` at once when no notice is open, else asks over the
    // notice whether to let its text go, and runs `go` only once the user chose to quit.
    static void askBeforeQuitThen(std::function<void()> go);
    // The question asked by askBeforeQuitThen while it is open.
    QMessageBox* quitQuestion() const { return m_quitQuestion; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QList<UnsavedEdit> m_edits;
    QList<QList<QPushButton*>> m_copyButtons;
    QPushButton* m_close;
    QPointer<QMessageBox> m_quitQuestion;
};

} // namespace cadrel::app
