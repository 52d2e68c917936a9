#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace cadrel::app {

// One shared item, as the host hands it to the share sheet: it says whether it offers plain text
// and, when asked, delivers its content once (absent when the content cannot be taken as text).
class ShareItemProvider : public QObject {
    Q_OBJECT
public:
    using Completion = std::function<void(std::optional<QString>)>;
    // Why an item that offered plain text delivered none.
    enum class Refusal { notText, tooLarge };

    using QObject::QObject;

    virtual bool hasPlainText() const = 0;
    // Starts loading; `completion` runs at most once, possibly before this returns or much later.
    virtual void loadPlainText(Completion completion) = 0;
    // Once the completion has delivered nothing: why, when the item knows.
    virtual std::optional<Refusal> refusal() const { return std::nullopt; }

signals:
    // Part of the content arrived and more is on its way: the item is still delivering.
    void progressed();
};

} // namespace cadrel::app
