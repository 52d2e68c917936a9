#pragma once

#include "app/auth/OnboardingServices.h"

#include <QWidget>

class QButtonGroup;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace cadrel::app {

class OnboardingModel;

// The three-step onboarding sheet opened from the account menu: welcome, the areas and experience
// the starter prompts are for, then the report to the service and the pull of what it seeded.
class OnboardingView : public QWidget {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 600;
    static constexpr int sheetHeight = 460;

    explicit OnboardingView(OnboardingServices services, QWidget* parent = nullptr);

    // Shows the sheet window-modal over `parent`; it deletes itself when closed.
    static OnboardingView* present(QWidget* parent, OnboardingServices services);

    OnboardingModel* model() const { return m_model; }

signals:
    // "Done": whoever shows the sheet closes it.
    void closeRequested();

private:
    QWidget* buildWelcome();
    QWidget* buildPersonalize();
    QWidget* buildFinishing();
    void render();

    OnboardingModel* m_model;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QStackedWidget* m_steps = nullptr;
    QList<QLabel*> m_bullets; // the welcome's, in the order of OnboardingModel::featureBullets
    QList<QPushButton*> m_chips;
    QButtonGroup* m_experience = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_primary = nullptr;
};

} // namespace cadrel::app
