#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace cadrel::app {

// The preferences file: a typed key/value store that keeps each value's kind, because reading a
// key depends on what was stored there (a boolean read back as a string is not the same thing).
// Kept as JSON under $XDG_CONFIG_HOME/cadrel/, keys verbatim, rewritten atomically on every change
// (a gesture's changes once it ends).
// Main thread only.
class UserDefaults {
public:
    enum class Kind { boolean, integer, real, string, data, array, dictionary };

    // The application's store, created on first use at standardFilePath().
    static UserDefaults& standard();
    static QString standardFilePath();

    // Loads `filePath` if it exists. A file that cannot be parsed is moved aside to
    // "<file>.corrupt" (so a later write does not destroy it) and the store starts empty.
    explicit UserDefaults(const QString& filePath);

    QString filePath() const { return m_filePath; }

    bool contains(const QString& key) const { return m_values.contains(key); }
    std::optional<Kind> kind(const QString& key) const;
    // The stored value as bool, qint64, double, QString, QByteArray, QVariantList or QVariantMap;
    // invalid when absent.
    QVariant object(const QString& key) const { return m_values.value(key); }

    // Reads with conversions: a boolean, a number or a numeric or yes/true/no/false text gives a
    // boolean; anything else (or nothing) false.
    bool boolValue(const QString& key) const;
    // A number (truncated), a boolean (0/1) or the leading integer of a text; otherwise 0.
    qint64 integer(const QString& key) const;
    // A number, a boolean (0/1) or the leading number of a text; otherwise 0.
    double real(const QString& key) const;
    // A text, or a number's text form; nothing for any other kind.
    std::optional<QString> string(const QString& key) const;
    // Only values of exactly that kind.
    std::optional<QByteArray> data(const QString& key) const;
    std::optional<QVariantList> array(const QString& key) const;
    std::optional<QVariantMap> dictionary(const QString& key) const;

    // Each write is saved at once, unless a gesture is held (below); a failed save is logged and
    // said (saveFailure()), the value stays in memory and goes out again with the next save.
    void setBool(const QString& key, bool value);
    void setInteger(const QString& key, qint64 value);
    void setReal(const QString& key, double value);
    void setString(const QString& key, const QString& value);
    void setData(const QString& key, const QByteArray& value);
    // False (and nothing stored) when the value, or any element of it, has no kind.
    bool setObject(const QString& key, const QVariant& value);
    void remove(const QString& key);

    // A gesture that changes a value on every step (a splitter dragged, a slider held by the
    // mouse or a key) holds the saves back while it lasts: its writes are kept in memory and for
    // the next save, which comes when the last gesture held ends (PreferenceGesture says when).
    // Saving, and syncing, the file on every step held up the window on each one.
    void beginGesture();
    void endGesture();
    bool gestureHeld() const { return m_gestures > 0; }
    // Saves at once what a gesture held back or a failed save kept, if anything (a gesture held
    // still has settled).
    void flush();
    // The program is quitting: every gesture is let go of and what they held saved, so a write
    // made on the way out (the window's size and place) is saved at once too.
    void settle();
    // Whether a value set waits for a save.
    bool holdsUnsaved() const { return !m_unsaved.isEmpty(); }

    // Whether the last write reached the disk.
    bool lastSaveSucceeded() const { return !m_saveFailure; }
    // Why the last write could not be saved, in the user's words ("the disk is full"); nothing
    // once a write is saved.
    std::optional<QString> saveFailure() const { return m_saveFailure; }
    // Called whenever saveFailure() changes (one listener; empty to stop).
    void setSaveFailureListener(std::function<void()> listener) { m_saveFailureChanged = std::move(listener); }

    // The kind a value would be stored as, and its normalised form; nothing when it has none.
    static std::optional<QVariant> normalized(const QVariant& value);
    static std::optional<Kind> kindOf(const QVariant& value);

private:
    void store(const QString& key, std::optional<QVariant> value);
    void saveUnsaved();
    void load();
    // Nothing when saved, else why not in the user's words.
    std::optional<QString> save(const QVariantMap& values) const;

    QString m_filePath;
    QVariantMap m_values;
    std::optional<QString> m_saveFailure;
    // The changes no save has kept yet (a removal as nothing).
    QMap<QString, std::optional<QVariant>> m_unsaved;
    std::function<void()> m_saveFailureChanged;
    int m_gestures = 0;
};

} // namespace cadrel::app
