#pragma once

#include "core/output/OutputNormalizer.h"

#include <QList>
#include <QWidget>

namespace cadrel::app {

class RemoteImageLoader;

// A mixed output: each block under a small header naming its kind, drawn by the renderer of that
// kind, one under the other. It is as tall as its blocks; the view around it scrolls.
class MixedOutputView : public QWidget {
    Q_OBJECT
public:
    MixedOutputView(RemoteImageLoader& loader, const QList<core::OutputNormalizer::MixedBlock>& blocks,
                    QWidget* parent = nullptr);

    static QString mark(core::OutputNormalizer::MixedBlock::Kind kind);
    static QString label(core::OutputNormalizer::MixedBlock::Kind kind);
    // The renderer of one block's content.
    static QWidget* contentView(RemoteImageLoader& loader, const core::OutputNormalizer::MixedBlock& block,
                                QWidget* parent);
};

} // namespace cadrel::app
