#pragma once

#include "app/common/SuggestImprovementsResult.h"

#include <QWidget>

class QPushButton;

namespace cadrel::app {

// The service's review of the prompt under its body: issues, suggestions and the improved text,
// which "Apply to prompt" hands to the body editor. It never changes the prompt itself.
class SuggestImprovementsPanel : public QWidget {
    Q_OBJECT

public:
    SuggestImprovementsPanel(const SuggestImprovementsResult& result, const QString& originalPrompt,
                             QWidget* parent = nullptr);

    QPushButton* applyButton() const { return m_apply; }

signals:
    void applyRequested(const QString& improved);
    void dismissRequested();

private:
    QPushButton* m_apply = nullptr;
};

} // namespace cadrel::app
