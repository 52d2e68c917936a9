/*
 * Holds the state behind a form that fills in a prompt's variables. The text is parsed once,
 * entered values collect in one map by name, and both copy entry points check for missing values
 * before they reach the shared copy(). setValue() and setFocusedField() signal on a real change
 * alone, so a view that writes the same value back from a slot does not loop. Focus is held as a
 * variable's id, apart from the values.
 */
#include "app/quickpanel/VariableFillModel.h"

#include "app/common/PromptCopier.h"

namespace cadrel::app {

// The parse reads the member, not the parameter, which has been moved from by then. This needs
// m_promptText declared before m_variables in the class.
VariableFillModel::VariableFillModel(qint64 promptId, QString title, QString promptText,
                                     VariableValueStore valueStore, QObject* parent)
    : QObject(parent), m_promptId(promptId), m_title(std::move(title)), m_promptText(std::move(promptText)),
      m_variables(PromptVariable::parse(m_promptText)), m_valueStore(valueStore) {}

QString VariableFillModel::displayTitle() const {
    return m_title.isEmpty() ? QStringLiteral("Untitled") : m_title;
}

void VariableFillModel::setValue(const QString& name, const QString& value) {
    // value() gives an empty string for an unknown name too, so contains() is what lets a first
    // empty value be stored and signalled.
    if (m_values.contains(name) && m_values.value(name) == value)
        return;
    m_values.insert(name, value);
    emit valuesChanged();
}

QString VariableFillModel::badgeText() const {
    const int missing = missingCount();
    if (missing == 0)
        return QStringLiteral("All set \u2014 press \u21A9 to copy");
    return QStringLiteral("Fill %1 variable%2").arg(missing).arg(missing == 1 ? "" : "s");
}

QString VariableFillModel::rememberFooterText() const {
    return m_valueStore.isRememberEnabled() ? QStringLiteral("Filled values will be saved for next time")
                                            : QStringLiteral("Values are not saved (toggle in Settings)");
}

void VariableFillModel::setFocusedField(std::optional<QString> id) {
    if (m_focusedField == id)
        return;
    m_focusedField = std::move(id);
    emit focusedFieldChanged(m_focusedField);
}

void VariableFillModel::focusFirstField() {
    setFocusedField(m_variables.isEmpty() ? std::nullopt : std::optional<QString>(m_variables.first().id));
}

void VariableFillModel::focusNextField() {
    if (m_variables.isEmpty())
        return;
    const QString current = m_focusedField.value_or(QString());
    // Stays 0 when no id matches. With three variables, index 2 gives (2 + 1) % 3 = 0.
    qsizetype next = 0;
    for (qsizetype i = 0; i < m_variables.size(); ++i) {
        if (m_variables[i].id == current) {
            next = (i + 1) % m_variables.size();
            break;
        }
    }
    setFocusedField(m_variables[next].id);
}

void VariableFillModel::loadRemembered() {
    if (!m_valueStore.isRememberEnabled())
        return;
    // Values entered before this call are dropped, not merged, so it belongs ahead of any typing.
    m_values = m_valueStore.values(m_promptId);
    emit valuesChanged();
}

bool VariableFillModel::copyFromPanel(PromptCopier& copier) {
    if (const auto missing = PromptVariables::firstMissing(m_variables, m_values)) {
        setFocusedField(*missing);
        return false;
    }
    copy(copier, m_valueStore.isRememberEnabled());
    return true;
}

bool VariableFillModel::copyFromSheet(PromptCopier& copier, bool remember) {
    if (missingCount() > 0)
        return false;
    copy(copier, remember);
    return true;
}

void VariableFillModel::copy(PromptCopier& copier, bool remember) {
    if (remember)
        m_valueStore.save(m_values, m_promptId);
    copier.copyText(m_promptId, filledText());
}

} // namespace cadrel::app
