#pragma once

#include <QString>
#include <QWidget>

class QFormLayout;
class QLabel;
class QVBoxLayout;

namespace cadrel::app {

// The grouped form every settings pane is laid out in: sections (a bold header over a box of
// rows), captions in the secondary colour, one note line that confirms what an action did and one
// error line.
class SettingsForm : public QWidget {
    Q_OBJECT
public:
    explicit SettingsForm(QWidget* parent = nullptr);

    // A new section under `header` (none when empty); rows go into the returned layout.
    QFormLayout* addSection(const QString& header = {});
    // A caption (plain text) in the secondary colour, spanning the section's width.
    QLabel* addCaption(QFormLayout* section, const QString& text);
    // The pane's error line, shown only while it holds a text.
    void showError(const QString& text);
    QString errorText() const;
    // The pane's note line, in the secondary colour: what an action with nothing else to show did.
    // Shown only while it holds a text.
    void showNote(const QString& text);
    QString noteText() const;

    // Colours `label`'s text with `color` of its palette, again on every appearance change.
    static void setSecondary(QLabel* label);
    static QLabel* plainLabel(const QString& text, QWidget* parent = nullptr);

protected:
    QVBoxLayout* formLayout() const { return m_layout; }

private:
    QVBoxLayout* m_layout;
    QLabel* m_note;
    QLabel* m_error;
};

} // namespace cadrel::app
