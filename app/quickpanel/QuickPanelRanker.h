#pragma once

#include "app/quickpanel/QuickPanelFoldedPrompt.h"
#include "app/quickpanel/QuickPanelSearch.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

namespace cadrel::app {

// The Quick Panel's ranking over texts lower-cased in advance: one pass of byte searches per
// keystroke and a partial sort of the best `limit` prompts. Its sections equal those of
// QuickPanelSearch::sections over the same prompts (a test holds the two together).
//
// Typing mostly lengthens the query, and a text that lacks the shorter query lacks every query
// containing it; so the ranker remembers which prompt bodies held the previous query text and
// searches only those while the new text contains the old one.
class QuickPanelRanker {
public:
    // A distinct tag of the library, in the order the literal walk first meets it.
    struct DistinctTag {
        QString spelling; // as first met
        QString lower;
    };
    struct Collection {
        qint64 id = 0;
        QString lowerName;
    };
    struct Library {
        // A fresh nextGeneration() whenever the contents change; 0 disables remembering.
        quint64 generation = 0;
        std::vector<QuickPanelFoldedPrompt> prompts; // the order the panel fetched them
        QList<DistinctTag> tags;
        QList<Collection> collections; // sort order
    };

    // Unique for the life of the process.
    static quint64 nextGeneration();
    static QList<DistinctTag> distinctTags(const QList<core::CachedPromptPtr>& prompts);

    QList<QuickPanelSearch::Section> sections(const QString& query, const Library& library,
                                              const QSet<QuickPanelSearch::ActionID>& actions, int limit,
                                              qint64 nowMs);

    // Whether `needle` occurs in `haystack`, bytewise.
    static bool containsBytes(QByteArrayView haystack, QByteArrayView needle);

private:
    enum class Known : char { unknown, present, absent };

    // What the bodies of the library of `m_generation` held of `m_lastText`.
    quint64 m_generation = 0;
    QByteArray m_lastText;
    std::vector<Known> m_known;
};

} // namespace cadrel::app
