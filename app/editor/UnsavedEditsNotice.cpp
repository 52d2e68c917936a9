/*
 * Shows text that no save kept in a dialog where it can be copied field by field, and holds up
 * quitting while that dialog is visible. The constructor builds everything from the list of edits:
 * a reason at the top, then for each edit a heading, a note if its save was unanswered, and a grid
 * of fields with Copy buttons. The rows show shortened text, while each button carries the full
 * string. The quit check is static: it looks for a visible notice among the application's windows
 * and runs the caller's continuation at once or after a confirmed Quit.
 */
#include "app/editor/UnsavedEditsNotice.h"

#include "theme/DialogReturnKey.h"
#include "theme/ElidedLabel.h"
#include "theme/TextStyles.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace cadrel::app {

namespace {

using theme::TextStyles::TextStyle;

// The first line, cut short: the label shows a glimpse, the Copy button gives the whole text.
QString glimpse(const QString& text) {
    constexpr qsizetype longest = 300;
    qsizetype end = 0;
    // Stops at the first line break or after 300 characters. A single line of 1000 characters
    // becomes 300 plus the ellipsis, "ab" followed by a second line becomes "ab…", and a line of
    // exactly 300 is returned unchanged because nothing was cut.
    while (end < text.size() && end < longest && text.at(end) != u'\n' && text.at(end) != u'\r')
        ++end;
    return end < text.size() ? text.left(end) + QChar(0x2026) : text;
}

// Why the text had to leave its forms: the session the service ended, the user's own sign-out, or
// (text gathered at both) either.
QString explanationOf(const QList<UnsavedEdit>& edits) {
    const bool anySignedOut =
        std::any_of(edits.begin(), edits.end(), [](const UnsavedEdit& e) { return e.signedOut; });
    const bool anyEnded =
        std::any_of(edits.begin(), edits.end(), [](const UnsavedEdit& e) { return !e.signedOut; });
    // One signed-out edit and one from an ended session make both flags true, which selects the
    // neutral last wording; the first two apply only when all the edits share one cause.
    const QString why = !anySignedOut
                            ? QStringLiteral("Your session ended, so you were signed out before these "
                                             "edits were saved.")
                        : !anyEnded ? QStringLiteral("You signed out before these edits were saved.")
                                    : QStringLiteral("You were signed out before these edits were saved.");
    return why + QStringLiteral(" Copy what you want to keep, and paste it once you have signed in again: "
                                "Cadrel lets the text go when you close this window, and when another "
                                "account signs in.");
}

// Borrows the placeholder colour of the widget's own palette, so the dimmer text follows the theme
// in force instead of a fixed colour.
void makeSecondary(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    widget->setPalette(palette);
}

} // namespace

