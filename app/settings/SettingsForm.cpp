/*
 * Lays out a settings pane as one column: the sections in the order they were added, then a note
 * line, an error line and a stretch that takes up the spare height. The constructor creates those
 * last three items first, and addSection inserts ahead of them. Panes put their rows into the form
 * layout it returns and report results through the two lines, which are hidden while their text is
 * empty.
 */
#include "app/settings/SettingsForm.h"

#include "theme/AppColors.h"
#include "theme/ColorMath.h"
#include "theme/TextStyles.h"
#include "theme/ThemeBinding.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace cadrel::app {

using theme::TextStyles::TextStyle;

SettingsForm::SettingsForm(QWidget* parent) : QWidget(parent), m_layout(new QVBoxLayout(this)) {
    m_layout->setContentsMargins(20, 16, 20, 16);
    m_layout->setSpacing(10);
    m_note = plainLabel({}, this);
    m_note->setObjectName("settingsNote");
    m_note->setWordWrap(true);
    m_note->setFont(theme::TextStyles::font(TextStyle::footnote));
    setSecondary(m_note);
    m_note->hide();
    m_layout->addWidget(m_note);
    m_error = plainLabel({}, this);
    m_error->setObjectName("settingsError");
    m_error->setWordWrap(true);
    m_error->setFont(theme::TextStyles::font(TextStyle::footnote));
    m_error->hide();
    theme::ThemeBinding::bindColor(this, m_error, QPalette::WindowText, [](const QPalette& palette) {
        return theme::AppColors::roseText().resolve(palette);
    });
    m_layout->addWidget(m_error);
    m_layout->addStretch(1);
}

// The column ends in three fixed items, so count - 3 is the slot just ahead of the note. For the
// first section the count is 3 and the box goes to index 0; the next finds 4 and goes to index 1,
// below the first. Appending anything else to the column's end would break this sum.
QFormLayout* SettingsForm::addSection(const QString& header) {
    auto* box = new QGroupBox(header, this);
    box->setFlat(false);
    auto* rows = new QFormLayout(box);
    rows->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    rows->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Before the note and error lines and the closing stretch.
    m_layout->insertWidget(m_layout->count() - 3, box);
    return rows;
}

QLabel* SettingsForm::addCaption(QFormLayout* section, const QString& text) {
    QLabel* caption = plainLabel(text, section->parentWidget());
    caption->setWordWrap(true);
    caption->setFont(theme::TextStyles::font(TextStyle::footnote));
    setSecondary(caption);
    section->addRow(caption);
    return caption;
}

void SettingsForm::showError(const QString& text) {
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
}

QString SettingsForm::errorText() const {
    return m_error->text();
}

void SettingsForm::showNote(const QString& text) {
    m_note->setText(text);
    m_note->setVisible(!text.isEmpty());
}

QString SettingsForm::noteText() const {
    return m_note->text();
}

void SettingsForm::setSecondary(QLabel* label) {
    // The secondary label tier: the placeholder tier reads as disabled, and on a dark window falls
    // below a readable contrast. Derived from Text, which the label keeps inheriting (its own
    // WindowText is what this sets).
    theme::ThemeBinding::bindColor(label, label, QPalette::WindowText, [](const QPalette& palette) {
        return theme::ColorMath::withOpacity(palette.color(QPalette::Text), 0.5);
    });
}

QLabel* SettingsForm::plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Without this QLabel guesses the format, and a prompt title or service message that holds
    // tags would be drawn as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace cadrel::app
