#pragma once

#include "app/versions/VersionsServices.h"
#include "core/models/PromptVersion.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace cadrel::app {

// The state and decisions of one prompt's version history: the list the service keeps, the
// selection, the snapshots fetched one by one, the comparison target, copy and restore. The view
// binds to it; tests drive it directly. Everything runs on the main thread. Requests that are still
// running when the model goes away finish without touching it (the store writes of a restore still
// happen).
class VersionHistoryModel : public QObject {
    Q_OBJECT

public:
    enum class DiffMode { unified, split };
    enum class ArrowKey { up, down };

    // What the selected version is compared with: the prompt's current text, or a saved version.
    struct CompareTarget {
        std::optional<qint64> versionId;
        static CompareTarget current() { return {}; }
        static CompareTarget version(qint64 id) { return {id}; }
        bool isCurrent() const { return !versionId; }
        friend bool operator==(const CompareTarget&, const CompareTarget&) = default;
    };

    // One list row's texts and values, worked out once per change of the list or the snapshots.
    struct Row {
        qint64 id = 0;
        QString badge;
        bool latest = false;
        // The character delta against the row below, when both counts are known and differ.
        std::optional<qint64> delta;
        QString deltaLabel;
        QString title;
        // Absent or empty notes show a placeholder.
        QString note;
        std::optional<QString> date;
    };

    // What the preview pane shows.
    struct Preview {
        // No version: a message card, with or without a spinner.
        const core::PromptVersion* version = nullptr;
        core::PromptVersion::VersionSnapshot snapshot;
        QString message;
        bool spinner = false;
    };

    // A restore that did not go through, or the service's copy of the prompt that a load could not
    // store, in the user's words, with the store's own text (when there is one) for the details.
    struct RestoreFailure {
        QString text;
        QString detail;
        friend bool operator==(const RestoreFailure&, const RestoreFailure&) = default;
    };

    struct CompareMenuItem {
        QString text;
        CompareTarget target;
    };

    VersionHistoryModel(const VersionsServices& services, qint64 promptId, QObject* parent = nullptr);
    ~VersionHistoryModel() override;

    qint64 promptId() const { return m_promptId; }
    const QList<core::PromptVersion>& versions() const { return m_versions; }
    const QList<Row>& rows() const { return m_rows; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& error() const { return m_error; }
    // The last restore's failure, shown over the list; cleared by the next load.
    const std::optional<RestoreFailure>& restoreFailure() const { return m_restoreFailure; }
    std::optional<qint64> selectedVersionID() const { return m_selectedVersionID; }
    std::optional<qint64> loadingSnapshotID() const { return m_loadingSnapshotID; }
    const QHash<qint64, core::PromptVersion::VersionSnapshot>& snapshotCache() const {
        return m_snapshotCache;
    }
    DiffMode diffMode() const { return m_diffMode; }
    CompareTarget compareTarget() const { return m_compareTarget; }
    const std::optional<core::PromptVersion::VersionSnapshot>& compareSnapshot() const {
        return m_compareSnapshot;
    }
    std::optional<qint64> copiedVersionID() const { return m_copiedVersionID; }
    std::optional<qint64> restoringVersionID() const { return m_restoringVersionID; }

    // (Re)loads the list. Only the latest of overlapping loads applies its results.
    QCoro::Task<> load();
    // Makes sure the version's snapshot is in the cache.
    QCoro::Task<> loadSnapshot(std::optional<qint64> versionId);
    QCoro::Task<> copyVersionPrompt(qint64 versionId);
    QCoro::Task<> restore(qint64 versionId);

    void select(std::optional<qint64> versionId);
    void setCompareTarget(CompareTarget target);
    void setDiffMode(DiffMode mode);
    // Moves the selection; false when there are no versions (the key then goes on).
    bool moveSelection(ArrowKey key);

    const core::PromptVersion* version(qint64 id) const;
    Preview preview() const;
    QList<CompareMenuItem> compareMenuItems() const;
    QString compareTargetTitle() const;
    QString compareText() const;
    QString compareLabel() const;

    static QString formatDate(const QString& stamp);
    static QString deltaLabel(qint64 delta);
    static QString diffModeTitle(DiffMode mode);

signals:
    // The list rows, the loading flag, the error or the restore failure changed.
    void listChanged();
    // The selection, the copied mark or the restoring version changed.
    void marksChanged();
    // What the preview pane shows changed (snapshot, comparison, current text, diff mode).
    void previewChanged();
    // The cached prompt now counts another number of versions than before: a save reached the
    // service, or a pull brought one made elsewhere, so the list loaded before is out of date.
    void versionCountChanged();

private:
    // Changes the selection and resets the comparison; true when it changed.
    bool setSelection(std::optional<qint64> versionId);
    template <typename T> void assign(T& member, T value, void (VersionHistoryModel::*changed)());
    void setLoading(bool value);
    void setError(std::optional<QString> value);
    void setRestoreFailure(std::optional<RestoreFailure> value);
    void setCopied(std::optional<qint64> id);
    void setRestoring(std::optional<qint64> id);
    void rebuildRows();
    QCoro::Task<> loadCompareSnapshot(CompareTarget target);
    std::optional<qint64> charCount(int index) const;
    std::optional<QString> knownText(qint64 versionId) const;
    QString versionNumberText(qint64 versionId) const;

    VersionsServices m_services;
    qint64 m_promptId;
    QList<core::PromptVersion> m_versions;
    QList<Row> m_rows;
    bool m_isLoading = false;
    std::optional<QString> m_error;
    std::optional<RestoreFailure> m_restoreFailure;
    std::optional<qint64> m_selectedVersionID;
    QHash<qint64, core::PromptVersion::VersionSnapshot> m_snapshotCache;
    std::optional<qint64> m_loadingSnapshotID;
    DiffMode m_diffMode = DiffMode::unified;
    CompareTarget m_compareTarget;
    std::optional<core::PromptVersion::VersionSnapshot> m_compareSnapshot;
    std::optional<qint64> m_copiedVersionID;
    std::optional<qint64> m_restoringVersionID;
    quint64 m_loadGeneration = 0;
    QString m_currentText;
    std::optional<qint64> m_versionCount;
};

} // namespace cadrel::app
