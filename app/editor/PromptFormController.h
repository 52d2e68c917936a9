#pragma once

#include "app/editor/EditorServices.h"
#include "core/openrouter/AvailableModel.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <qcoro/qcorotask.h>

namespace cadrel::core {
class EditorStamp;
} // namespace cadrel::core

namespace cadrel::app {

class PromptFormModel;
class SampleOutputRun;

// The form's actions: saving, the AI requests and sample-output generation. A request or save
// that outlives the form finishes its own work (the service call, the store writes) and touches
// the form only while it still exists. A generation run ends with the form.
class PromptFormController : public QObject {
    Q_OBJECT

public:
    PromptFormController(PromptFormModel& model, EditorServices services, QObject* parent = nullptr);
    ~PromptFormController() override;

    PromptFormModel& model() const { return m_model; }
    const EditorServices& services() const { return m_services; }

    // Save button, Ctrl+S, Return in the title: marks the attempt, saves when allowed.
    void submit();
    // Escape, Cancel and the close button: ends generation, then cancelled().
    void cancel();

    // The AI actions (each disabled while it runs).
    QCoro::Task<> fillMetadata();
    QCoro::Task<> suggestImprovements();
    QCoro::Task<> suggestTags();

    bool canGenerate() const;
    // The generate button: Stop while a run goes, else fills the model and asks for the setup.
    void toggleGeneration();
    void startGeneration();
    // Model slugs for the setup, fetched once while the list is not empty.
    QCoro::Task<QList<core::AvailableModel>> generateModels();
    // What a run cut off at the answer limit says.
    static QString outputCutMessage(qsizetype limit);

signals:
    void saved(qint64 id);
    void cancelled();
    // The generate button asks the view to open the setup popover.
    void generateSetupRequested();
    // A streamed piece to append at the end of the sample output.
    void outputAppended(const QString& text);

private:
    QCoro::Task<> save();
    // False when the store refused the change.
    bool saveEdit(const QStringList& tags);
    void followHandedOver(const QUuid& op);
    void stopGeneration();
    void abortRun();

    PromptFormModel& m_model;
    EditorServices m_services;
    // An edit's update goes out on its stamp (none for a new prompt). A child of the controller.
    core::EditorStamp* m_openedOn = nullptr;
    QPointer<SampleOutputRun> m_run;
    QList<core::AvailableModel> m_generateModels;
};

} // namespace cadrel::app
