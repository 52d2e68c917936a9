#pragma once

#include <QList>
#include <QString>

namespace cadrel::app {

// The separator dialog's selection: one of three presets or the user's own text.
class SeparatorChoice {
public:
    struct Preset {
        QString id;
        QString label;
        QString value;
        QString preview; // "\n" shown as two characters
        bool operator==(const Preset&) const = default;
    };
    static const QList<Preset>& presets();
    static inline const QString customId = QStringLiteral("custom");

    // A preset equal to initial character for character is selected; any other text (the empty
    // one too) goes to the custom editor.
    explicit SeparatorChoice(const QString& initial);

    const QString& mode() const { return m_mode; }
    const QString& custom() const { return m_custom; }
    void choosePreset(const QString& id) { m_mode = id; }
    void chooseCustom() { m_mode = customId; }
    // Any edit of the custom text selects the custom row.
    void editCustom(const QString& text);
    // What Save hands over, unchanged (never trimmed).
    QString resolved() const;

private:
    QString m_mode = customId;
    QString m_custom;
};

} // namespace cadrel::app
