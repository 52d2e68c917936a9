#pragma once

#include "core/openrouter/AvailableModel.h"
#include "core/openrouter/StreamLimits.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace cadrel::app {

// One sample-output generation as it arrives: text pieces, then exactly one of finished() or
// failed(). abort() ends the request; an aborted run emits nothing more.
class SampleOutputRun : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    virtual void abort() = 0;

signals:
    void textReceived(const QString& text);
    void finished();
    // message: the whole user-facing text; detail: the network's own words behind it, for a
    // tooltip (empty when the message is all there is).
    void failed(const QString& message, const QString& detail);
};

// Where the editor's sample output comes from: the user's OpenRouter key (held in memory, so
// asking is cheap), the model list for the picker and streamed chat completions of the body.
class SampleOutputSource : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool hasKey() = 0;
    // Streams the answer to one user message holding `prompt` as typed (no temperature, no token
    // limit, text mode). The run belongs to `owner`.
    virtual SampleOutputRun* start(const QString& model, const QString& prompt, QObject* owner) = 0;
    // The models for the picker; empty when they cannot be fetched. Never throws.
    virtual QCoro::Task<QList<core::AvailableModel>> models() = 0;
    // The bounds of a run's answer: the editor keeps at most maxAnswerCharacters of it.
    virtual core::StreamLimits streamLimits() const { return {}; }

signals:
    // The stored key changed (added, replaced, removed).
    void keyChanged();
};

// Offers no generation (no OpenRouter client in this build of the composition).
class NoSampleOutputSource : public SampleOutputSource {
    Q_OBJECT

public:
    using SampleOutputSource::SampleOutputSource;
    bool hasKey() override { return false; }
    SampleOutputRun* start(const QString&, const QString&, QObject*) override { return nullptr; }
    QCoro::Task<QList<core::AvailableModel>> models() override { co_return QList<core::AvailableModel>(); }
};

} // namespace cadrel::app
