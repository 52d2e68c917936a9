/*
 * Shows one output at a time with the renderer of its type. Stored text or a live value becomes a
 * NormalizedOutput, long unknown text on a worker thread, and goes to present(), which drops
 * repeats and limits how often apply() runs. apply() updates the current renderer in place where
 * it can and otherwise calls rebuild(). Markdown and code scroll themselves, while the other types
 * sit in a page inside m_scroll, whose images start loading as they come near the visible area.
 * m_pending is the output waiting to be applied, m_shown the one applied last.
 */
#include "app/outputs/OutputView.h"

#include "app/outputs/CodeBlockView.h"
#include "app/outputs/GrokImagineView.h"
#include "app/outputs/ImageOutputView.h"
#include "app/outputs/LinksOutputView.h"
#include "app/outputs/MarkdownOutputView.h"
#include "app/outputs/MixedOutputView.h"
#include "app/outputs/OutputTone.h"
#include "app/outputs/RemoteImageView.h"
#include "app/outputs/TextCard.h"
#include "core/api/WorkerThread.h"
#include "core/output/NormalizedOutput.h"
#include "theme/SystemColors.h"
#include "theme/TextStyles.h"

#include <QEvent>
#include <QFutureWatcher>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace cadrel::app {
namespace {

using core::OutputType;

// Cards this far beyond the visible area (in viewport heights) start loading before they show.
constexpr double kPreloadViewports = 1.0;

} // namespace

OutputView::OutputView(OutputsServices services, QWidget* parent)
    : QWidget(parent), m_services(services), m_applyTimer(new QTimer(this)), m_loadTimer(new QTimer(this)),
      m_scroll(new QScrollArea(this)) {
    m_applyTimer->setSingleShot(true);
    connect(m_applyTimer, &QTimer::timeout, this, &OutputView::apply);
    m_loadTimer->setSingleShot(true);
    // An interval of zero runs the pass once control is back in the event loop, so a burst of
    // scroll and resize signals ends in one pass.
    m_loadTimer->setInterval(0);
    connect(m_loadTimer, &QTimer::timeout, this, &OutputView::startNearbyLoads);

    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->viewport()->installEventFilter(this);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &OutputView::scheduleNearbyLoads);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, &OutputView::scheduleNearbyLoads);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
    m_scroll->hide();
}

OutputView::~OutputView() = default;

void OutputView::setStoredOutput(OutputType type, const std::optional<QString>& storedJson) {
    // Asking again for the text now being read leaves that reading alone instead of starting it
    // over.
    if (m_reading && storedJson && m_readingType == type && m_readingText == *storedJson)
        return;
    std::shared_ptr<const core::NormalizedOutput> known = core::NormalizedOutput::lookup(type, storedJson);
    // Text goes to the worker if it is unknown to the cache and has at least kOffThreadCharacters
    // characters; anything else is presented within this call.
    if (!known && storedJson && storedJson->size() >= kOffThreadCharacters) {
        readLater(type, *storedJson);
        return;
    }
    stopReading();
    present(known ? known : core::NormalizedOutput::cached(type, storedJson));
}

void OutputView::readLater(OutputType type, const QString& storedJson) {
    stopReading();
    // What showed belongs to another output: it goes at once.
    m_applyTimer->stop();
    m_pending.reset();
    // With m_shown empty, present() finds no earlier output of the same type and applies the
    // finished reading without the update delay.
    m_shown.reset();
    rebuild(core::NormalizedOutput{});
    if (!m_readingLabel) {
        m_readingLabel =
            OutputTone::label(QStringLiteral("Reading the sample output…"), theme::TextStyles::systemFont(12),
                              theme::SystemColors::secondaryLabel, this);
        m_readingLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        layout()->addWidget(m_readingLabel);
    }
    m_readingLabel->show();
    using Result = std::shared_ptr<const core::NormalizedOutput>;
    auto* watcher = new QFutureWatcher<Result>(this);
    m_reading = watcher;
    m_readingType = type;
    m_readingText = storedJson;
    // Connected before setFuture(), so the end of a quick reading is not missed.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, type, storedJson] {
        if (m_reading != watcher)
            return;
        m_reading = nullptr;
        m_readingText.clear();
        m_readingLabel->hide();
        // Deletion is deferred because this runs inside the watcher's own signal; result() can
        // still be read below.
        watcher->deleteLater();
        const Result output = watcher->result();
        core::NormalizedOutput::remember(type, storedJson, output);
        present(output);
        // Sent after present(), so a listener calling hasContent() gets the answer for the output
        // read, not the provisional true given during the reading.
        emit contentRead();
    });
    watcher->setFuture(core::onWorkerThread(
        [type, storedJson] { return core::NormalizedOutput::readStored(type, storedJson); }));
}

