/*
 * Keeps the stitch list, the selection and the loaded stitch in step with the service. Each
 * service call takes the same path: a coroutine holds a QPointer to the model, awaits the call
 * through capture, stops if the model is gone, and then stores the answer or the failure through
 * setters that emit the signals. A write that succeeds awaits loadList before it ends, so the list
 * comes from the service and is not patched here. The selection and the loaded stitch are separate
 * fields that may differ while a load runs; shownStitch compares their ids.
 */
#include "app/stitches/StitchesModel.h"

#include "core/api/APIClient.h"
#include "core/api/FailureMessage.h"

#include <QPointer>

#include <exception>

namespace cadrel::app {

namespace {
constexpr char kModelName[] = "cadrelStitchesModel";

// Takes the task by value, so this coroutine's frame owns it until it has finished, although start
// drops the outer task at once.
QCoro::Task<> runDetached(QCoro::Task<> task) {
    co_await std::move(task);
}

// A call's answer or what it threw; the model decides what to keep once it knows it still exists.
template <class T> struct Answer {
    std::optional<T> value;
    std::exception_ptr failure;
};

// Turns a throw into a value, so the caller resumes normally and can test its QPointer first. A
// throw coming out of the caller's own co_await would skip that test.
template <class T> QCoro::Task<Answer<T>> capture(QCoro::Task<T> task) {
    Answer<T> answer;
    try {
        answer.value.emplace(co_await std::move(task));
    } catch (...) {
        answer.failure = std::current_exception();
    }
    co_return answer;
}

// A call without a result stores true, so callers handle it like the other answers.
QCoro::Task<Answer<bool>> capture(QCoro::Task<> task) {
    Answer<bool> answer;
    try {
        co_await std::move(task);
        answer.value = true;
    } catch (...) {
        answer.failure = std::current_exception();
    }
    co_return answer;
}
} // namespace

StitchesModel::StitchesModel(QObject* parent) : QObject(parent) {}

StitchesModel& StitchesModel::attachedTo(QObject& owner) {
    // Only direct children count, so a model attached to an object further down the tree is not
    // taken for this owner's.
    if (auto* existing =
            owner.findChild<StitchesModel*>(QLatin1String(kModelName), Qt::FindDirectChildrenOnly))
        return *existing;
    auto* model = new StitchesModel(&owner);
    model->setObjectName(QLatin1String(kModelName));
    return *model;
}

// The pointer leads into m_loaded and holds only until the next setLoaded.
const core::Stitch* StitchesModel::shownStitch() const {
    if (m_loaded && m_selected && m_loaded->id == *m_selected)
        return &*m_loaded;
    return nullptr;
}

void StitchesModel::setSelectedStitchID(std::optional<qint64> id) {
    if (m_selected == id)
        return;
    // m_loaded keeps the earlier stitch here; shownStitch returns null until an answer for the new
    // id arrives. The old detail failure goes before selectionChanged, so its listeners don't read
    // the message of the previous stitch.
    m_selected = id;
    setDetailFailure(std::nullopt);
    emit selectionChanged();
}

void StitchesModel::select(qint64 id, core::APIClient& api) {
    if (m_selected == id) {
        if (!shownStitch() && !m_loadingDetail)
            start(loadDetail(id, api));
        return;
    }
    // The selection must be set before the load starts, because loadDetail runs up to its first
    // await inside start and compares its id with m_selected.
    setSelectedStitchID(id);
    start(loadDetail(id, api));
}

void StitchesModel::start(QCoro::Task<> task) {
    // Eager: the task runs until its first await now and finishes on its own.
    runDetached(std::move(task));
}

void StitchesModel::setLoadingList(bool on) {
    if (m_loadingList == on)
        return;
    m_loadingList = on;
    emit loadingChanged();
}

void StitchesModel::setLoadingDetail(bool on) {
    if (m_loadingDetail == on)
        return;
    m_loadingDetail = on;
    emit loadingChanged();
}

void StitchesModel::setError(const QString& text) {
    // The same failure text twice in a row emits errorChanged once.
    if (m_error == text)
        return;
    m_error = text;
    emit errorChanged();
}

void StitchesModel::setDetailFailure(std::optional<QString> text) {
    if (m_detailFailure == text)
        return;
    m_detailFailure = std::move(text);
    emit errorChanged();
}

void StitchesModel::setWriteFailure(std::optional<WriteFailure> failure) {
    if (m_writeFailure == failure)
        return;
    m_writeFailure = std::move(failure);
    emit writeFailureChanged();
}

void StitchesModel::clearWriteFailure() {
    setWriteFailure(std::nullopt);
}

void StitchesModel::writeRefused(std::optional<qint64> stitchId, const std::exception_ptr& failure) {
    const QString text = core::failureMessage(failure);
    setError(text);
    setWriteFailure(WriteFailure{stitchId, text});
}

void StitchesModel::setLoaded(std::optional<core::Stitch> stitch) {
    m_loaded = std::move(stitch);
    emit loadedStitchChanged();
}

void StitchesModel::acceptAnswer(const core::Stitch& stitch) {
    if (m_selected && *m_selected == stitch.id)
        setLoaded(stitch);
}

QCoro::Task<> StitchesModel::loadList(core::APIClient& api) {
    QPointer<StitchesModel> self(this);
    setLoadingList(true);
    auto answer = co_await capture(api.getStitches());
    if (!self)
        co_return;
    // A failed reload keeps the previous list and emits no listChanged.
    if (answer.failure) {
        setError(core::failureMessage(answer.failure));
    } else {
        m_stitches = std::move(*answer.value);
        emit listChanged();
    }
    setLoadingList(false);
}

QCoro::Task<> StitchesModel::loadDetail(qint64 id, core::APIClient& api) {
    QPointer<StitchesModel> self(this);
    ++m_detailLoads;
    if (m_selected == id)
        setDetailFailure(std::nullopt);
    setLoadingDetail(true);
    auto answer = co_await capture(api.getStitch(id));
    if (!self)
        co_return;
    if (answer.failure) {
        const QString text = core::failureMessage(answer.failure);
        setError(text);
        // A load that fails after the user has moved on still sets the general error, but not the
        // message shown in place of the selected stitch.
        if (m_selected == id)
            setDetailFailure(text);
    } else {
        acceptAnswer(*answer.value);
    }
    // With two loads running, the first to end lowers the count to 1 and the flag stays on; the
    // second lowers it to 0 and turns it off.
    setLoadingDetail(--m_detailLoads > 0);
}

QCoro::Task<std::optional<qint64>> StitchesModel::create(core::APIClient& api, QList<qint64> promptIds) {
    QPointer<StitchesModel> self(this);
    clearWriteFailure();
    auto created = co_await capture(api.createStitch(std::nullopt, promptIds));
    if (!self)
        co_return std::nullopt;
    if (created.failure) {
        writeRefused(std::nullopt, created.failure);
        co_return std::nullopt;
    }
    co_await loadList(api);
    // loadList also returns normally when the model has gone during its await, so the check is
    // needed again.
    if (!self)
        co_return std::nullopt;
    // Selecting after the reload lets listeners find the new stitch in the list, if the reload
    // succeeded. The create answer is used as the loaded stitch, which saves a getStitch call.
    setSelectedStitchID(created.value->id);
    setLoaded(*created.value);
    co_return created.value->id;
}

QCoro::Task<> StitchesModel::setPrompts(core::APIClient& api, qint64 id, QList<qint64> promptIds) {
    QPointer<StitchesModel> self(this);
    clearWriteFailure();
    auto answer = co_await capture(api.setStitchPrompts(id, promptIds));
    if (!self)
        co_return;
    if (answer.failure) {
        writeRefused(id, answer.failure);
        co_return;
    }
    // Taken before the reload, so the detail column need not wait for the list.
    acceptAnswer(*answer.value);
    co_await loadList(api);
}

QCoro::Task<bool> StitchesModel::update(core::APIClient& api, qint64 id, std::optional<QString> title,
                                        std::optional<QString> separator) {
    QPointer<StitchesModel> self(this);
    clearWriteFailure();
    auto answer = co_await capture(api.updateStitch(id, title, separator));
    if (!self)
        co_return false;
    if (answer.failure) {
        writeRefused(id, answer.failure);
        co_return false;
    }
    acceptAnswer(*answer.value);
    co_await loadList(api);
    // True stands for the accepted write alone; a failed reload does not change it. Nothing of the
    // model is touched after the await, so no check is needed.
    co_return true;
}

QCoro::Task<> StitchesModel::remove(core::APIClient& api, qint64 id) {
    QPointer<StitchesModel> self(this);
    clearWriteFailure();
    const Answer<bool> done = co_await capture(api.deleteStitch(id));
    if (!self)
        co_return;
    if (done.failure) {
        writeRefused(id, done.failure);
        co_return;
    }
    co_await loadList(api);
    if (!self)
        co_return;
    // Tested only now because the selection may have changed during the awaits; another stitch
    // selected meanwhile stays selected.
    if (m_selected == id) {
        setSelectedStitchID(std::nullopt);
        setLoaded(std::nullopt);
    }
}

} // namespace cadrel::app
