#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <vector>

namespace cadrel::core {
class LibraryStore;
}

namespace cadrel::test {

class FakeService;

// A seeded library shaped like a real one: 1-4 KB bodies over a vocabulary of a few thousand
// words, 0-5 tags from a few dozen, some {{placeholders}}, flags and usage spread like a person's.
// The same seed gives the same library, so benchmarks and tests compare like with like.
class RealisticCorpus {
public:
    struct Prompt {
        qint64 id = 0;
        QString title;
        QString description;
        QString body;
        QStringList tags;
        bool favorite = false;
        bool pinned = false;
        bool archived = false;
        qint64 copyCount = 0;
        QDateTime modifiedAt;
        QDateTime lastUsedAt; // null when never used
    };

    static std::vector<Prompt> generate(int count, quint32 seed = 42);

    // A word the vocabulary holds (for search texts that match some prompts).
    static QString word(int index);
    static int vocabularySize();

    // Inserts the prompts into the store in one transaction, as synced records.
    static void fill(core::LibraryStore& store, const std::vector<Prompt>& prompts);
    // Adds the prompts to the service's library of one user; returns the ids it gave them.
    static std::vector<qint64> seed(FakeService& service, qint64 userId, const std::vector<Prompt>& prompts);
    // The fields the service's create endpoint takes for one prompt.
    static QJsonObject fields(const Prompt& prompt);
};

} // namespace cadrel::test
