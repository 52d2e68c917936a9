#pragma once

#include "core/models/Stitch.h"
#include "core/models/StitchSummary.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

namespace cadrel::core {
class APIClient;
}

namespace cadrel::app {

// The state of a library window's stitches section: the list as the service reported it, the
// selection, the loaded selected stitch, two loading flags and the last failure (never cleared,
// only replaced by the next one). Every write is an online call followed by one list reload.
// One model per window, a child of the window's controller (see attachedTo), so it outlives the
// columns; its tasks check that it still exists after every await.
class StitchesModel : public QObject {
    Q_OBJECT

public:
    explicit StitchesModel(QObject* parent = nullptr);

    // The window's model: created on first use as a child of owner, found again afterwards.
    static StitchesModel& attachedTo(QObject& owner);

    const QList<core::StitchSummary>& stitches() const { return m_stitches; }
    std::optional<qint64> selectedStitchID() const { return m_selected; }
    const std::optional<core::Stitch>& loadedStitch() const { return m_loaded; }
    // The loaded stitch when it is the selected one (what the detail column shows).
    const core::Stitch* shownStitch() const;
    bool isLoadingList() const { return m_loadingList; }
    bool isLoadingDetail() const { return m_loadingDetail; }
    const std::optional<QString>& error() const { return m_error; }
    // Why the last load of the selected stitch failed, until it is loaded again or another stitch
    // is selected: the detail column says it where the stitch would be (errorChanged).
    const std::optional<QString>& detailFailure() const { return m_detailFailure; }

    // The last write the service refused, until the next write starts or the user dismisses it:
    // unlike `error`, it is shown beside what the user changed (the stitch, or the list for a
    // create), so a refused change is never silently undone.
    struct WriteFailure {
        std::optional<qint64> stitchId; // none for a create
        QString text;
        friend bool operator==(const WriteFailure&, const WriteFailure&) = default;
    };
    const std::optional<WriteFailure>& writeFailure() const { return m_writeFailure; }
    void clearWriteFailure();

    void setSelectedStitchID(std::optional<qint64> id);
    // A row click: selects the stitch and loads it; a click on the selected row loads it again
    // when no stitch with its id is loaded and no load runs (a failed load is not left spinning).
    void select(qint64 id, core::APIClient& api);

    QCoro::Task<> loadList(core::APIClient& api);
    QCoro::Task<> loadDetail(qint64 id, core::APIClient& api);
    // The new stitch's id, or nothing on failure.
    QCoro::Task<std::optional<qint64>> create(core::APIClient& api, QList<qint64> promptIds);
    QCoro::Task<> setPrompts(core::APIClient& api, qint64 id, QList<qint64> promptIds);
    QCoro::Task<> remove(core::APIClient& api, qint64 id);
    // Title-only or separator-only update; true when the service accepted it.
    QCoro::Task<bool> update(core::APIClient& api, qint64 id, std::optional<QString> title,
                             std::optional<QString> separator);

    // Writes started from views run here, in the model, so they finish after a view is gone.
    void start(QCoro::Task<> task);

signals:
    void listChanged();
    void selectionChanged();
    void loadedStitchChanged();
    void loadingChanged();
    void errorChanged();
    void writeFailureChanged();

private:
    void setLoadingList(bool on);
    void setLoadingDetail(bool on);
    void setError(const QString& text);
    void setDetailFailure(std::optional<QString> text);
    void setWriteFailure(std::optional<WriteFailure> failure);
    void writeRefused(std::optional<qint64> stitchId, const std::exception_ptr& failure);
    // An answer for a stitch is shown only while that stitch is still selected: a slow answer for
    // an earlier selection must not replace (or block) the newer one.
    void acceptAnswer(const core::Stitch& stitch);
    void setLoaded(std::optional<core::Stitch> stitch);

    QList<core::StitchSummary> m_stitches;
    std::optional<qint64> m_selected;
    std::optional<core::Stitch> m_loaded;
    bool m_loadingList = false;
    bool m_loadingDetail = false;
    int m_detailLoads = 0; // overlapping single-stitch loads
    std::optional<QString> m_error;
    std::optional<QString> m_detailFailure;
    std::optional<WriteFailure> m_writeFailure;
};

} // namespace cadrel::app
