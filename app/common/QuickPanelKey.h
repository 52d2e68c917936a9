#pragma once

#include <QObject>
#include <QString>

namespace cadrel::app {

// The key that opens the Quick Panel from anywhere, as the desktop names it ("Ctrl+Shift+Space"),
// for the views that tell the user about it. The root keeps it in step with the key the user
// records in the settings.
class QuickPanelKey : public QObject {
    Q_OBJECT

public:
    explicit QuickPanelKey(QObject* parent = nullptr);

    // The key the Quick Panel starts with, until the user records another.
    static QString defaultText();

    const QString& text() const { return m_text; }
    void setText(const QString& text);

signals:
    void textChanged(const QString& text);

private:
    QString m_text;
};

} // namespace cadrel::app
