/*
 * Leads the user through the onboarding steps, sends the answers in one POST and, once the server
 * has accepted them, pulls the new data. advance() drives the flow: leaving the personalize step
 * starts the submission, and the finishing step waits for it before it can be dismissed. State
 * changes are announced through changed(), after which a listener reads the getters again.
 */
#include "app/auth/OnboardingModel.h"

#include "app/auth/OnboardingRequest.h"
#include "app/common/CoroutineGuard.h"
#include "app/common/QuickPanelKey.h"
#include "core/api/APIClient.h"
#include "core/api/APIError.h"
#include "core/api/FailureMessage.h"
#include "core/api/SingleSendWrite.h"
#include "core/api/TransportError.h"

#include <QCoreApplication>
#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <memory>

namespace cadrel::app {

using core::APIError;

// The order here is also the order in which the chosen ids are sent, see selectedInDisplayOrder().
const QList<OnboardingModel::Choice>& OnboardingModel::useCases() {
    static const QList<Choice> list{
        {"writing", "Writing", "doc.text"},
        {"coding", "Coding", "chevron.left.forwardslash.chevron.right"},
        {"research", "Research", "magnifyingglass"},
        {"learning", "Learning", "graduationcap"},
        {"creative", "Creative", "paintbrush"},
        {"business", "Business", "briefcase"},
    };
    return list;
}

// The model starts with "comfortable" selected, so that id must stay in step with the initial
// value of m_experience.
const QList<OnboardingModel::Choice>& OnboardingModel::experienceChoices() {
    static const QList<Choice> list{
        {"beginner", "New to prompts", {}},
        {"comfortable", "Comfortable", {}},
        {"advanced", "Power user", {}},
    };
    return list;
}

QList<OnboardingModel::Bullet> OnboardingModel::featureBullets(const QString& quickPanelKey) {
    return {
        {"tray.full", "All your prompts, one library, synced across web + iOS + macOS"},
        {"command", QString::fromUtf8("Quick Panel — %1 to find any prompt instantly").arg(quickPanelKey)},
        {"lock.shield", "Stored in the keyring; offline-capable via SQLite"},
    };
}

QString OnboardingModel::title(Step step) {
    switch (step) {
    case Step::welcome:
        return QStringLiteral("Welcome to Cadrel");
    case Step::personalize:
        return QStringLiteral("What brings you here?");
    case Step::finishing:
        return QString::fromUtf8("Setting things up…");
    }
    // Reached only by a value outside the enum. With no default label, compilers can warn when a
    // new step lacks its text.
    return {};
}

QString OnboardingModel::subtitle(Step step) {
    switch (step) {
    case Step::welcome:
        return QStringLiteral("Your prompt library, native on Linux.");
    case Step::personalize:
        return QStringLiteral("Pick the areas you'd like starter prompts for.");
    case Step::finishing:
        return QStringLiteral("Seeding a few prompts so you have something to play with.");
    }
    return {};
}

QString OnboardingModel::primaryButtonTitle(Step step) {
    switch (step) {
    case Step::welcome:
        return QStringLiteral("Get Started");
    case Step::personalize:
        return QStringLiteral("Continue");
    case Step::finishing:
        return QStringLiteral("Done");
    }
    return {};
}

OnboardingModel::OnboardingModel(OnboardingServices services, QObject* parent)
    : QObject(parent), m_services(std::move(services)) {
    // A key recorded in the settings while the sheet is open is named at once.
    if (m_services.quickPanelKey)
        connect(m_services.quickPanelKey, &QuickPanelKey::textChanged, this, &OnboardingModel::changed);
}

// Without a key object in the services the default key text is named.
QString OnboardingModel::quickPanelKey() const {
    return m_services.quickPanelKey ? m_services.quickPanelKey->text() : QuickPanelKey::defaultText();
}

// Also the gate of advance(), so a second press during the submission does nothing. Personalize
// needs at least one use case; the other steps need no answer.
bool OnboardingModel::isPrimaryEnabled() const {
    if (m_isSubmitting)
        return false;
    return !(m_step == Step::personalize && m_selectedUseCases.isEmpty());
}

// remove() returns true only if the id was selected, so one call both tests and deselects. Pass
// ids from useCases(), since no others are sent.
void OnboardingModel::toggleUseCase(const QString& id) {
    if (!m_selectedUseCases.remove(id))
        m_selectedUseCases.insert(id);
    emit changed();
}

void OnboardingModel::setExperience(const QString& value) {
    if (m_experience == value)
        return;
    m_experience = value;
    emit changed();
}

// Relies on the steps being numbered without gaps: finishing (2) goes back to personalize (1). The
// check above keeps welcome (0) from becoming -1.
void OnboardingModel::goBack() {
    if (m_step == Step::welcome)
        return;
    m_step = static_cast<Step>(static_cast<int>(m_step) - 1);
    emit changed();
}

QCoro::Task<> OnboardingModel::advance() {
    if (!isPrimaryEnabled())
        co_return;
    switch (m_step) {
    case Step::welcome:
        m_step = Step::personalize;
        emit changed();
        break;
    case Step::personalize:
        // The step changes before the wait, so the finishing page is there while the request runs.
        m_step = Step::finishing;
        emit changed();
        // The model may be gone when this resumes, so nothing after it may touch a member.
        co_await completeOnboarding();
        break;
    case Step::finishing:
        emit dismissRequested();
        break;
    }
}

// A QSet has no dependable order, so the fixed list is walked instead: picking research and then
// coding still gives coding, research.
QStringList OnboardingModel::selectedInDisplayOrder() const {
    QStringList ids;
    for (const Choice& useCase : useCases()) {
        if (m_selectedUseCases.contains(useCase.id))
            ids.append(useCase.id);
    }
    return ids;
}

namespace {

// Fallback for services without a network manager. Created on first use, so the application object
// must exist by then; as its parent, that object deletes it.
QNetworkAccessManager* applicationNetwork() {
    static QNetworkAccessManager* network = new QNetworkAccessManager(QCoreApplication::instance());
    return network;
}

} // namespace

QCoro::Task<> OnboardingModel::completeOnboarding() {
    // Set before the first await, so that isPrimaryEnabled() already refuses another submission.
    m_isSubmitting = true;
    emit changed();
    // The services outlive the sheet; the answers are taken now. After every await the sheet may
    // have closed: the report and the pull still finish, the sheet's state is left alone.
    const OnboardingServices services = m_services;
    const QByteArray body = OnboardingRequest::body(selectedInDisplayOrder(), m_experience);
    const CoroutineGuard<OnboardingModel> self(this);
    // Holds the error past the catch block, because it may be written to the model only after the
    // check that the model still exists.
    std::exception_ptr failure;
    try {
        const QUrl baseURL = services.api->getBaseURL();
        // Without a token nothing is sent; the throw takes the same path as a failed request.
        const std::optional<QString> token = services.api->currentToken();
        if (!token)
            throw APIError::unauthorized();
        // deleteLater() leaves the deletion to the event loop, since the coroutine may be resumed
        // from within the reply's own finished signal.
        std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
            core::SingleSendWrite::send(services.network ? *services.network : *applicationNetwork(),
                                        OnboardingRequest::make(baseURL, *token), "POST", body),
            [](QNetworkReply* r) { r->deleteLater(); });
        co_await qCoro(reply.get()).waitForFinished();
        // No status means no HTTP response arrived, which is reported as a transport error. With a
        // response, 204 passes and 404 becomes a server error.
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid())
            throw core::TransportError(core::SingleSendWrite::error(*reply),
                                       core::SingleSendWrite::errorString(*reply));
        if (status.toInt() < 200 || status.toInt() > 299)
            throw APIError::serverError(failureMessage, status.toInt());
    } catch (...) {
        failure = std::current_exception();
    }
    // A refused or unsent report skips the pull. An error in the pull itself does not reach the
    // user as a failed onboarding.
    if (!failure) {
        try {
            co_await services.pullDeltas();
        } catch (...) {
            // The sync engine records its own failures.
        }
    }
    if (!self)
        co_return;
    if (failure)
        m_error = core::failureMessage(failure);
    // Cleared after a failure too, so that Done becomes available and the sheet can be closed.
    m_isSubmitting = false;
    emit changed();
}

} // namespace cadrel::app
