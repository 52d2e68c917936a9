/*
 * Stacks the blocks of a mixed output in one column, built once in the constructor. Each block
 * becomes an entry widget holding a small header and the view that contentView() picks for its
 * kind. The image loader is passed on to the renderers that take one. No list of blocks is kept
 * here, so a changed output calls for a new view. A new kind needs a case in mark(), label() and
 * contentView() alike.
 */
#include "app/outputs/MixedOutputView.h"

#include "app/outputs/CodeBlockView.h"
#include "app/outputs/GrokImagineView.h"
#include "app/outputs/ImageOutputView.h"
#include "app/outputs/LinksOutputView.h"
#include "app/outputs/MarkdownOutputView.h"
#include "app/outputs/OutputTone.h"
#include "app/outputs/TextCard.h"
#include "theme/SystemColors.h"
#include "theme/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace cadrel::app {
namespace {

using Kind = core::OutputNormalizer::MixedBlock::Kind;

QWidget* header(Kind kind, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // This holds the function, not a colour: OutputTone::label() binds it to the palette, so the
    // header follows a switch of appearance after it is built.
    const auto tertiary = theme::SystemColors::tertiaryLabel;
    layout->addWidget(
        OutputTone::label(MixedOutputView::mark(kind), theme::TextStyles::systemFont(11), tertiary, row));
    QFont labelFont = theme::TextStyles::systemFont(11, QFont::DemiBold);
    labelFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    // Upper case is applied here, so label() keeps its mixed case for other callers: Grok Imagine
    // is drawn as GROK IMAGINE.
    layout->addWidget(OutputTone::label(MixedOutputView::label(kind).toUpper(), labelFont, tertiary, row));
    layout->addStretch();
    return row;
}

} // namespace

MixedOutputView::MixedOutputView(RemoteImageLoader& loader,
                                 const QList<core::OutputNormalizer::MixedBlock>& blocks, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    if (blocks.isEmpty()) {
        column->setContentsMargins(40, 40, 40, 40);
        auto* empty =
            OutputTone::label(QStringLiteral("No mixed-output blocks recorded yet."),
                              theme::TextStyles::systemFont(12), theme::SystemColors::secondaryLabel, this);
        empty->setAlignment(Qt::AlignCenter);
        column->addWidget(empty);
        return;
    }
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    for (const auto& block : blocks) {
        auto* entry = new QWidget(this);
        // The block's id becomes the object name, so an entry can be found with findChild().
        entry->setObjectName(block.id());
        auto* entryLayout = new QVBoxLayout(entry);
        entryLayout->setContentsMargins(0, 0, 0, 0);
        entryLayout->setSpacing(6);
        entryLayout->addWidget(header(block.kind, entry));
        entryLayout->addWidget(contentView(loader, block, entry));
        column->addWidget(entry);
    }
}

// There is no default case, so the compiler can warn of a kind left out; a value without a case
// falls through to the empty string.
QString MixedOutputView::mark(Kind kind) {
    switch (kind) {
    case Kind::text:
        return QStringLiteral("\u00B6");
    case Kind::markdown:
        return QStringLiteral("MD");
    case Kind::json:
        return QStringLiteral("{}");
    case Kind::code:
        return QStringLiteral("</>");
    case Kind::image:
        return QStringLiteral("IMG");
    case Kind::links:
        return QStringLiteral("\U0001F517");
    case Kind::grokImagine:
        return QStringLiteral("\U0001F3AC");
    }
    return {};
}

QString MixedOutputView::label(Kind kind) {
    switch (kind) {
    case Kind::text:
        return QStringLiteral("Text");
    case Kind::markdown:
        return QStringLiteral("Markdown");
    case Kind::json:
        return QStringLiteral("JSON");
    case Kind::code:
        return QStringLiteral("Code");
    case Kind::image:
        return QStringLiteral("Image");
    case Kind::links:
        return QStringLiteral("Links");
    case Kind::grokImagine:
        return QStringLiteral("Grok Imagine");
    }
    return {};
}

QWidget* MixedOutputView::contentView(RemoteImageLoader& loader,
                                      const core::OutputNormalizer::MixedBlock& block, QWidget* parent) {
    switch (block.kind) {
    case Kind::text:
        return new TextCard(block.text, 12, parent);
    case Kind::markdown: {
        // Scrolling is none because the view around the whole column scrolls; OutputView gives the
        // same renderer its own scrolling when markdown is the whole output.
        auto* view = new MarkdownOutputView(loader, MarkdownOutputView::Scrolling::none, parent);
        view->setText(block.text);
        return view;
    }
    case Kind::json:
        return new CodeBlockView(QStringLiteral("json"), block.text, parent);
    case Kind::code:
        return new CodeBlockView(block.language, block.text, parent);
    case Kind::image:
        return new ImageOutputView(loader, block.images, parent);
    case Kind::links:
        return new LinksOutputView(loader, block.links, parent);
    case Kind::grokImagine:
        return new GrokImagineView(loader, block.grokItems, parent);
    }
    // A kind without a renderer still yields a widget, so the caller can add the result to its
    // layout without a null check.
    return new QWidget(parent);
}

} // namespace cadrel::app
