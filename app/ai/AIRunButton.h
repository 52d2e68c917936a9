#pragma once

#include <QPushButton>

class QLabel;

namespace cadrel::theme {
class SmallSpinner;
} // namespace cadrel::theme

namespace cadrel::app {

// The run button of an AI tool: its idle text, or a small spinner and the loading text while a
// request is in flight.
class AIRunButton : public QPushButton {
    Q_OBJECT
public:
    AIRunButton(QString idleText, QString loadingText, QWidget* parent = nullptr);

    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }
    // The text shown now.
    QString label() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    QString m_idleText;
    QString m_loadingText;
    bool m_loading = false;
    theme::SmallSpinner* m_spinner = nullptr;
    QLabel* m_label = nullptr;
};

} // namespace cadrel::app
