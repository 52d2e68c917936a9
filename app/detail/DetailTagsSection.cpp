/*
 * Shows a prompt's tags as chips and swaps them for an editor while the tags are edited. Double
 * clicks and the buttons only emit signals; the widget changes mode when beginEdit() or
 * closeEdit() is called. Edits live in m_draft, and rebuildChips() redraws the editor from it,
 * while m_tags holds what the plain chips show. closeEdit() does not copy the draft over, so new
 * tags appear outside the editor only after setTags().
 */
#include "app/detail/DetailTagsSection.h"

#include "app/detail/DetailStyle.h"
#include "app/detail/DetailTexts.h"
#include "theme/AppColors.h"
#include "theme/ElidedLabel.h"
#include "theme/FlowLayout.h"
#include "theme/LongLineEdit.h"
#include "theme/MacDesignTokens.h"
#include "theme/PlainToolTip.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace cadrel::app {

namespace M = theme::MacDesignTokens;

DetailTagsSection::DetailTagsSection(QWidget* parent)
    : QWidget(parent), m_saved(DetailStyle::plainLabel(DetailTexts::savedBadge, this)),
      m_chips(new QWidget(this)), m_chipsLayout(new theme::FlowLayout(m_chips, 5)),
      m_editor(new QWidget(this)), m_editBox(new QWidget(m_editor)),
      m_editLayout(new theme::FlowLayout(m_editBox, 5)), m_input(new theme::LongLineEdit(m_editBox)),
      m_save(new QPushButton(QStringLiteral("Save"), m_editor)),
      m_cancel(new QPushButton(QStringLiteral("Cancel"), m_editor)) {
    setObjectName(QStringLiteral("detailTags"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    auto* caption = DetailStyle::plainLabel(QStringLiteral("TAGS"), this);
    caption->setObjectName(QStringLiteral("tagsCaption"));
    QFont captionFont = DetailStyle::font(10, QFont::DemiBold);
    captionFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    caption->setFont(captionFont);
    m_saved->setFont(DetailStyle::font(9, QFont::Medium));
    m_saved->setStyleSheet(DetailStyle::chip(M::green(), M::greenTint(), 4, QStringLiteral("1px 5px")));
    m_saved->hide();
    header->addWidget(caption);
    header->addWidget(m_saved);
    header->addStretch(1);
    column->addLayout(header);

    m_chips->setObjectName(QStringLiteral("tagChips"));
    // The filter on m_chips catches double clicks in the free space between and beside the chips;
    // each chip gets the same filter when it is built.
    m_chips->installEventFilter(this);
    column->addWidget(m_chips);

    auto* editorColumn = new QVBoxLayout(m_editor);
    editorColumn->setContentsMargins(0, 0, 0, 0);
    editorColumn->setSpacing(6);
    m_editBox->setObjectName(QStringLiteral("tagsEditBox"));
    m_editBox->setAttribute(Qt::WA_StyledBackground);
    m_editBox->setContentsMargins(8, 8, 8, 8);
    m_input->setObjectName(QStringLiteral("tagInput"));
    m_input->setPlaceholderText(QStringLiteral("Add tag\u2026"));
    m_input->setFont(DetailStyle::font(11));
    m_input->setMaximumWidth(140);
    m_input->setFrame(false);
    m_input->installEventFilter(this);
    editorColumn->addWidget(m_editBox);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    m_save->setToolTip(QStringLiteral("Save (Ctrl+Return)"));
    m_cancel->setToolTip(QStringLiteral("Cancel (Esc)"));
    for (QPushButton* button : {m_save, m_cancel}) {
        button->setFont(DetailStyle::font(11));
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    editorColumn->addLayout(buttons);
    // m_chips and m_editor share the column and are shown in turn; beginEdit() and closeEdit()
    // switch them.
    m_editor->hide();
    column->addWidget(m_editor);
    connect(m_save, &QPushButton::clicked, this, &DetailTagsSection::commitRequested);
    connect(m_cancel, &QPushButton::clicked, this, &DetailTagsSection::cancelRequested);
    // The null event asks only for the edit box's first styling; base class handling and the
    // rebuilding of chips are skipped.
    changeEvent(nullptr);
}

void DetailTagsSection::setTags(const QStringList& tags) {
    // Equal tags are skipped only when something is already laid out. A first call with an empty
    // list equals the empty m_tags, yet must go on to build the "No tags" label.
    if (tags == m_tags && m_chipsLayout->count() > 0)
        return;
    m_tags = tags;
    while (QLayoutItem* item = m_chipsLayout->takeAt(0)) {
        // takeAt() hands over the layout item alone; without deleting its widget too, the old chip
        // would stay visible as a child of m_chips.
        delete item->widget();
        delete item;
    }
    if (tags.isEmpty()) {
        QLabel* none = DetailStyle::plainLabel(QStringLiteral("No tags"), m_chips);
        QFont font = DetailStyle::font(11);
        font.setItalic(true);
        none->setFont(font);
        none->setStyleSheet(QStringLiteral("color:%1;").arg(DetailStyle::css(DetailStyle::tertiary(this))));
        none->installEventFilter(this);
        m_chipsLayout->addWidget(none);
        return;
    }
    for (const QString& tag : tags) {
        // A tag wider than the section ends in "…" rather than being cut at the section's edge;
        // its tooltip names it whole.
        auto* chip = new theme::ElidedLabel(QStringLiteral("#") + tag, m_chips);
        chip->setObjectName(QStringLiteral("tagChip"));
        // A short tag sits in the middle of its chip.
        chip->setAlignment(Qt::AlignCenter);
        chip->setFont(DetailStyle::font(11));
        chip->setStyleSheet(DetailStyle::chip(DetailStyle::secondary(this), QColor(128, 128, 128, 26), 9,
                                              QStringLiteral("2px 8px")));
        chip->installEventFilter(this);
        m_chipsLayout->addWidget(chip);
    }
}

void DetailTagsSection::beginEdit(const QStringList& tags) {
    // A new draft replaces whatever an earlier edit left behind, since closeEdit() clears neither
    // the draft nor the field.
    m_draft = TagsDraft(tags);
    m_input->clear();
    m_editing = true;
    rebuildChips();
    m_chips->hide();
    m_editor->show();
    // m_input is the timer's context, so nothing runs once the field is destroyed; the visibility
    // test covers an edit closed within the 50 ms.
    QTimer::singleShot(50, m_input, [input = m_input] {
        if (input->isVisible())
            input->setFocus(Qt::OtherFocusReason);
    });
}

void DetailTagsSection::closeEdit() {
    m_editing = false;
    m_editor->hide();
    m_chips->show();
}

void DetailTagsSection::showSaved(bool shown) {
    m_saved->setVisible(shown);
}

QStringList DetailTagsSection::takeCommitted() {
    // Text typed but not yet submitted is passed to the draft as well, so it must be read before
    // the field is cleared.
    const QStringList tags = m_draft.committed(m_input->text());
    m_input->clear();
    rebuildChips();
    return tags;
}

// The editable chips of the working list, then the "Add tag…" field.
void DetailTagsSection::rebuildChips() {
    while (QLayoutItem* item = m_editLayout->takeAt(0)) {
        // The input field is reused by each rebuild and must survive the clearing; only the chips
        // before it are deleted.
        if (item->widget() != m_input)
            delete item->widget();
        delete item;
    }
    const QColor amber = theme::AppColors::amberText().resolve(this);
    for (const QString& tag : m_draft.tags()) {
        auto* chip = new QWidget(m_editBox);
        chip->setObjectName(QStringLiteral("editableTagChip"));
        chip->setAttribute(Qt::WA_StyledBackground);
        // The id selector keeps the fill off the child widgets, which an unscoped rule would also
        // reach.
        chip->setStyleSheet(QStringLiteral("#editableTagChip{background:%1;border-radius:9px;}")
                                .arg(DetailStyle::css(M::yellow(), 0.18)));
        auto* row = new QHBoxLayout(chip);
        row->setContentsMargins(8, 3, 8, 3);
        row->setSpacing(4);
        // As in the chips shown outside the editor: a tag wider than the box ends in "…" and its
        // tooltip names it whole, while its remove button stays in reach.
        auto* text = new theme::ElidedLabel(QStringLiteral("#") + tag, chip);
        text->setObjectName(QStringLiteral("editableTagText"));
        text->setFont(DetailStyle::font(11));
        text->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(DetailStyle::css(amber)));
        auto* remove = new QToolButton(chip);
        remove->setObjectName(QStringLiteral("removeTag"));
        remove->setAutoRaise(true);
        remove->setIcon(DetailStyle::symbol(QStringLiteral("xmark"), DetailStyle::secondary(this), 10));
        remove->setIconSize(QSize(8, 8));
        remove->setToolTip(theme::plainToolTip(QStringLiteral("Remove #%1").arg(tag)));
        connect(remove, &QToolButton::clicked, this, [this, tag] {
            m_draft.remove(tag);
            // The rebuild deletes the very button whose click is being handled, so it waits until
            // control is back in the event loop.
            QTimer::singleShot(0, this, &DetailTagsSection::rebuildChips);
        });
        row->addWidget(text);
        row->addWidget(remove);
        m_editLayout->addWidget(chip);
    }
    m_editLayout->addWidget(m_input);
}

void DetailTagsSection::submitInput() {
    // When the draft takes the text, the field is emptied and stays ready for the next tag; when
    // submit() returns false, the same key asks to save the tags.
    if (m_draft.submit(m_input->text())) {
        m_input->clear();
        rebuildChips();
        m_input->setFocus(Qt::OtherFocusReason);
    } else {
        emit commitRequested();
    }
}

bool DetailTagsSection::eventFilter(QObject* watched, QEvent* event) {
    // A double click in the field keeps its normal effect there, and one during an edit does not
    // ask for a second edit. Returning true ends the event, so m_chips, which is filtered too,
    // does not repeat the request.
    if (event->type() == QEvent::MouseButtonDblClick && watched != m_input && !m_editing) {
        emit editRequested();
        return true;
    }
    if (watched == m_input && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Ctrl+Return fails the modifier test and is passed on, so it does not submit the field
        // here.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers() == Qt::NoModifier) {
            submitInput();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DetailTagsSection::changeEvent(QEvent* event) {
    if (event)
        QWidget::changeEvent(event);
    // Once the base class has seen them, other change events stop here; the null event from the
    // constructor passes.
    if (event && event->type() != QEvent::PaletteChange)
        return;
    m_editBox->setStyleSheet(
        QStringLiteral("#tagsEditBox{background:rgba(128,128,128,0.06);border:1px solid %1;"
                       "border-radius:8px;}")
            .arg(DetailStyle::css(M::blue(), 0.5)));
    if (event) {
        const QStringList tags = m_tags;
        m_tags.clear();
        setTags(tags);
    }
}

} // namespace cadrel::app
