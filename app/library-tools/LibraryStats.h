#pragma once

#include "core/models/OutputType.h"
#include "core/store/CachedCollection.h"
#include "core/store/CachedPrompt.h"

#include <QList>
#include <QPair>
#include <QString>

namespace cadrel::app {

// The statistics of the live library (nothing in the trash): the five counters, the output-type
// mix and the most used tags. Pure: the sheet computes it again on every store change.
struct LibraryStats {
    qint64 prompts = 0;   // not archived
    qint64 favorites = 0; // archived ones included, as for pinned and shared
    qint64 pinned = 0;
    qint64 shared = 0; // any share token, an empty one included
    qint64 collections = 0;
    // Types with at least one prompt, in the order of the output types.
    QList<QPair<core::OutputType, qint64>> outputTypes;
    // At most topTagLimit tags as stored (case counts), most used first; a tag listed twice in
    // one prompt counts twice; equal counts keep the order in which the tags were first met.
    QList<QPair<QString, qint64>> topTags;

    static constexpr int topTagLimit = 8;

    static LibraryStats of(const QList<core::CachedPromptPtr>& prompts,
                           const QList<core::CachedCollectionPtr>& collections);
};

} // namespace cadrel::app
