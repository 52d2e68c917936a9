#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace cadrel::app {

// The red line a view shows when its suggestion request failed; the message is shown as plain
// text, as given (a long unbroken one wraps and shows its start, as other labels with outside text).
class SuggestImprovementsErrorBanner : public QWidget {
    Q_OBJECT

public:
    explicit SuggestImprovementsErrorBanner(const QString& message = QString(), QWidget* parent = nullptr);

    void setMessage(const QString& message);
    // Shows the error, or hides the banner when there is none; the detail (the network's own words
    // behind a sentence written for the user) is the message's tooltip.
    void showError(const std::optional<QString>& error, const QString& detail = QString());
    QString message() const;
    QLabel* messageLabel() const { return m_message; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();

    QLabel* m_icon;
    QLabel* m_message;
    QString m_text;
};

} // namespace cadrel::app
