/*
 * Shows the separator choices as button rows, the presets first and a custom row with a text
 * editor last, and hands the resolved text to a callback on save. A click or an edit changes
 * m_choice, and refresh() then redraws the rows from it, so m_choice decides which row is marked.
 * Each row carries its mode id as a property, which is how refresh() and rowButton() match rows to
 * ids.
 */
#include "app/stitches/StitchSeparatorModal.h"

#include "app/stitches/StitchStyle.h"
#include "theme/DialogReturnKey.h"
#include "theme/SoftBreaks.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>

namespace cadrel::app {

namespace {
constexpr char kModeProperty[] = "cadrelMode";
constexpr char kCheckProperty[] = "cadrelMark";

QPushButton* selectableRow(const QString& mode, const QString& title, const QString& detail,
                           QWidget* parent) {
    auto* row = new QPushButton(parent);
    row->setProperty(kModeProperty, mode);
    row->setMinimumHeight(48);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 8, 12, 8);
    line->setSpacing(12);
    // The mark starts blank; refresh() finds it by its object name and fills in the circle.
    QLabel* mark = StitchStyle::plainLabel(QString(), QString(), row);
    mark->setObjectName(QStringLiteral("mark"));
    mark->setFixedWidth(16);
    line->addWidget(mark, 0, Qt::AlignTop);
    // This column is the second item of the row's layout, after the mark; the constructor reaches
    // it by that index to add the editor.
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* name = StitchStyle::plainLabel(title, QString(), row);
    QFont font = name->font();
    font.setPixelSize(13);
    font.setWeight(QFont::Medium);
    name->setFont(font);
    texts->addWidget(name);
    if (!detail.isEmpty()) {
        QLabel* preview = StitchStyle::plainLabel(detail, QStringLiteral("tertiary"), row);
        QFont mono(QStringLiteral("monospace"));
        mono.setPixelSize(11);
        preview->setFont(mono);
        texts->addWidget(preview);
    }
    line->addLayout(texts, 1);
    row->setProperty(kCheckProperty, true);
    return row;
}

} // namespace

StitchSeparatorModal::StitchSeparatorModal(const QString& initial, OnSubmit onSubmit, QWidget* parent)
    : QDialog(parent), m_choice(initial), m_onSubmit(std::move(onSubmit)) {
    theme::DialogReturnKey::guard(this);
    setObjectName(QStringLiteral("StitchSeparatorModal"));
    setWindowTitle(QStringLiteral("Edit separator"));
    setFixedWidth(460);
    QVBoxLayout* layout = StitchStyle::styledBody(this, QStringLiteral("surface"));
    QWidget* body = layout->parentWidget();

    layout->addLayout(StitchStyle::sheetHeader(this, body, QStringLiteral("Edit separator")));
    layout->addWidget(StitchStyle::rule(body));

    auto* content = new QVBoxLayout;
    content->setContentsMargins(16, 16, 16, 16);
    content->setSpacing(10);
    content->addWidget(StitchStyle::plainLabel(
        QStringLiteral("Inserted between each prompt when copying the stitched chain."),
        QStringLiteral("tertiary"), body));
    for (const SeparatorChoice::Preset& preset : SeparatorChoice::presets()) {
        QPushButton* row = selectableRow(preset.id, preset.label, preset.preview, body);
        // The id is copied into the handler, so a later click does not depend on the preset still
        // existing.
        connect(row, &QPushButton::clicked, this, [this, id = preset.id] {
            m_choice.choosePreset(id);
            refresh();
        });
        m_rows.append(row);
        content->addWidget(row);
    }
    QPushButton* custom = selectableRow(SeparatorChoice::customId, QStringLiteral("Custom"), QString(), body);
    m_editor = new QPlainTextEdit(custom);
    m_editor->setObjectName(QStringLiteral("field"));
    QFont mono(QStringLiteral("monospace"));
    mono.setPixelSize(11);
    m_editor->setFont(mono);
    m_editor->setMinimumHeight(50);
    m_editor->setMaximumHeight(90);
    // Filled before textChanged is connected, so loading the stored text does not count as an
    // edit.
    m_editor->setPlainText(m_choice.custom());
    // Item 0 is the mark and item 1 the column of texts, so the editor lands under the title. The
    // cast is unchecked: reordering the items in selectableRow() would break it.
    static_cast<QVBoxLayout*>(custom->layout()->itemAt(1)->layout())->addWidget(m_editor);
    // Replaces the 48 set in selectableRow(), since the editor alone takes at least 50.
    custom->setMinimumHeight(110);
    connect(custom, &QPushButton::clicked, this, [this] {
        m_choice.chooseCustom();
        refresh();
    });
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        // As typed: toPlainText() would make no-break spaces plain ones and U+2028 a line feed.
        m_choice.editCustom(theme::SoftBreaks::plainText(m_editor->document()));
        refresh();
    });
    m_rows.append(custom);
    content->addWidget(custom);
    layout->addLayout(content);
    layout->addWidget(StitchStyle::rule(body));

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(16, 10, 16, 10);
    footer->addStretch(1);
    footer->addWidget(StitchStyle::cancelButton(this, body));
    auto* saveButton = new QPushButton(QStringLiteral("Save"), body);
    saveButton->setObjectName(QStringLiteral("save"));
    connect(saveButton, &QPushButton::clicked, this, &StitchSeparatorModal::save);
    footer->addWidget(saveButton);
    layout->addLayout(footer);
    StitchStyle::onConfirmKeys(this, [this] { save(); });
    // Marks the initial choice; until this call the rows have neither a mark nor a style name.
    refresh();
}

StitchSeparatorModal* StitchSeparatorModal::present(const QString& initial, OnSubmit onSubmit,
                                                    QWidget* parent) {
    // Opens without blocking: the result comes through onSubmit, and the returned pointer must not
    // be used once the modal has closed and deleted itself.
    auto* modal = new StitchSeparatorModal(initial, std::move(onSubmit), parent ? parent->window() : nullptr);
    modal->setAttribute(Qt::WA_DeleteOnClose);
    modal->setWindowModality(Qt::WindowModal);
    modal->open();
    return modal;
}

// Searches the rows by mode id, a preset's or customId; null when no row has that id.
QPushButton* StitchSeparatorModal::rowButton(const QString& id) const {
    for (QPushButton* row : m_rows)
        if (row->property(kModeProperty).toString() == id)
            return row;
    return nullptr;
}

void StitchSeparatorModal::refresh() {
    for (QPushButton* row : std::as_const(m_rows)) {
        const bool selected = row->property(kModeProperty).toString() == m_choice.mode();
        row->setObjectName(selected ? QStringLiteral("presetRowSelected") : QStringLiteral("presetRow"));
        row->setChecked(selected);
        if (auto* mark = row->findChild<QLabel*>(QStringLiteral("mark")))
            mark->setText(selected ? QStringLiteral("\u25C9") : QStringLiteral("\u25CB"));
        // Qt does not match style rules again when an object name changes, so the row is
        // unpolished and polished to take up the rule for its new name.
        row->style()->unpolish(row);
        row->style()->polish(row);
    }
}

void StitchSeparatorModal::save() {
    const QString chosen = m_choice.resolved();
    if (m_onSubmit)
        m_onSubmit(chosen);
    accept();
}

} // namespace cadrel::app
