#pragma once

#include "app/quickpanel/QuickPanelFoldedPrompt.h"
#include "app/quickpanel/QuickPanelSearch.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

namespace cadrel::app {

// The Quick Panel's ranking over texts lower-cased in advance: one pass of byte searches over the
// titles and descriptions per keystroke, the bodies searched only where one can change which
// `limit` prompts are listed, and a sort of those that can be. Its sections equal those of
// QuickPanelSearch::sections over the same prompts (a test holds the two together).
//
// The ranker remembers what the last few query texts found in each prompt. Typing mostly lengthens
// the query, and a text that lacks a query lacks every longer query containing it, so only the
// titles, descriptions and bodies that held a remembered shorter text are searched again; deleting
// mostly goes back to a text typed a moment before, whose findings are taken as they were.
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

    // Drops what the remembered query texts found (and the texts).
    void forget();

    // Whether `needle` occurs in `haystack`, bytewise.
    static bool containsBytes(QByteArrayView haystack, QByteArrayView needle);

    // How many query texts' findings are kept (a byte per prompt each).
    static constexpr qsizetype rememberedTexts = 32;

private:
    // What one lower-cased query text found in each prompt of the library, as Found bits; 0 for a
    // prompt not searched for it (one a tag term left out).
    struct Remembered {
        QByteArray text;
        std::vector<quint8> found;
    };

    // For the library of `m_generation`; most recently used first.
    quint64 m_generation = 0;
    std::vector<Remembered> m_remembered;
};

} // namespace cadrel::app
