/*
 * Builds the input rows of a fill form and keeps them in step with the model. Edits and clicks are
 * written to the model, and its signals bring texts, checked options and keyboard focus back to
 * the widgets. Rows are made strictly in variable order: m_built is both the number made and the
 * index of the next, whether a queued batch or a focus request makes them. Widgets made after
 * construction are announced by signal, so a form can treat them like the first ones.
 */
#include "app/quickpanel/VariableFillInputs.h"

#include "app/quickpanel/GrowingTextField.h"
#include "app/quickpanel/VariableFillModel.h"
#include "theme/ElidedLabel.h"
#include "theme/FlowLayout.h"
#include "theme/LongLineEdit.h"
#include "theme/WholeLineText.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace cadrel::app {

VariableFillInputs::VariableFillInputs(VariableFillModel& model, Style style, QWidget* parent)
    : QWidget(parent), m_model(model), m_style(std::move(style)) {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(m_style.rowSpacing);
    // addRows inserts each page just before the last layout item, so this stretch has to be in
    // place before the first call.
    layout->addStretch();
    addRows(std::min<qsizetype>(firstRows, m_model.variables().size()));
    // With 30 variables, 12 rows are made here, then 10, then 8. Passing this object as the
    // timer's context drops a pending call if the form is destroyed first.
    if (m_built < m_model.variables().size())
        QTimer::singleShot(0, this, &VariableFillInputs::addLaterRows);
    connect(&m_model, &VariableFillModel::focusedFieldChanged, this, &VariableFillInputs::followFocusedField);
    // Values set from outside (remembered ones) show in the fields.
    connect(&m_model, &VariableFillModel::valuesChanged, this, [this] {
        // Variables whose rows are not made yet give null or an empty list in these lookups and
        // are passed over. Their rows read the current value from the model when addRows makes
        // them.
        for (const PromptVariable& variable : m_model.variables()) {
            // A field that already holds the value is not written again, which matters when the
            // change began as typing in that same field.
            if (auto* field = textField(variable.id); field && field->text() != m_model.value(variable.name))
                theme::WholeLineText::set(field, m_model.value(variable.name));
            if (auto* growing = qobject_cast<GrowingTextField*>(input(variable.id)))
                growing->setText(m_model.value(variable.name));
            const QString selected = m_model.selectedOption(variable);
            // An exclusive group ignores unchecking its checked button, but checking the new one
            // releases the old. setChecked does not emit clicked, so nothing is written back to
            // the model.
            for (QAbstractButton* button : m_options.value(variable.id))
                button->setChecked(button->property("option").toString() == selected);
        }
    });
}

void VariableFillInputs::addLaterRows() {
    // New children are appended to the list, so the count taken beforehand is the index of the
    // first one added.
    const qsizetype before = children().size();
    addRows(std::min<qsizetype>(m_built + laterRows, m_model.variables().size()));
    if (m_built < m_model.variables().size())
        QTimer::singleShot(0, this, &VariableFillInputs::addLaterRows);
    announceRowsFrom(before);
}

void VariableFillInputs::announceRowsFrom(qsizetype firstChild) {
    QList<QWidget*> added;
    const QObjectList& all = children();
    for (qsizetype i = firstChild; i < all.size(); ++i) {
        // Option rows also add a QButtonGroup as a child of this object. It is no widget, so the
        // cast leaves it out.
        if (auto* widget = qobject_cast<QWidget*>(all.at(i))) {
            added.append(widget);
            // The search is recursive, so it reaches the option buttons inside their chip host as
            // well as the page's labels and fields.
            added.append(widget->findChildren<QWidget*>());
        }
    }
    if (!added.isEmpty())
        emit rowsAdded(added);
}

