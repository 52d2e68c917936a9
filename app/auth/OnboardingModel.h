#pragma once

#include "app/auth/OnboardingServices.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace cadrel::app {

// State and decisions of the onboarding sheet (OnboardingView): three steps, the user's answers,
// and the report to the service followed by a pull of the starter prompts.
class OnboardingModel : public QObject {
    Q_OBJECT
public:
    enum class Step { welcome = 0, personalize = 1, finishing = 2 };

    struct Choice {
        QString id;
        QString title;
        QString icon;
    };
    struct Bullet {
        QString icon;
        QString text;
    };

    static const QList<Choice>& useCases();
    static const QList<Choice>& experienceChoices(); // id = the value sent, title = the label
    // quickPanelKey: the key that opens the Quick Panel now, named by the second bullet.
    static QList<Bullet> featureBullets(const QString& quickPanelKey);
    static QString title(Step step);
    static QString subtitle(Step step);
    static QString primaryButtonTitle(Step step);
    static inline const QString failureMessage = QStringLiteral("Couldn't complete onboarding");

    explicit OnboardingModel(OnboardingServices services, QObject* parent = nullptr);

    Step step() const { return m_step; }
    const QSet<QString>& selectedUseCases() const { return m_selectedUseCases; }
    QString experience() const { return m_experience; }
    bool isSubmitting() const { return m_isSubmitting; }
    const std::optional<QString>& error() const { return m_error; }

    // The key that opens the Quick Panel, as the user last recorded it.
    QString quickPanelKey() const;
    bool isPrimaryEnabled() const;
    bool showsBack() const { return m_step != Step::welcome; }

    QCoro::Task<> advance();
    void goBack();
    void toggleUseCase(const QString& id);
    void setExperience(const QString& value);

signals:
    void changed();
    // "Done" was pressed: the sheet closes.
    void dismissRequested();

private:
    QCoro::Task<> completeOnboarding();
    QStringList selectedInDisplayOrder() const;

    OnboardingServices m_services;
    Step m_step = Step::welcome;
    QSet<QString> m_selectedUseCases;
    QString m_experience = QStringLiteral("comfortable");
    bool m_isSubmitting = false;
    std::optional<QString> m_error;
};

} // namespace cadrel::app
