/*
 * Lays out a caption, optional chips and an edit field for each variable name, and keeps no values
 * itself. Typing and chip clicks emit valueEdited() and update nothing else in the card; whoever
 * owns the values passes them back through showValues(), which sets the fields, the chip
 * highlights and the filled count. The rows are fixed at construction, so another set of names
 * needs another card.
 */
#include "app/stitches/StitchVariablesCard.h"

#include "app/stitches/StitchStyle.h"
#include "app/stitches/StitchTexts.h"
#include "theme/ElidedLabel.h"
#include "theme/FlowLayout.h"
#include "theme/LongLineEdit.h"
#include "theme/WholeLineText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace cadrel::app {

StitchVariablesCard::StitchVariablesCard(const QStringList& names, const QHash<QString, QString>& values,
                                         QWidget* parent)
    : QWidget(parent), m_names(names) {
    setObjectName(QStringLiteral("card"));
    // A QWidget subclass does not paint a style sheet background unless this attribute is set.
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    auto* header = new QHBoxLayout;
    QLabel* title = StitchStyle::plainLabel(QStringLiteral("Shared variables"), QString(), this);
    QFont bold = title->font();
    bold.setPixelSize(13);
    bold.setWeight(QFont::DemiBold);
    title->setFont(bold);
    header->addWidget(title);
    header->addStretch(1);
    m_filled = StitchStyle::plainLabel(QString(), QStringLiteral("tertiary"), this);
    header->addWidget(m_filled);
    layout->addLayout(header);

    for (const QString& name : names) {
        const StitchTexts::VariableChoice choice = StitchTexts::variableChoice(name);
        Row row;
        row.name = name;
        auto* box = new QVBoxLayout;
        box->setSpacing(4);
        // A name wider than the card ends in "…" rather than widening the detail past its column.
        row.caption = new theme::ElidedLabel(choice.label.toUpper(), this);
        row.caption->setObjectName(QStringLiteral("caps"));
        box->addWidget(row.caption);
        if (!choice.options.isEmpty()) {
            auto* chipsHost = new QWidget(this);
            auto* flow = new theme::FlowLayout(chipsHost, 4);
            for (const QString& option : choice.options) {
                // "&" would otherwise mark a mnemonic: the option is shown verbatim.
                auto* chip = new QPushButton(QString(option).replace(QLatin1Char('&'), QStringLiteral("&&")),
                                             chipsHost);
                // The button's text has its "&" doubled, so the raw option is kept here for
                // showValues() to compare with the value.
                chip->setProperty("cadrelOption", option);
                chip->setObjectName(QStringLiteral("chip"));
                chip->setCursor(Qt::PointingHandCursor);
                // The click reports the option under the full name, such as "tone/formal/casual",
                // not under the label "tone".
                connect(chip, &QPushButton::clicked, this,
                        [this, name, option] { emit valueEdited(name, option); });
                flow->addWidget(chip);
                row.chips.append(chip);
            }
            box->addWidget(chipsHost);
        }
        row.field = new theme::LongLineEdit(this);
        row.field->setObjectName(QStringLiteral("field"));
        row.field->setPlaceholderText(choice.label + QStringLiteral("\u2026"));
        // textEdited is emitted for the user's edits and not for setText(), so a value set by the
        // program is not reported as an edit.
        connect(row.field, &QLineEdit::textEdited, this,
                [this, name](const QString& text) { emit valueEdited(name, text); });
        box->addWidget(row.field);
        layout->addLayout(box);
        m_rows.append(row);
    }
    showValues(values);
}

void StitchVariablesCard::showValues(const QHash<QString, QString>& values) {
    m_filled->setText(
        StitchTexts::filledLine(StitchTexts::filledCount(m_names, values), int(m_names.size())));
    for (const Row& row : std::as_const(m_rows)) {
        // A name without a value yields an empty string, which clears its field.
        const QString value = values.value(row.name);
        // An edit that comes back unchanged leaves the field untouched, and its cursor with it.
        if (row.field->text() != value)
            theme::WholeLineText::set(row.field, value);
        for (QPushButton* chip : row.chips) {
            // The match is exact, whichever way the value came: typing "formal" highlights the
            // chip "formal" just as a click does, but "Formal" would not.
            const QString wanted = chip->property("cadrelOption").toString() == value
                                       ? QStringLiteral("chipSelected")
                                       : QStringLiteral("chip");
            if (chip->objectName() != wanted) {
                // The style sheet selects by object name, and a renamed widget keeps its old look
                // until it is unpolished and polished again.
                chip->setObjectName(wanted);
                chip->style()->unpolish(chip);
                chip->style()->polish(chip);
            }
        }
    }
}

// Looks a row up by its full name, options included; a name without a row gives null.
QLineEdit* StitchVariablesCard::field(const QString& name) const {
    for (const Row& row : m_rows)
        if (row.name == name)
            return row.field;
    return nullptr;
}

QList<QPushButton*> StitchVariablesCard::chips(const QString& name) const {
    for (const Row& row : m_rows)
        if (row.name == name)
            return row.chips;
    return {};
}

QLabel* StitchVariablesCard::caption(const QString& name) const {
    for (const Row& row : m_rows)
        if (row.name == name)
            return row.caption;
    return nullptr;
}

} // namespace cadrel::app
