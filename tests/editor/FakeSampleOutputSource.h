/*
 * Stands in for the source of generated sample text, so that a test decides what arrives and when.
 * start() records the model and prompt and returns a run that stays silent until the test calls
 * send(), finish() or fail() on it. The source and the run share one abort flag, which abort()
 * sets and lastAborted() reads.
 */
#pragma once

#include "app/editor/SampleOutputSource.h"

#include <QList>
#include <QPointer>

#include <memory>

namespace cadrel::test {

// A generation run the test drives: it sends pieces, ends or fails when told. Whether it was
// aborted is kept outside it, so it can be asked after the run is gone.
class FakeSampleOutputRun : public app::SampleOutputRun {
public:
    FakeSampleOutputRun(std::shared_ptr<bool> aborted, QObject* owner)
        : SampleOutputRun(owner), m_aborted(std::move(aborted)) {}
    void abort() override { *m_aborted = true; }
    void send(const QString& text) { emit textReceived(text); }
    void finish() { emit finished(); }
    void fail(const QString& message, const QString& detail = QString()) { emit failed(message, detail); }

private:
    std::shared_ptr<bool> m_aborted;
};

class FakeSampleOutputSource : public app::SampleOutputSource {
public:
    bool hasKey() override { return key; }
    app::SampleOutputRun* start(const QString& model, const QString& prompt, QObject* owner) override {
        lastModel = model;
        lastPrompt = prompt;
        aborted.append(std::make_shared<bool>(false));
        auto* run = new FakeSampleOutputRun(aborted.last(), owner);
        runs.append(run);
        return run;
    }
    QCoro::Task<QList<core::AvailableModel>> models() override {
        ++modelFetches;
        co_return modelList;
    }

    // The value changes before the signal goes out, so a slot that asks hasKey() reads the new
    // one. Writing key directly tells nobody.
    void setKey(bool present) {
        key = present;
        emit keyChanged();
    }
    FakeSampleOutputRun* run() const { return runs.isEmpty() ? nullptr : runs.last().data(); }
    // Looks at the latest run alone: false before the first start, and false again once a new run
    // follows an aborted one.
    bool lastAborted() const { return !aborted.isEmpty() && *aborted.last(); }

    bool key = true;
    int modelFetches = 0;
    QList<core::AvailableModel> modelList{model("openai/gpt-4o-mini", "GPT-4o mini", "OpenAI"),
                                          model("x/flux-image", "Flux", "X Labs")};

    static core::AvailableModel model(const QString& slug, const QString& label, const QString& provider) {
        core::AvailableModel m;
        m.slug = slug;
        m.name = label;
        m.label = label;
        m.provider = provider;
        return m;
    }
    QString lastModel;
    QString lastPrompt;
    // A QPointer turns null when its run is destroyed, so run() then gives null, not a dangling
    // pointer.
    QList<QPointer<FakeSampleOutputRun>> runs;
    QList<std::shared_ptr<bool>> aborted;
};

} // namespace cadrel::test
