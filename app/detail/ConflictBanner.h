#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace cadrel::app {

// Above the detail view's scroll area while the sync engine holds a conflict for its prompt.
class ConflictBanner : public QWidget {
    Q_OBJECT

public:
    explicit ConflictBanner(QWidget* parent = nullptr);

    // refused: the service refused the change itself (message: its reason), rather than the prompt
    // having been changed elsewhere.
    void setMessage(const QString& message, bool refused = false);
    QString message() const;
    QString heading() const;
    QPushButton* keepMineButton() const { return m_keepMine; }
    QPushButton* useServerButton() const { return m_useServer; }
    // While a resolution runs its buttons are off, so one click makes one request.
    void setBusy(bool busy);

signals:
    void keepMine();
    void useServer();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_heading;
    QLabel* m_message;
    QPushButton* m_keepMine;
    QPushButton* m_useServer;
};

} // namespace cadrel::app