void OutputView::stopReading() {
    // The worker finishes on its own; its result is dropped with the watcher.
    delete std::exchange(m_reading, nullptr);
    m_readingText.clear();
    if (m_readingLabel)
        m_readingLabel->hide();
}

void OutputView::setValue(OutputType type, const QJsonValue& value) {
    // A live value replaces a reading in progress, whose late result would otherwise cover it.
    stopReading();
    present(std::make_shared<const core::NormalizedOutput>(core::NormalizedOutput::read(type, value)));
}

bool OutputView::hasContent() const {
    if (m_reading)
        return true;
    const auto& latest = m_pending ? m_pending : m_shown;
    return latest && latest->hasContent;
}

void OutputView::present(std::shared_ptr<const core::NormalizedOutput> output) {
    // A freshly read output is a new object even when nothing changed, so the contents are
    // compared too; a repeat then costs no relayout.
    if (output == m_shown ||
        (m_shown && !m_pending && output->type == m_shown->type && output->value == m_shown->value &&
         output->text == m_shown->text && output->links == m_shown->links &&
         output->formattedJson == m_shown->formattedJson))
        return;
    m_pending = std::move(output);
    const bool sameType = m_shown && m_shown->type == m_pending->type;
    // The first output, a change of type or a pause of kUpdateIntervalMs applies at once.
    // Otherwise the timer runs for the rest of the interval: 30 ms after the last apply it waits
    // kUpdateIntervalMs - 30. Outputs arriving meanwhile replace m_pending without restarting the
    // timer, so a steady stream still shows, and its latest state wins.
    if (!sameType || !m_sinceApply.isValid() || m_sinceApply.elapsed() >= kUpdateIntervalMs) {
        m_applyTimer->stop();
        apply();
    } else if (!m_applyTimer->isActive()) {
        m_applyTimer->start(int(kUpdateIntervalMs - m_sinceApply.elapsed()));
    }
}

void OutputView::apply() {
    if (!m_pending)
        return;
    m_sinceApply.start();
    std::shared_ptr<const core::NormalizedOutput> output = std::move(m_pending);
    m_pending.reset();
    // An output without content leaves no renderer, so the next one must be rebuilt even when the
    // type is the same.
    const bool sameType = m_shown && m_shown->type == output->type && m_renderer;
    m_shown = output;
    if (!sameType || !updateInPlace(*output))
        rebuild(*output);
    scheduleNearbyLoads();
}

// Returns false when the renderer cannot take the new content; apply() then rebuilds. Images,
// links, Grok Imagine and mixed outputs have no path here and are rebuilt on each change.
bool OutputView::updateInPlace(const core::NormalizedOutput& output) {
    switch (output.type) {
    case OutputType::markdown:
        if (auto* view = qobject_cast<MarkdownOutputView*>(m_renderer)) {
            view->setText(output.text);
            return true;
        }
        return false;
    case OutputType::text:
        if (auto* card = qobject_cast<TextCard*>(m_renderer)) {
            card->setText(output.text);
            return true;
        }
        return false;
    case OutputType::json:
    case OutputType::code:
        if (auto* code = qobject_cast<CodeBlockView*>(m_renderer)) {
            // Formatted JSON takes precedence for both types, so code output that has it is shown
            // as json whatever its own language.
            if (!output.formattedJson.isEmpty())
                code->setUtf8Code(QStringLiteral("json"), output.formattedJson, output.formattedLines);
            else if (output.type == OutputType::json)
                code->setCode(QStringLiteral("json"), output.text);
            else
                code->setCode(output.code.language, output.code.code);
            return true;
        }
        return false;
    default:
        return false;
    }
}