void VariableFillInputs::addRows(qsizetype end) {
    // A focus request may already have made the last rows when a queued batch runs. Returning here
    // avoids adding an empty page to the layout.
    if (m_built >= end)
        return;
    // Each batch of rows lies on a page of its own: a page added below the others, or a field
    // growing on one, moves the pages after it without laying out again the rows they hold.
    auto* page = new QWidget(this);
    page->setObjectName("variableRows");
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(m_style.rowSpacing);
    // The cast relies on the constructor having installed a QVBoxLayout on this widget.
    auto* pages = static_cast<QVBoxLayout*>(this->layout());
    // Above the stretch that keeps the rows at the top.
    pages->insertWidget(pages->count() - 1, page);
    for (; m_built < end; ++m_built) {
        const PromptVariable& variable = m_model.variables().at(m_built);
        auto* row = new QVBoxLayout;
        row->setSpacing(4);
        // A name wider than the form ends in "…" rather than widening the form past its card.
        auto* label = new theme::ElidedLabel(variable.name.toUpper(), page);
        label->setObjectName("variableLabel");
        QFont font = label->font();
        font.setPointSizeF(m_style.labelPointSize);
        font.setWeight(QFont::DemiBold);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
        label->setFont(font);
        row->addWidget(label);
        if (variable.options.isEmpty()) {
            const QString placeholder = m_style.placeholderSuffix.isEmpty()
                                            ? QStringLiteral("value")
                                            : variable.name + m_style.placeholderSuffix;
            QWidget* field = nullptr;
            if (m_style.growingFields) {
                auto* growing = new GrowingTextField(4, page);
                growing->setPlaceholderText(placeholder);
                growing->setText(m_model.value(variable.name));
                // textChanged also fires for setText, so it is connected after the starting text
                // is in place and that text is not written to the model as an edit. The name is
                // captured by copy because the connection outlives this turn of the loop.
                connect(growing, &QPlainTextEdit::textChanged, this,
                        [this, growing, name = variable.name] { m_model.setValue(name, growing->text()); });
                connect(growing, &GrowingTextField::submitted, this,
                        [this, id = variable.id] { emit textFieldSubmitted(id); });
                field = growing;
            } else {
                auto* line = new theme::LongLineEdit(page);
                line->setPlaceholderText(placeholder);
                line->setText(m_model.value(variable.name));
                // Unlike textChanged, textEdited fires only for the user's edits, so text set from
                // the model does not come back as a new value.
                connect(line, &QLineEdit::textEdited, this,
                        [this, name = variable.name](const QString& text) { m_model.setValue(name, text); });
                connect(line, &QLineEdit::returnPressed, this,
                        [this, id = variable.id] { emit textFieldSubmitted(id); });
                field = line;
            }
            field->setObjectName("variableField");
            // eventFilter reads this property to tell which variable a focused widget belongs to;
            // option buttons carry it too.
            field->setProperty("variableId", variable.id);
            field->installEventFilter(this);
            row->addWidget(field);
            m_inputs.insert(variable.id, field);
            followInTabOrder(field);
        } else {
            // As many rows as the options need: a long list never widens the form past its card.
            auto* chipsHost = new QWidget(page);
            auto* chips = new theme::FlowLayout(chipsHost, 2);
            // Button groups are exclusive by default, so checking one option unchecks the others
            // of this variable.
            auto* group = new QButtonGroup(this);
            const QString selected = m_model.selectedOption(variable);
            for (const QString& option : variable.options) {
                auto* button = new QToolButton(page);
                button->setObjectName("variableOption");
                // "&" would otherwise mark a mnemonic: the option is shown as written.
                button->setText(QString(option).replace(QLatin1Char('&'), QStringLiteral("&&")));
                // The unescaped option is kept here because the button's text may differ from it:
                // "R&D" is stored as "R&&D" in the text. Comparisons with the model use this
                // property.
                button->setProperty("option", option);
                button->setCheckable(true);
                button->setChecked(option == selected);
                button->setProperty("variableId", variable.id);
                button->installEventFilter(this);
                group->addButton(button);
                chips->addWidget(button);
                connect(button, &QToolButton::clicked, this,
                        [this, name = variable.name, option] { m_model.setValue(name, option); });
                m_options[variable.id].append(button);
                followInTabOrder(button);
            }
            row->addWidget(chipsHost);
            // The first button stands for the whole variable, so moving the focus to the variable
            // lands on it.
            m_inputs.insert(variable.id, m_options[variable.id].value(0));
        }
        layout->addLayout(row);
    }
}

void VariableFillInputs::followInTabOrder(QWidget* input) {
    // A row made once the form is up would come after the form's buttons in the window's tab
    // order: Shift+Tab from it would leave the rows.
    if (m_lastInput && m_built >= firstRows)
        QWidget::setTabOrder(m_lastInput, input);
    m_lastInput = input;
}

QLineEdit* VariableFillInputs::textField(const QString& variableId) const {
    return qobject_cast<QLineEdit*>(m_inputs.value(variableId));
}

QString VariableFillInputs::fieldText(const QString& variableId) const {
    if (auto* line = textField(variableId))
        return line->text();
    if (auto* growing = qobject_cast<GrowingTextField*>(input(variableId)))
        return growing->text();
    return {};
}

QString VariableFillInputs::placeholder(const QString& variableId) const {
    if (auto* line = textField(variableId))
        return line->placeholderText();
    if (auto* growing = qobject_cast<GrowingTextField*>(input(variableId)))
        return growing->placeholderText();
    return {};
}

QAbstractButton* VariableFillInputs::optionButton(const QString& variableId, const QString& option) const {
    for (QAbstractButton* button : m_options.value(variableId)) {
        if (button->property("option").toString() == option)
            return button;
    }
    return nullptr;
}

void VariableFillInputs::followFocusedField() {
    // With no focused field in the model, the keyboard focus stays where it is.
    const auto& id = m_model.focusedField();
    if (!id)
        return;
    // A field far down may not be made yet: it is made now, with the rows above it.
    if (!m_inputs.contains(*id)) {
        const auto& variables = m_model.variables();
        for (qsizetype i = m_built; i < variables.size(); ++i) {
            if (variables.at(i).id == *id) {
                const qsizetype before = children().size();
                // With 12 rows made and the field at index 25 wanted, this makes 14 rows on one
                // page. A batch still queued then carries on from index 26.
                addRows(i + 1);
                // Announced before the focus moves below, so directly connected listeners know the
                // new field by the time it gets its focus event.
                announceRowsFrom(before);
                break;
            }
        }
    }
    // The focus check ends the round trip: a text field that gained focus reports itself to the
    // model in eventFilter, and the model's signal leads back here with nothing left to do.
    if (QWidget* input = m_inputs.value(*id); input && !input->hasFocus())
        input->setFocus(Qt::OtherFocusReason);
}

bool VariableFillInputs::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        const QString id = watched->property("variableId").toString();
        // A widget without the property yields an empty id, and an id with no input registered
        // leaves the model's focused field unchanged.
        if (m_inputs.contains(id))
            m_model.setFocusedField(id);
    }
    // The event is only observed and then passed on, so the widget still does its own focus
    // handling.
    return QWidget::eventFilter(watched, event);
}

} // namespace cadrel::app
