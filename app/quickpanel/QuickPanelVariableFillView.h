#pragma once

#include <QWidget>

class QLabel;

namespace cadrel::app {

class PromptCopier;
class VariableFillInputs;
class VariableFillModel;

// The Quick Panel's fill form for one prompt: a header with the title and a status badge, one input
// per variable, and a footer of key hints. Return copies the filled text (or focuses the first
// empty input); Escape hands back to the search.
class QuickPanelVariableFillView : public QWidget {
    Q_OBJECT
public:
    static constexpr int focusDelayMs = 40;

    // Takes the model over.
    QuickPanelVariableFillView(VariableFillModel* model, PromptCopier& copier, QWidget* parent = nullptr);

    VariableFillModel& model() const { return *m_model; }
    VariableFillInputs* inputs() const { return m_inputs; }
    QString badgeText() const;
    QString footerText() const;

    // Copies when every free-text variable is filled; otherwise focuses the first empty one.
    void copyFilled();

signals:
    void cancelled();
    void copied();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    bool handleKey(QKeyEvent* event);

    VariableFillModel* m_model;
    PromptCopier& m_copier;
    VariableFillInputs* m_inputs;
    QLabel* m_badge;
    QLabel* m_remember;
    bool m_appeared = false;
};

} // namespace cadrel::app
