#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace cadrel::theme {

class AccentButton;

// The placeholder of an empty list or pane: a symbol, a title, a description and, when both a
// button title and an action are given, a button. The column is at most 280 wide, centred.
class EmptyStateView : public QWidget {
    Q_OBJECT
public:
    static constexpr int maximumColumnWidth = 280;
    static constexpr int itemSpacing = 16;
    static constexpr int symbolSize = 48;

    EmptyStateView(const QString& symbol, const QString& title, const QString& description,
                   std::optional<QString> buttonTitle = std::nullopt, std::function<void()> action = {},
                   QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    QString title() const;
    QString description() const;
    // Null when there is no button.
    AccentButton* button() const { return m_button; }
    QWidget* column() const { return m_column; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColors();

    QString m_symbol;
    QWidget* m_column;
    QLabel* m_image;
    QLabel* m_title;
    QLabel* m_description;
    AccentButton* m_button = nullptr;
};

} // namespace cadrel::theme
