#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace cadrel::app {

// "Shared variables": one row per variable name of the chain, with option chips for names written
// {{name/option/option}}, and a field whose edits are stored under the full name.
class StitchVariablesCard : public QWidget {
    Q_OBJECT

public:
    StitchVariablesCard(const QStringList& names, const QHash<QString, QString>& values,
                        QWidget* parent = nullptr);

    const QStringList& names() const { return m_names; }
    // Shows the values (fields, chips, the filled count) without disturbing the field being typed in.
    void showValues(const QHash<QString, QString>& values);

    QLabel* filledLabel() const { return m_filled; }
    QLineEdit* field(const QString& name) const;
    QList<QPushButton*> chips(const QString& name) const;
    QLabel* caption(const QString& name) const;

signals:
    void valueEdited(const QString& name, const QString& value);

private:
    struct Row {
        QString name;
        QLabel* caption = nullptr;
        QLineEdit* field = nullptr;
        QList<QPushButton*> chips;
    };

    QStringList m_names;
    QLabel* m_filled;
    QList<Row> m_rows;
};

} // namespace cadrel::app
