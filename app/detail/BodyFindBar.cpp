/*
 * Finds the field's text in the target's text, highlights the matches and moves the target's
 * selection from one to the next. Typing runs a search, which rebuilds the list of match starts
 * and then steps to a match; the buttons and keys only step through that list. Starts are
 * positions in the text and are converted through the soft breaks whenever a cursor is set or
 * read. The list, the soft breaks and the searched snapshot belong together and are refreshed in
 * one place, so an edit to the document has to trigger a new marking before the next step.
 */
#include "app/detail/BodyFindBar.h"

#include "app/detail/DetailStyle.h"
#include "theme/LongTextEdit.h"
#include "theme/MacDesignTokens.h"
#include "theme/SoftBreaks.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

#include <algorithm>

namespace cadrel::app {

namespace {

// Marking stops here: a search for "e" in a long body would otherwise stall typing.
constexpr int kMaxMarked = 2000;

} // namespace

BodyFindBar::BodyFindBar(theme::LongTextEdit* target, QWidget* parent)
    : QWidget(parent), m_target(target), m_field(new theme::LongLineEdit(this)), m_status(new QLabel(this)),
      m_previous(new QToolButton(this)), m_next(new QToolButton(this)), m_close(new QToolButton(this)) {
    setObjectName(QStringLiteral("bodyFindBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(6);
    m_field->setPlaceholderText(QStringLiteral("Find in prompt"));
    m_field->setClearButtonEnabled(true);
    m_field->installEventFilter(this);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setFont(DetailStyle::font(11));
    m_previous->setText(QStringLiteral("\u2191"));
    m_previous->setToolTip(QStringLiteral("Previous match (Shift+Return)"));
    m_next->setText(QStringLiteral("\u2193"));
    m_next->setToolTip(QStringLiteral("Next match (Return)"));
    m_close->setText(QStringLiteral("Done"));
    m_close->setToolTip(QStringLiteral("Close the find bar (Esc)"));
    row->addWidget(m_field, 1);
    row->addWidget(m_status);
    row->addWidget(m_previous);
    row->addWidget(m_next);
    row->addWidget(m_close);
    connect(m_field, &QLineEdit::textChanged, this, &BodyFindBar::search);
    connect(m_previous, &QToolButton::clicked, this, [this] { findNext(true); });
    connect(m_next, &QToolButton::clicked, this, [this] { findNext(false); });
    connect(m_close, &QToolButton::clicked, this, &BodyFindBar::close);
    // An edit moves the matches: those shown are found again, and the position in them is lost.
    // The document reports a change of formatting (the view marking the variables that scroll into
    // sight) as a change of its contents too; only what changed is compared with the text searched,
    // never the whole text, so scrolling a long body costs nothing here.
    connect(m_target->document(), &QTextDocument::contentsChange, this,
            [this](int at, int removed, int added) {
                if (!m_stale && !holdsSearched(at, removed, added))
                    m_stale = true;
            });
    // The document reports contentsChange before the view's textChanged, so the flag is already up
    // to date here. Marking again leaves the caret alone, so the user's typing in the body is not
    // disturbed.
    connect(m_target, &QPlainTextEdit::textChanged, this, [this] {
        if (m_stale && isVisible() && !m_field->text().isEmpty())
            markMatches();
    });
    hide();
}

void BodyFindBar::open() {
    show();
    m_field->setFocus(Qt::ShortcutFocusReason);
    m_field->selectAll();
    // Selecting the old search text does not emit textChanged, so reopening with a text in the
    // field has to search explicitly.
    if (!m_field->text().isEmpty())
        search();
}

void BodyFindBar::close() {
    hide();
    // Dropping the snapshot frees a copy of the whole body, and the stale flag keeps later edits
    // from being compared with it.
    m_searched.clear();
    m_stale = true;
    m_target->setExtraSelections({});
    m_target->setFocus(Qt::OtherFocusReason);
}

QString BodyFindBar::status() const {
    return m_status->text();
}

// Collapses the selection to its start before stepping, so a longer needle can stay on the same
// match. With "ca" selected at 4 to 6, typing "t" searches from 4 and selects "cat" there; from 6
// it would skip to a later one.
void BodyFindBar::search() {
    QTextCursor cursor = m_target->textCursor();
    cursor.setPosition(cursor.selectionStart());
    m_target->setTextCursor(cursor);
    markMatches();
    if (!m_starts.isEmpty())
        findNext(false);
}

// Rebuilds everything derived from the needle: starts, snapshot, soft breaks, highlights and the
// count. The selection is not touched. An empty needle leaves no matches, no highlights and an
// empty status.
void BodyFindBar::markMatches() {
    const QString needle = m_field->text();
    m_starts.clear();
    m_length = needle.size();
    m_searched = needle.isEmpty() ? QString() : m_target->document()->toRawText();
    m_stale = needle.isEmpty();
    if (!needle.isEmpty()) {
        const QString text = m_target->text();
        for (qsizetype at = text.indexOf(needle, 0, Qt::CaseInsensitive); at >= 0;
             at = text.indexOf(needle, at + needle.size(), Qt::CaseInsensitive))
            m_starts.append(at);
    }
    // Taken from the same document state as the starts; older breaks would shift every converted
    // position.
    m_softBreaks = m_starts.isEmpty() ? QList<int>() : theme::SoftBreaks::positions(m_target->document());
    QList<QTextEdit::ExtraSelection> marks;
    QColor fill = theme::MacDesignTokens::yellow();
    fill.setAlphaF(0.35);
    // Only the highlights are capped: with 5000 matches the count says 5000 and stepping reaches
    // them all.
    for (qsizetype match = 0; match < std::min<qsizetype>(m_starts.size(), kMaxMarked); ++match) {
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(m_target->document());
        const qsizetype start = m_starts[match];
        mark.cursor.setPosition(theme::SoftBreaks::documentPosition(m_softBreaks, start, true));
        mark.cursor.setPosition(theme::SoftBreaks::documentPosition(m_softBreaks, start + m_length),
                                QTextCursor::KeepAnchor);
        mark.format.setBackground(fill);
        marks.append(mark);
    }
    // This replaces the earlier highlights, so an empty list clears them.
    m_target->setExtraSelections(marks);
    m_status->setText(needle.isEmpty()       ? QString()
                      : m_starts.isEmpty()   ? QStringLiteral("No matches")
                      : m_starts.size() == 1 ? QStringLiteral("1 match")
                                             : QStringLiteral("%1 matches").arg(m_starts.size()));
}

// Compares just the reported span with the snapshot. A change of length is taken as an edit
// straight away; equal lengths may be mere formatting, or one letter typed over another, and the
// characters decide.
bool BodyFindBar::holdsSearched(int at, int removed, int added) const {
    if (removed != added || at < 0)
        return false;
    // The document's last position ends its last paragraph; it is no character of the text.
    QTextDocument* document = m_target->document();
    // The reported span can include that final position: for a body of 5 characters the count is
    // 6, so a span of 0 to 6 is cut to 0 to 5.
    const int end = qMin(at + added, document->characterCount() - 1);
    if (end < at || end > m_searched.size())
        return false;
    QTextCursor span(document);
    span.setPosition(at);
    span.setPosition(end, QTextCursor::KeepAnchor);
    // Both sides keep Qt's own paragraph separators, so they can be compared without converting
    // line ends.
    return span.selectedText() == QStringView(m_searched).mid(at, end - at);
}

// Steps from the target's current selection, not from a remembered index, so a click in the body
// moves the starting point. Both directions wrap around.
void BodyFindBar::findNext(bool backwards) {
    if (m_field->text().isEmpty() || m_starts.isEmpty())
        return;
    const QTextCursor caret = m_target->textCursor();
    qsizetype match = 0;
    if (backwards) {
        // The last match that starts before the selection, else the last of all.
        const qsizetype before = theme::SoftBreaks::textPosition(m_softBreaks, caret.selectionStart());
        // With starts 4, 10, 20 and the selection at 10 to 13, the lower bound of 10 is index 1,
        // less one gives 0, the match at 4. From 4 the result is -1 and wraps to 20.
        match = std::lower_bound(m_starts.cbegin(), m_starts.cend(), before) - m_starts.cbegin() - 1;
        if (match < 0)
            match = m_starts.size() - 1;
    } else {
        // The first match that starts at or after the selection's end, else the first of all.
        const qsizetype after = theme::SoftBreaks::textPosition(m_softBreaks, caret.selectionEnd());
        // In the same example the search from 13 gives index 2, the match at 20; from its end the
        // index is 3, which wraps to 0.
        match = std::lower_bound(m_starts.cbegin(), m_starts.cend(), after) - m_starts.cbegin();
        if (match == m_starts.size())
            match = 0;
    }
    select(match);
}

// Needs a valid index into the starts. The selection it sets is what the next step begins from.
void BodyFindBar::select(qsizetype match) {
    const qsizetype start = m_starts[match];
    QTextCursor cursor(m_target->document());
    cursor.setPosition(theme::SoftBreaks::documentPosition(m_softBreaks, start, true));
    cursor.setPosition(theme::SoftBreaks::documentPosition(m_softBreaks, start + m_length),
                       QTextCursor::KeepAnchor);
    m_target->setTextCursor(cursor);
    m_target->ensureCursorVisible();
    // Replaces the total that marking wrote; the index counts from 0, the user from 1.
    m_status->setText(QStringLiteral("%1 of %2").arg(match + 1).arg(m_starts.size()));
}

bool BodyFindBar::eventFilter(QObject* watched, QEvent* event) {
    // Return and Escape belong to the field while it has the focus, whatever the window binds.
    if (watched == m_field && event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Accepting the override makes Qt send the key on as an ordinary press, which the next
            // branch handles.
            event->accept();
            return true;
        }
    }
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            findNext(key->modifiers().testFlag(Qt::ShiftModifier));
            return true;
        }
        if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
            findNext(key->key() == Qt::Key_Up);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace cadrel::app
