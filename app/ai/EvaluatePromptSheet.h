#pragma once

#include "app/ai/AIServices.h"
#include "app/ai/Evaluation.h"

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace cadrel::app {

// Grades one prompt through the service as soon as it opens and shows three score bars, the
// failure modes and a recommended rewrite. It writes nothing: "Use rewrite" hands the text to the
// caller, then closes.
class EvaluatePromptSheet : public QDialog {
    Q_OBJECT
public:
    using ApplyRewrite = std::function<void(const QString& rewrite)>;

    EvaluatePromptSheet(AIServices services, QString promptText, ApplyRewrite onApplyRewrite,
                        QWidget* parent = nullptr);

    // Presents the sheet window-modal over parent's window; it deletes itself when closed.
    static EvaluatePromptSheet* open(AIServices services, const QString& promptText,
                                     ApplyRewrite onApplyRewrite, QWidget* parent);

    const Evaluation& evaluation() const { return m_evaluation; }
    // What is shown now: the progress line, the error line, or the answer's sections.
    QLabel* statusLabel() const { return m_status; }
    QProgressBar* scoreBar(int row) const { return m_bars.value(row); }
    QLabel* scoreNumber(int row) const { return m_numbers.value(row); }
    QList<QWidget*> failureModeViews() const { return m_failureModes; }
    QWidget* failureModesSection() const { return m_failureSection; }
    QWidget* rewriteSection() const { return m_rewriteSection; }
    QPushButton* useRewriteButton() const { return m_useRewrite; }
    QPushButton* doneButton() const { return m_done; }

signals:
    void evaluated();

private:
    QCoro::Task<> evaluate(AIServices services);
    QWidget* buildHeader();
    void showState();
    void clearContent();
    QWidget* scoresBlock(const core::EvaluationScores& scores);
    QWidget* failureModesBlock(const QStringList& modes);
    QWidget* rewriteBlock(const QString& rewrite);

    QString m_promptText;
    ApplyRewrite m_onApplyRewrite;
    Evaluation m_evaluation;
    QVBoxLayout* m_content = nullptr;
    QPushButton* m_done = nullptr;
    QLabel* m_status = nullptr;
    QList<QProgressBar*> m_bars;
    QList<QLabel*> m_numbers;
    QList<QWidget*> m_failureModes;
    QWidget* m_failureSection = nullptr;
    QWidget* m_rewriteSection = nullptr;
    QPushButton* m_useRewrite = nullptr;
};

} // namespace cadrel::app
