#pragma once

#include <QHash>
#include <QWidget>

class QAbstractButton;
class QLineEdit;
class QVBoxLayout;

namespace cadrel::app {

class VariableFillModel;

// The inputs of a variable-filling form, one row per variable: its upper-cased name above a text field
// or a row of option buttons. Both fill forms lay their rows out with it and keep the keyboard focus
// and the model's focused field in step. A prompt may hold a thousand variables: the first rows are
// made at once and the others a few at each turn of the event loop (a field focused before its turn
// is made then), so the form opens and takes keys at once.
class VariableFillInputs : public QWidget {
    Q_OBJECT
public:
    struct Style {
        QString placeholderSuffix; // after the name; empty: the placeholder is "value"
        qreal labelPointSize = 10;
        int rowSpacing = 12;
        bool growingFields = false; // wrapping fields of one to four lines instead of single lines
    };

    VariableFillInputs(VariableFillModel& model, Style style, QWidget* parent = nullptr);

    static constexpr qsizetype firstRows = 12;
    static constexpr qsizetype laterRows = 10;

    // The input of a variable id: its text field, or the first option button; null until its row
    // is made.
    QWidget* input(const QString& variableId) const { return m_inputs.value(variableId); }
    // The single-line field of a variable (null for growing fields and options).
    QLineEdit* textField(const QString& variableId) const;
    QString fieldText(const QString& variableId) const;
    QString placeholder(const QString& variableId) const;
    QAbstractButton* optionButton(const QString& variableId, const QString& option) const;

    // Moves the keyboard focus to the model's focused field.
    void followFocusedField();

signals:
    // Return in a text field.
    void textFieldSubmitted(const QString& variableId);
    // The widgets of rows made after the form was built, for the form to watch as it does the others.
    void rowsAdded(const QList<QWidget*>& widgets);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Makes the rows up to (not including) the variable at `end`.
    void addRows(qsizetype end);
    void addLaterRows();
    void announceRowsFrom(qsizetype firstChild);
    // Puts a later row's input right after the one before it in the tab order.
    void followInTabOrder(QWidget* input);

    VariableFillModel& m_model;
    Style m_style;
    qsizetype m_built = 0;
    QWidget* m_lastInput = nullptr;
    QHash<QString, QWidget*> m_inputs;
    QHash<QString, QList<QAbstractButton*>> m_options;
};

} // namespace cadrel::app