UnsavedEditsNotice::UnsavedEditsNotice(QList<UnsavedEdit> edits, QWidget* parent)
    : QDialog(parent), m_edits(std::move(edits)), m_close(new QPushButton(QStringLiteral("Close"), this)) {
    setObjectName(QStringLiteral("unsavedEditsNotice"));
    setWindowTitle(QStringLiteral("Edits Not Saved"));
    theme::DialogReturnKey::guard(this);
    setMinimumSize(420, 300);
    resize(560, 440);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(10);
    auto* title = new QLabel(QStringLiteral("Your edits were not saved"), this);
    QFont titleFont = theme::TextStyles::font(TextStyle::title3);
    titleFont.setBold(true);
    title->setFont(titleFont);
    column->addWidget(title);
    // Reads the member, since the constructor's parameter has already been moved from.
    auto* explanation = new QLabel(explanationOf(m_edits), this);
    explanation->setTextFormat(Qt::PlainText);
    explanation->setWordWrap(true);
    column->addWidget(explanation);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    // Without sideways scrolling the rows have to fit the width of the viewport, which is why
    // headings and field texts use eliding labels and the note wraps.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget(scroll);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(10, 8, 10, 8);
    rows->setSpacing(6);
    for (const UnsavedEdit& edit : std::as_const(m_edits)) {
        auto* heading = new theme::ElidedLabel(edit.heading, list);
        heading->setFont(theme::TextStyles::font(TextStyle::headline));
        rows->addWidget(heading);
        if (edit.saveWasWaiting) {
            auto* note =
                new QLabel(edit.signedOut ? QStringLiteral("Its save was still waiting for the service "
                                                           "when you signed out: it may have been saved.")
                                          : QStringLiteral("Its save was still waiting for the service "
                                                           "when the session ended: it may have been "
                                                           "saved."),
                           list);
            note->setTextFormat(Qt::PlainText);
            note->setWordWrap(true);
            makeSecondary(note);
            rows->addWidget(note);
        }
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(10);
        grid->setVerticalSpacing(4);
        // The text column takes the spare width, so captions and Copy buttons stay as narrow as
        // their contents.
        grid->setColumnStretch(1, 1);
        QList<QPushButton*> buttons;
        for (int i = 0; i < edit.fields.size(); ++i) {
            const UnsavedEdit::Field& field = edit.fields.at(i);
            auto* label = new QLabel(field.label, list);
            label->setTextFormat(Qt::PlainText);
            makeSecondary(label);
            auto* text = new theme::ElidedLabel(glimpse(field.text), list);
            auto* copy = new QPushButton(QStringLiteral("Copy"), list);
            copy->setToolTip(QStringLiteral("Copy the whole %1").arg(field.label.toLower()));
            // The click comes long after this loop has ended, so the handler owns a copy of the
            // full text rather than the loop's reference or the shortened label.
            const QString whole = field.text;
            connect(copy, &QPushButton::clicked, this, [copy, whole] {
                QGuiApplication::clipboard()->setText(whole);
                copy->setText(QStringLiteral("Copied"));
            });
            grid->addWidget(label, i, 0);
            grid->addWidget(text, i, 1);
            grid->addWidget(copy, i, 2);
            buttons.append(copy);
        }
        rows->addLayout(grid);
        rows->addSpacing(8);
        // Added even when an edit has no fields, so that the outer index stays equal to the edit's
        // position in m_edits.
        m_copyButtons.append(buttons);
    }
    // Takes up the leftover height, keeping a short list at the top instead of spreading its rows.
    rows->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);

    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    bar->addWidget(m_close);
    column->addLayout(bar);
    // Accepting also deletes the dialog, and the text with it, when the owner has set
    // WA_DeleteOnClose.
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
}

QPushButton* UnsavedEditsNotice::copyButton(int edit, int field) const {
    // The edit index is tested first because the limit for the field index is read from that
    // edit's own list.
    if (edit < 0 || edit >= m_copyButtons.size() || field < 0 || field >= m_copyButtons.at(edit).size())
        return nullptr;
    return m_copyButtons.at(edit).at(field);
}

void UnsavedEditsNotice::askBeforeQuitThen(std::function<void()> go) {
    UnsavedEditsNotice* notice = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // A hidden notice does not count: one already put away for another account, but not yet
        // deleted, must not hold up quitting. If several are visible, the last one found is used.
        if (auto* each = qobject_cast<UnsavedEditsNotice*>(top); each && each->isVisible())
            notice = each;
    }
    if (!notice) {
        go();
        return;
    }
    notice->show();
    notice->raise();
    notice->activateWindow();
    // While a question is still open it is brought forward instead of stacking a second one on
    // top.
    if (!notice->m_quitQuestion) {
        const QString title = QStringLiteral("Quit and lose the edits that were not saved?");
        // Window-modal over the notice, not blocking: Escape or Cancel closes only the question, and
        // Return presses neither button: the text goes only when the user chose Quit by name.
        auto* box = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::NoButton, notice);
        box->setObjectName(QStringLiteral("quitQuestion"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::WindowModal);
        theme::DialogReturnKey::guard(box);
        box->setInformativeText(
            QStringLiteral("The text listed in \u201cEdits Not Saved\u201d is kept nowhere "
                           "else. Copy what you want to keep before you quit."));
        box->addButton(QStringLiteral("Quit"), QMessageBox::DestructiveRole);
        QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        box->setEscapeButton(cancel);
        notice->m_quitQuestion = box;
        // Returns at once, so the answer arrives later through finished(), and connecting below
        // still comes before the user can press anything.
        box->open();
    } else {
        notice->m_quitQuestion->activateWindow();
    }
    QMessageBox* box = notice->m_quitQuestion;
    connect(box, &QMessageBox::finished, notice, [box, go = std::move(go)] {
        // The button's role decides, because the result code of a box with custom buttons is
        // opaque. A box that ends with no button clicked counts as staying, and go is then dropped
        // without being called.
        if (box->clickedButton() && box->buttonRole(box->clickedButton()) == QMessageBox::DestructiveRole)
            go();
    });
}

void UnsavedEditsNotice::keyPressEvent(QKeyEvent* event) {
    // QDialog would answer Escape by rejecting, which closes the window and could lose the text at
    // a stray key press. The event is accepted so that it goes no further; other keys keep their
    // usual handling.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace cadrel::app
