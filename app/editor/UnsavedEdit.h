#pragma once

#include <QList>
#include <QString>

namespace cadrel::app {

class PromptFormModel;

// What a prompt form holds that no save has kept, as the user can still copy it once the form
// itself has to go: which prompt it was about and each field that holds text, word for word.
struct UnsavedEdit {
    struct Field {
        QString label;
        QString text;
        friend bool operator==(const Field&, const Field&) = default;
    };

    QString heading;
    QList<Field> fields;
    // A save was still waiting for the service's answer: the text may have been saved after all.
    bool saveWasWaiting = false;
    // The user signed out, rather than the service ending the session.
    bool signedOut = false;

    // "New prompt", or the changes to the prompt as it was titled when the form opened; the fields
    // in the form's order, those left empty out.
    static UnsavedEdit of(const PromptFormModel& model);
    // The heading of the changes to a prompt so titled.
    static QString changesTo(const QString& title);
};

} // namespace cadrel::app
