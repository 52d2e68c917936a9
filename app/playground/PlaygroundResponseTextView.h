#pragma once

#include "core/models/OutputType.h"

#include <QWidget>

class QPlainTextEdit;

namespace cadrel::app {

// Draws a run's response text for the loaded prompt's output type. The one place that chooses how
// a response looks: today the text is shown plainly and selectable; the sample-output renderers
// take over here.
class PlaygroundResponseTextView : public QWidget {
    Q_OBJECT

public:
    explicit PlaygroundResponseTextView(QWidget* parent = nullptr);

    void show(core::OutputType type, const QString& text);
    QString text() const;

private:
    QPlainTextEdit* m_text;
};

} // namespace cadrel::app
