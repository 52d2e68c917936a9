#pragma once

#include "app/quickpanel/PromptVariable.h"
#include "app/quickpanel/VariableValueStore.h"

#include <QObject>

#include <optional>

namespace cadrel::app {

class PromptCopier;

// The state and decisions of the two variable-filling forms (the Quick Panel's fill form and the
// fill-in sheet): one value per variable name, which input has the focus, and the copy.
class VariableFillModel : public QObject {
    Q_OBJECT
public:
    VariableFillModel(qint64 promptId, QString title, QString promptText, VariableValueStore valueStore,
                      QObject* parent = nullptr);

    qint64 promptId() const { return m_promptId; }
    // The title, or "Untitled" when it is empty.
    QString displayTitle() const;
    const QString& promptText() const { return m_promptText; }
    const QList<PromptVariable>& variables() const { return m_variables; }
    const PromptVariables::Values& values() const { return m_values; }
    QString value(const QString& name) const { return m_values.value(name); }
    void setValue(const QString& name, const QString& value);
    // For a variable with options: its value, else its first option.
    QString selectedOption(const PromptVariable& variable) const {
        return PromptVariables::selectedOption(variable, m_values);
    }

    int missingCount() const { return PromptVariables::missingCount(m_variables, m_values); }
    QString filledText() const { return PromptVariables::filledText(m_promptText, m_variables, m_values); }
    // The Quick Panel form's status badge and its footer line about remembering.
    QString badgeText() const;
    QString rememberFooterText() const;

    const std::optional<QString>& focusedField() const { return m_focusedField; }
    void setFocusedField(std::optional<QString> id);
    void focusFirstField();
    // The next variable after the focused one, wrapping; the first when none (or an unknown one) has it.
    void focusNextField();

    VariableValueStore& valueStore() { return m_valueStore; }
    // Replaces the values with the remembered ones when remembering is on.
    void loadRemembered();

    // The Quick Panel form's Return: with a free-text variable unfilled it focuses the first such
    // input and copies nothing; otherwise it saves the values (when remembering is on), copies the
    // filled text and returns true.
    bool copyFromPanel(PromptCopier& copier);
    // The sheet's Copy: nothing while a variable is unfilled; saves when `remember` is on.
    bool copyFromSheet(PromptCopier& copier, bool remember);

signals:
    void valuesChanged();
    void focusedFieldChanged(const std::optional<QString>& id);

private:
    void copy(PromptCopier& copier, bool remember);

    qint64 m_promptId;
    QString m_title;
    QString m_promptText;
    QList<PromptVariable> m_variables;
    PromptVariables::Values m_values;
    std::optional<QString> m_focusedField;
    VariableValueStore m_valueStore;
};

} // namespace cadrel::app
