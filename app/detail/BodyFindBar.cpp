#include "app/detail/BodyFindBar.h"

#include "app/detail/DetailStyle.h"
#include "theme/MacDesignTokens.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QToolButton>

namespace cadrel::app {

namespace {

// Marking stops here: a search for "e" in a long body would otherwise stall typing.
constexpr int kMaxMarked = 2000;

} // namespace

BodyFindBar::BodyFindBar(QPlainTextEdit* target, QWidget* parent)
    : QWidget(parent), m_target(target), m_field(new QLineEdit(this)), m_status(new QLabel(this)),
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
    hide();
}

void BodyFindBar::open() {
    show();
    m_field->setFocus(Qt::ShortcutFocusReason);
    m_field->selectAll();
    if (!m_field->text().isEmpty())
        search();
}

void BodyFindBar::close() {
    hide();
    m_target->setExtraSelections({});
    m_target->setFocus(Qt::OtherFocusReason);
}

QString BodyFindBar::status() const {
    return m_status->text();
}

void BodyFindBar::search() {
    QTextCursor cursor = m_target->textCursor();
    cursor.setPosition(cursor.selectionStart());
    m_target->setTextCursor(cursor);
    markMatches();
    if (m_matches > 0)
        findNext(false);
}

void BodyFindBar::markMatches() {
    const QString needle = m_field->text();
    QList<QTextEdit::ExtraSelection> marks;
    m_matches = 0;
    if (!needle.isEmpty()) {
        QColor fill = theme::MacDesignTokens::yellow();
        fill.setAlphaF(0.35);
        QTextDocument* document = m_target->document();
        QTextCursor at = document->find(needle, 0);
        while (!at.isNull()) {
            ++m_matches;
            if (marks.size() < kMaxMarked) {
                QTextEdit::ExtraSelection mark;
                mark.cursor = at;
                mark.format.setBackground(fill);
                marks.append(mark);
            }
            at = document->find(needle, at);
        }
    }
    m_target->setExtraSelections(marks);
    m_status->setText(needle.isEmpty() ? QString()
                      : m_matches == 0 ? QStringLiteral("No matches")
                                       : QStringLiteral("%1 matches").arg(m_matches));
}

void BodyFindBar::findNext(bool backwards) {
    const QString needle = m_field->text();
    if (needle.isEmpty() || m_matches == 0)
        return;
    const QTextDocument::FindFlags flags =
        backwards ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    if (!m_target->find(needle, flags)) {
        // Wrap around to the other end.
        QTextCursor cursor = m_target->textCursor();
        cursor.movePosition(backwards ? QTextCursor::End : QTextCursor::Start);
        m_target->setTextCursor(cursor);
        m_target->find(needle, flags);
    }
    // Which match is selected, counted from the start.
    const int selected = m_target->textCursor().selectionStart();
    int index = 0;
    QTextCursor at = m_target->document()->find(needle, 0);
    while (!at.isNull() && at.selectionStart() <= selected) {
        ++index;
        at = m_target->document()->find(needle, at);
    }
    m_status->setText(QStringLiteral("%1 of %2").arg(index).arg(m_matches));
}

bool BodyFindBar::eventFilter(QObject* watched, QEvent* event) {
    // Return and Escape belong to the field while it has the focus, whatever the window binds.
    if (watched == m_field && event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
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
