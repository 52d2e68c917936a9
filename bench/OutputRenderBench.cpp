// Sample output rendering: a 1 MB markdown text parsed into blocks, and parsed and laid out by the
// markdown view at a usual width (target: under 100 ms together); a stored output read again
// through the per-(type, text) cache; a streamed response fed word by word.
#include "app/outputs/MarkdownOutputView.h"
#include "app/outputs/RemoteImageLoader.h"
#include "core/output/MarkdownParser.h"
#include "core/output/NormalizedOutput.h"

#include "bench/WidgetBenchMain.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLayout>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

using namespace cadrel;

namespace {

// A realistic mix of every block kind, repeated to about `bytes` bytes.
QString markdownOf(qsizetype bytes) {
    const QString section = QStringLiteral(
        "## Section heading\n\n"
        "A paragraph with **strong**, *emphasis*, `code` and a [link](https://a.test/page) that runs on\n"
        "over two lines of the source so the parser joins them.\n\n"
        "- first item\n- second item with `code`\n- third item\n\n"
        "1. one\n2. two\n\n"
        "> a quoted line\n\n"
        "| Name | Value | Note |\n|---|---|---|\n| a | 1 | x |\n| b | 2 | y |\n\n"
        "```python\ndef f(x):\n    return x * 2\n```\n\n"
        "---\n\n");
    QString text;
    text.reserve(bytes + section.size());
    while (text.size() < bytes)
        text += section;
    return text;
}

const QString& oneMegabyte() {
    static const QString text = markdownOf(1024 * 1024);
    return text;
}

void BM_ParseMarkdown1MB(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(core::MarkdownParser::parseBlocks(oneMegabyte()));
    state.SetBytesProcessed(state.iterations() * oneMegabyte().size() * 2);
}
BENCHMARK(BM_ParseMarkdown1MB)->Unit(benchmark::kMillisecond);

void BM_ParseAndLayOutMarkdown1MB(benchmark::State& state) {
    QNetworkAccessManager network;
    QTemporaryDir cache;
    app::RemoteImageLoader loader(&network, cache.path());
    for (auto _ : state) {
        // As the output tab opens it: the text parsed, the first screens of blocks built and laid
        // out at the view's width; further blocks are built as the reader scrolls toward them.
        app::MarkdownOutputView view(loader, app::MarkdownOutputView::Scrolling::own);
        view.resize(900, 700);
        view.setText(oneMegabyte());
        view.layout()->activate();
        QWidget* content = view.renderedContent();
        benchmark::DoNotOptimize(content->layout()->heightForWidth(860));
        content->resize(860, content->layout()->heightForWidth(860));
        content->layout()->activate();
        state.counters["drawnBlocks"] = double(view.drawnBlockCount());
    }
}
BENCHMARK(BM_ParseAndLayOutMarkdown1MB)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CachedStoredOutputRead(benchmark::State& state) {
    QJsonArray links;
    for (int i = 0; i < 500; ++i)
        links.append(QStringLiteral("https://site%1.test/page").arg(i));
    const QString stored = QString::fromUtf8(QJsonDocument(links).toJson());
    core::NormalizedOutput::cached(core::OutputType::links, stored);
    for (auto _ : state)
        benchmark::DoNotOptimize(core::NormalizedOutput::cached(core::OutputType::links, stored));
}
BENCHMARK(BM_CachedStoredOutputRead);

void BM_StreamedResponse2000Words(benchmark::State& state) {
    QNetworkAccessManager network;
    QTemporaryDir cache;
    app::RemoteImageLoader loader(&network, cache.path());
    for (auto _ : state) {
        app::MarkdownOutputView view(loader, app::MarkdownOutputView::Scrolling::own);
        QString text;
        for (int i = 0; i < 2000; ++i) {
            text += (i % 40 == 39) ? QStringLiteral("\n\n") : QStringLiteral("word ");
            view.setText(text);
        }
        state.counters["parses"] = view.parseCount();
    }
}
BENCHMARK(BM_StreamedResponse2000Words)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    return cadrel::bench::runWidgetBenchmarks(argc, argv);
}
