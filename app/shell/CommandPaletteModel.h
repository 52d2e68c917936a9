#pragma once

#include "core/models/OutputType.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace cadrel::app {

// The command palette's state and decisions: which entries a query lists, which one is selected,
// and what the keys do. The widget only draws `items()` and forwards keys and clicks.
class CommandPaletteModel : public QObject {
    Q_OBJECT
public:
    // What the palette reads of a live cached prompt.
    struct Prompt {
        qint64 id = 0;
        QString title;
        std::optional<QString> description;
        QString promptText;
        core::OutputType outputType = core::OutputType::text;
        // Title and text folded for search as UTF-8 (the library index's); computed here when empty.
        QByteArray lowerTitle;
        QByteArray lowerText;
        // Keeps the bytes alive when the two above are read in place.
        std::shared_ptr<const char[]> lowerTextsStorage = {};
    };

    struct Item {
        QString id;
        QString icon;
        QString title;
        std::optional<QString> subtitle;
        std::function<void()> perform;
    };

    // What running an entry starts; the palette does not wait for any of it.
    struct Actions {
        std::function<void()> syncNow;
        std::function<void()> signOut;
        std::function<void(const Prompt&)> copyPrompt;
        std::function<void()> dismiss;
    };

    enum class Key { escape, up, down, returnKey };

    static constexpr int maxPromptItems = 8;

    explicit CommandPaletteModel(Actions actions, QObject* parent = nullptr);

    // The live prompts, newest `localModifiedAt` first, without trashed ones.
    void setPrompts(QList<Prompt> prompts);

    QString query() const { return m_query; }
    void setQuery(const QString& query);

    int selectedIndex() const { return m_selectedIndex; }
    const QList<Item>& items() const { return m_items; }

    // Every key the palette listens to is handled, whatever its effect.
    bool handleKey(Key key);
    void activate(int index);
    void runSelected();

    static Item makeItem(const Prompt& prompt, std::function<void()> perform);

signals:
    void itemsChanged();
    void selectedIndexChanged(int index);

private:
    QList<Item> commandItems(const QString& lowered) const;
    QList<Item> promptItems(const QByteArray& lowered) const;
    void refilter();
    void setSelectedIndex(int index);
    void keepSelectionInList();

    Actions m_actions;
    QList<Prompt> m_prompts;
    QString m_query;
    QList<Item> m_items;
    int m_selectedIndex = 0;
};

} // namespace cadrel::app
