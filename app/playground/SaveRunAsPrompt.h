#pragma once

#include "app/playground/PlaygroundHistoryEntry.h"
#include "core/models/OutputType.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

class QNetworkAccessManager;

namespace cadrel::core {
class APIClient;
class LocalWrites;
} // namespace cadrel::core

namespace cadrel::app {

class NewPromptFiling;

// Turns one Playground run into a new prompt on the service: uploads the run's images one at a
// time, creates the prompt with the response (and the images as Markdown) as its sample output and
// writes the returned prompt into the local store (core::OnlineCreate). Once the service has created
// the prompt the save has succeeded: saved() is emitted even when the local write fails (the next
// pull brings the prompt), and a later save() never creates a second prompt. A create whose answer
// was lost is left to the outbox to confirm: note() says so and it is not saved again. Outlives the
// sheet that shows it.
class SaveRunAsPrompt : public QObject {
    Q_OBJECT

public:
    SaveRunAsPrompt(PlaygroundHistoryEntry entry, core::APIClient& api, core::LocalWrites& writes,
                    QNetworkAccessManager& network, NewPromptFiling* filing = nullptr,
                    QObject* parent = nullptr);

    const PlaygroundHistoryEntry& entry() const { return m_entry; }
    const QString& title() const { return m_title; }
    void setTitle(const QString& title);
    core::OutputType outputType() const { return m_outputType; }
    void setOutputType(core::OutputType type) { m_outputType = type; }
    bool isSaving() const { return m_saving; }
    const std::optional<QString>& error() const { return m_error; }
    // Said while the sync engine confirms the prompt (its answer was lost) or sends it.
    const std::optional<QString>& note() const { return m_note; }
    std::optional<qint64> createdPromptID() const { return m_createdID; }

    bool canSave() const;
    QCoro::Task<> save();
    // The label of the Save button.
    QString saveLabel() const;

    static QString suggestedTitle(const PlaygroundHistoryEntry& entry);
    // The sample output: the response, then one Markdown image line per uploaded address.
    static QString sampleOutput(const QString& responseText, const QStringList& addresses);
    static QString fileExtension(const QString& mimeType);
    static std::optional<QString> uploadErrorDetail(const QByteArray& body);
    QJsonObject createPayload(const QString& output) const;

signals:
    void changed();
    void saved(qint64 promptID);

private:
    QCoro::Task<QStringList> uploadImages();

    PlaygroundHistoryEntry m_entry;
    core::APIClient& m_api;
    core::LocalWrites& m_writes;
    QNetworkAccessManager& m_network;
    NewPromptFiling* m_filing;
    QString m_title;
    core::OutputType m_outputType = core::OutputType::markdown;
    bool m_saving = false;
    std::optional<QString> m_error;
    std::optional<QString> m_note;
    std::optional<qint64> m_createdID;
    bool m_handedOver = false;
};

} // namespace cadrel::app
