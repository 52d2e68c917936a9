#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

namespace cadrel::app {

// A message of the version history's panes, after a small busy indicator while work runs.
class VersionStatusLine : public QWidget {
    Q_OBJECT

public:
    explicit VersionStatusLine(QWidget* parent = nullptr);

    void setStatus(const QString& message, bool spinner);
    QString message() const;

private:
    QProgressBar* m_spinner;
    QLabel* m_message;
};

} // namespace cadrel::app
