#pragma once

#include "app/playground/PlaygroundHistoryEntry.h"
#include "core/models/GrowingTextCount.h"
#include "core/models/OutputType.h"
#include "core/openrouter/AvailableModel.h"
#include "core/openrouter/GeneratedImage.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace cadrel::core {
class CachedPrompt;
}

namespace cadrel::app {

// The state of one Playground: what will be sent, which library prompt it came from and the last
// response. The library window keeps one for its whole life; the panes, the run and the save sheet
// all work on it. No networking here. Every setter notifies (changed()) only on a real change.
class PlaygroundModel : public QObject {
    Q_OBJECT

public:
    static const QStringList& tunableParameters();
    static QString defaultModel() { return QStringLiteral("openai/gpt-4o-mini"); }

    explicit PlaygroundModel(QObject* parent = nullptr);

    const QString& systemMessage() const { return m_systemMessage; }
    const QString& userMessage() const { return m_userMessage; }
    const QString& model() const { return m_model; }
    double temperature() const { return m_temperature; }
    double maxTokens() const { return m_maxTokens; }
    std::optional<qint64> loadedPromptID() const { return m_loadedPromptID; }
    const QString& loadedPromptTitle() const { return m_loadedPromptTitle; }
    core::OutputType loadedPromptOutputType() const { return m_loadedPromptOutputType; }
    const QString& responseText() const { return m_responseText; }
    const QList<core::GeneratedImage>& responseImages() const { return m_responseImages; }
    bool isRunning() const { return m_isRunning; }
    const std::optional<QString>& error() const { return m_error; }
    // The network's own words behind the error, for its tooltip (empty when there are none).
    const QString& errorDetail() const { return m_errorDetail; }
    // Said beside a response that was kept only in part (a run cut off at the answer limit).
    const std::optional<QString>& notice() const { return m_notice; }
    std::optional<QDateTime> startedAt() const { return m_startedAt; }
    std::optional<QDateTime> completedAt() const { return m_completedAt; }
    bool responseSaved() const { return m_responseSaved; }
    const QList<core::AvailableModel>& availableModels() const { return m_availableModels; }

    void setSystemMessage(const QString& value);
    void setUserMessage(const QString& value);
    void setModel(const QString& value);
    void setTemperature(double value);
    void setMaxTokens(double value);
    void setRunning(bool value);
    void setError(const std::optional<QString>& value, const QString& detail = QString());
    void setNotice(const std::optional<QString>& value);
    void setStartedAt(const std::optional<QDateTime>& value);
    void setCompletedAt(const std::optional<QDateTime>& value);
    void setResponseSaved(bool value);
    void setAvailableModels(const QList<core::AvailableModel>& value);
    void appendResponseText(const QString& text);
    void appendResponseImage(const core::GeneratedImage& image);

    bool supports(const QString& parameter) const;
    QString composedMessage() const;
    bool canRun() const;
    std::optional<QString> runSummary() const;
    // The selected model's completion limit when the catalog knows it.
    std::optional<qint64> maxCompletionTokens() const;

    void load(const core::CachedPrompt& prompt);
    void reset();
    void clearResponse();
    PlaygroundHistoryEntry makeHistoryEntry() const;
    void restore(const PlaygroundHistoryEntry& entry);

    // Whether a message holds text, not blank, that differs from what the Playground last opened
    // with (a prompt or a run it loaded, or nothing): typed text nothing keeps once it closes.
    bool isSystemMessageTyped() const;
    bool isUserMessageTyped() const;
    bool holdsTypedText() const { return isSystemMessageTyped() || isUserMessageTyped(); }
    // The user chose to let the typed text go: it no longer counts as typed, though it stays on
    // screen until the Playground closes.
    void letTypedTextGo();

    // Spaces, tabs and the other space separators at both ends are not content; line breaks are.
    static bool isBlank(const QString& text);
    static QString trimmedHorizontal(const QString& text);

signals:
    void changed();
    // The response text grew (a streamed piece): only its readers need to hear of it, and they may
    // take it in at their own pace.
    void responseTextGrew();

private:
    template <class T> void assign(T& field, const T& value);
    const core::AvailableModel* selectedEntry() const;
    // Text, images, error, dates and the saved flag, without notifying.
    void clearResponseFields();

    QString m_systemMessage;
    QString m_userMessage;
    QString m_openedSystemMessage;
    QString m_openedUserMessage;
    QString m_model = defaultModel();
    double m_temperature = 0.7;
    double m_maxTokens = 2048.0;
    std::optional<qint64> m_loadedPromptID;
    QString m_loadedPromptTitle;
    core::OutputType m_loadedPromptOutputType = core::OutputType::text;
    QString m_responseText;
    // Its characters, counted as they arrive: a refresh during a long stream counts only the new.
    mutable core::GrowingTextCount m_responseCharacters;
    QList<core::GeneratedImage> m_responseImages;
    bool m_isRunning = false;
    std::optional<QString> m_error;
    QString m_errorDetail;
    std::optional<QString> m_notice;
    std::optional<QDateTime> m_startedAt;
    std::optional<QDateTime> m_completedAt;
    bool m_responseSaved = false;
    QList<core::AvailableModel> m_availableModels;
};

} // namespace cadrel::app
