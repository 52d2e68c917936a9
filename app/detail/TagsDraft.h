#pragma once

#include <QString>
#include <QStringList>

namespace cadrel::app {

// The tags editor's working list: nothing reaches the prompt until it is committed.
class TagsDraft {
public:
    TagsDraft() = default;
    explicit TagsDraft(QStringList tags) : m_tags(std::move(tags)) {}

    // Trimmed of spaces and tabs and lower-cased; "#" and inner blanks and commas stay.
    static QString normalized(const QString& text);

    const QStringList& tags() const { return m_tags; }
    // Appends the normalised text unless it is empty or already listed (exact comparison).
    void add(const QString& text);
    // Removes every entry equal to the tag.
    void remove(const QString& tag);

    // Return in the "Add tag…" field: true when the input was a tag to add (the field empties),
    // false when the field was blank and the list should be committed.
    bool submit(const QString& input);
    // Save: a typed tag is added first; the list to store.
    QStringList committed(const QString& input);

private:
    QStringList m_tags;
};

} // namespace cadrel::app