void OutputView::rebuild(const core::NormalizedOutput& output) {
    if (m_renderer && m_scroll->widget() == m_renderer)
        m_scroll->takeWidget();
    // The renderer goes before m_ownPage: a code panel is a child of that page, which would
    // otherwise delete it first. A child deleted first simply leaves its parent.
    delete m_renderer;
    m_renderer = nullptr;
    delete m_ownPage;
    m_ownPage = nullptr;
    m_scroll->hide();
    if (!output.hasContent)
        return;
    RemoteImageLoader& loader = m_services.images;
    if (output.type == OutputType::markdown) {
        auto* view = new MarkdownOutputView(loader, MarkdownOutputView::Scrolling::own, this);
        view->setText(output.text);
        layout()->addWidget(view);
        m_renderer = view;
        return;
    }
    if (output.type == OutputType::json || output.type == OutputType::code) {
        // Code scrolls itself, so only the lines in view are laid out however long it is; the
        // panel sits at the top and takes the view's height, or only its code's when that is less.
        const bool json = output.type == OutputType::json;
        auto* code =
            new CodeBlockView(json ? QStringLiteral("json") : output.code.language,
                              json ? output.text : output.code.code, nullptr, CodeBlockView::Height::scrolls);
        // This replaces the text given to the constructor, by the same rule as in updateInPlace().
        if (!output.formattedJson.isEmpty())
            code->setUtf8Code(QStringLiteral("json"), output.formattedJson, output.formattedLines);
        m_ownPage = new QWidget(this);
        auto* pageLayout = new QVBoxLayout(m_ownPage);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        pageLayout->addWidget(code, 1);
        pageLayout->addStretch(0);
        layout()->addWidget(m_ownPage);
        m_renderer = code;
        return;
    }
    switch (output.type) {
    case OutputType::text:
        m_renderer = new TextCard(output.text, 14);
        break;
    // JSON, code and markdown have returned above; their cases here just complete the switch.
    case OutputType::json:
    case OutputType::code:
        break;
    case OutputType::image:
        m_renderer = new ImageOutputView(loader, output.images);
        break;
    case OutputType::links:
        m_renderer = new LinksOutputView(loader, output.links);
        break;
    case OutputType::grokimagine:
        m_renderer = new GrokImagineView(loader, output.grokItems);
        break;
    case OutputType::mixed:
        m_renderer = new MixedOutputView(loader, output.blocks);
        break;
    case OutputType::markdown:
        break;
    }
    // The content sits at the top; the space below stays empty.
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(m_renderer);
    pageLayout->addStretch();
    // The scroll area takes ownership of the page and deletes the one it held before.
    m_scroll->setWidget(page);
    m_scroll->show();
}

bool OutputView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        scheduleNearbyLoads();
    // The event is only observed; passing it on lets the viewport handle its resize as usual.
    return QWidget::eventFilter(watched, event);
}

void OutputView::scheduleNearbyLoads() {
    m_loadTimer->start();
}

void OutputView::startNearbyLoads() {
    QWidget* page = m_scroll->widget();
    // Markdown and code leave m_scroll hidden, so the pass ends here for them, as it does while
    // the whole view is hidden.
    if (!page || !m_scroll->isVisible())
        return;
    QWidget* viewport = m_scroll->viewport();
    const int reach = int(viewport->height() * kPreloadViewports);
    // In viewport coordinates, a viewport 600 high gives a band from 600 above its top to 600
    // below its bottom: an image starting at 1100 loads now, one at 1300 waits for a later pass.
    const QRect near = viewport->rect().adjusted(0, -reach, 0, reach);
    for (RemoteImageView* image : page->findChildren<RemoteImageView*>()) {
        // Passes repeat with every scroll, so an image that has left the idle phase is not started
        // again.
        if (image->phase() != RemoteImageLoader::Phase::idle || !image->isVisibleTo(page))
            continue;
        const QRect area(image->mapTo(viewport, QPoint(0, 0)), image->size());
        if (area.intersects(near))
            image->startLoading();
    }
}

} // namespace cadrel::app
