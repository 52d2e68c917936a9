#pragma once

#include <QLineEdit>

namespace cadrel::app {

// The field in which an OpenRouter key is typed (the settings' and the Playground's key editors).
// The key is hidden as it is typed, and Return (or Enter) in the field does nothing: committing a
// secret's field is nobody's cue to act, the editor's Save button stores it.
class OpenRouterKeyField : public QLineEdit {
    Q_OBJECT

public:
    explicit OpenRouterKeyField(QWidget* parent = nullptr);
};

} // namespace cadrel::app
