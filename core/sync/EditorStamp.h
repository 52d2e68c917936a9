#pragma once

#include "core/store/CachedPrompt.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace cadrel::core {

class LibraryStore;
struct StoreChanges;

// The content stamp an open editor's save of a prompt goes out on. The editor shows a value of the
// prompt (a field, the sample output, the whole form) as it was made on some stamp; the save must
// meet another device's change of that value as a conflict, and must never meet the user's own.
//
// The editor counts as made on the prompt's stamp as long as every move of that stamp since it
// opened is one of this device's own sends that the service took (LibraryStore::ownStamps, told by
// the service's answers), or the value it shows is what the prompt holds: a change elsewhere in the
// record is carried by the whole record the save sends. Once another device's change reached the
// value, the save goes out on the last stamp the user's own sends led to, so the service refuses it
// and the user chooses. Nothing here compares times; contents only say whether a change from
// elsewhere touched what the editor shows.
class EditorStamp : public QObject {
    Q_OBJECT

public:
    // What the editor shows of a prompt, as read from the record.
    using Shown = std::function<QVariant(const CachedPrompt&)>;
    // Opens on the prompt as it stands now.
    EditorStamp(LibraryStore& store, CachedPromptPtr prompt, Shown shown, QObject* parent = nullptr);

    // The editor shows the prompt as it stands now (it opened again, or its save was stored).
    void reopen();
    // The stamp a save made now goes out on.
    std::optional<QString> saveStamp() const;
    // What the prompt showed the editor on the stamp it counts as made on.
    const QVariant& shownThen() const { return m_value; }

private:
    void follow(const StoreChanges& changes);
    // Whether the prompt as it stands now is what the editor was made on, but for the user's own
    // sends or changes outside what it shows.
    bool madeOnCurrent(const std::optional<QString>& ownEnd) const;

    LibraryStore& m_store;
    CachedPromptPtr m_prompt;
    Shown m_shown;
    // The last stamp the editor counts as made on, and what the prompt showed the editor then.
    std::optional<QString> m_stamp;
    QVariant m_value;
};

} // namespace cadrel::core
