#pragma once

#include "share-extension/ShareExtensionServices.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace cadrel::app {

// The share sheet's state and its one action: the shared text (set once it has been read), the
// editable title, and the save that sends them to the service as a new draft prompt.
class ShareSheetModel : public QObject {
    Q_OBJECT
public:
    static inline const QString defaultTitle = QStringLiteral("Saved from share");

    explicit ShareSheetModel(ShareExtensionServices services, QObject* parent = nullptr);

    QString initialText() const { return m_initialText; }
    void setInitialText(const QString& text);
    // Why the shared input gave nothing to save ("No text was shared.", ...); absent once it did.
    std::optional<QString> textProblem() const { return m_textProblem; }
    void setTextProblem(const std::optional<QString>& problem);
    QString title() const { return m_title; }
    void setTitle(const QString& title);
    bool isSaving() const { return m_saving; }
    // The message of the last failed save; it stays until a later failure replaces it.
    std::optional<QString> error() const { return m_error; }
    // A saved draft is never sent again, so a second press cannot make a second draft.
    bool canSave() const { return !m_saving && !m_saved && !m_initialText.isEmpty(); }
    bool isSaved() const { return m_saved; }

    // Sends the draft with a client of its own, which reads the token from the keyring afresh.
    // Any 2xx answer means the draft exists, whatever its body. Ends with saved() on success; on
    // failure shows the error and stays ready for another try.
    QCoro::Task<> save();
    void cancel();

signals:
    void initialTextChanged();
    void textProblemChanged();
    void titleChanged();
    void savingChanged();
    void errorChanged();
    void saved();
    void cancelled();

private:
    void setSaving(bool saving);
    void setError(const QString& message);

    ShareExtensionServices m_services;
    QString m_initialText;
    std::optional<QString> m_textProblem;
    QString m_title = defaultTitle;
    bool m_saving = false;
    bool m_saved = false;
    std::optional<QString> m_error;
};

} // namespace cadrel::app
