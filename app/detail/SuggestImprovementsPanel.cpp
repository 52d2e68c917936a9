/*
 * Lays out one suggestion result as a framed column: a header with status labels and a close
 * button, then the notes, then the improved text with its buttons. The whole layout is made in the
 * constructor from the result's optional fields, and a field that is absent leaves its part out.
 * There is no way to update it afterwards, so a different result needs a new panel. Apply and
 * dismiss leave as signals for the owner to act on, while Copy writes to the clipboard here.
 */
#include "app/detail/SuggestImprovementsPanel.h"

#include "app/detail/DetailStyle.h"
#include "theme/MacDesignTokens.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace cadrel::app {

namespace M = theme::MacDesignTokens;

namespace {

// Adds nothing for an empty list, so a caption never stands without lines under it.
void addList(QVBoxLayout* column, QWidget* parent, const QString& caption, const QStringList& items) {
    if (items.isEmpty())
        return;
    QLabel* title = DetailStyle::plainLabel(caption, parent);
    title->setFont(DetailStyle::font(10, QFont::DemiBold));
    column->addWidget(title);
    for (const QString& item : items) {
        QLabel* line = DetailStyle::plainLabel(QStringLiteral("\u2022 ") + item, parent);
        line->setWordWrap(true);
        column->addWidget(line);
    }
}

} // namespace

SuggestImprovementsPanel::SuggestImprovementsPanel(const SuggestImprovementsResult& result,
                                                   const QString& originalPrompt, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("suggestionsPanel"));
    // A QWidget subclass does not paint a style sheet background by itself; without this attribute
    // the tint and border would not show.
    setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the border and tint off the child widgets.
    setStyleSheet(QStringLiteral("#suggestionsPanel{background:%1;border:1px solid %2;border-radius:10px;}")
                      .arg(DetailStyle::css(M::indigo(), 0.06), DetailStyle::css(M::indigo(), 0.3)));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 12);
    column->setSpacing(6);

    auto* header = new QHBoxLayout;
    QLabel* title = DetailStyle::plainLabel(QStringLiteral("AI suggestions"), this);
    title->setFont(DetailStyle::font(12, QFont::DemiBold));
    header->addWidget(title);
    if (result.cached.value_or(false)) {
        QLabel* cached = DetailStyle::plainLabel(QStringLiteral("cached"), this);
        cached->setFont(DetailStyle::font(10));
        header->addWidget(cached);
    }
    // Tests presence, not value, so a remaining count of 0 is still shown as "0 left this hour".
    if (result.remaining) {
        QLabel* remaining =
            DetailStyle::plainLabel(QStringLiteral("%1 left this hour").arg(*result.remaining), this);
        remaining->setFont(DetailStyle::font(10));
        header->addWidget(remaining);
    }
    header->addStretch(1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("dismissSuggestions"));
    close->setAutoRaise(true);
    close->setIcon(DetailStyle::symbol(QStringLiteral("xmark"), DetailStyle::secondary(this), 12));
    close->setToolTip(QStringLiteral("Dismiss"));
    header->addWidget(close);
    column->addLayout(header);
    connect(close, &QToolButton::clicked, this, &SuggestImprovementsPanel::dismissRequested);

    if (result.noChangesNeeded.value_or(false))
        column->addWidget(DetailStyle::plainLabel(QStringLiteral("No changes needed."), this));
    addList(column, this, QStringLiteral("ISSUES"), result.issues.value_or(QStringList()));
    addList(column, this, QStringLiteral("SUGGESTIONS"), result.suggestions.value_or(QStringList()));

    // Without improved text m_apply stays null, so callers of applyButton() must check it.
    if (result.improved && !result.improved->isEmpty()) {
        const QString improved = *result.improved;
        // Whitespace at either end is ignored: "Fix it" and "Fix it\n" count as identical. This
        // changes only the caption; Apply still works and sends the untrimmed text.
        const bool identical = improved.trimmed() == originalPrompt.trimmed();
        QLabel* caption = DetailStyle::plainLabel(
            identical ? QStringLiteral("IMPROVED \u2014 Identical to original") : QStringLiteral("IMPROVED"),
            this);
        caption->setFont(DetailStyle::font(10, QFont::DemiBold));
        column->addWidget(caption);
        auto* text = new QPlainTextEdit(this);
        text->setReadOnly(true);
        text->setPlainText(improved);
        text->setMaximumHeight(160);
        column->addWidget(text);
        auto* buttons = new QHBoxLayout;
        m_apply = new QPushButton(QStringLiteral("Apply to prompt"), this);
        m_apply->setObjectName(QStringLiteral("applySuggestion"));
        auto* copy = new QPushButton(QStringLiteral("Copy"), this);
        buttons->addWidget(m_apply);
        buttons->addWidget(copy);
        buttons->addStretch(1);
        column->addLayout(buttons);
        // The lambda holds its own copy of the text, because result is a reference that may be
        // gone by the time of the click.
        connect(m_apply, &QPushButton::clicked, this, [this, improved] { emit applyRequested(improved); });
        connect(copy, &QPushButton::clicked, this, [copy, improved] {
            QApplication::clipboard()->setText(improved);
            copy->setText(QStringLiteral("Copied"));
        });
    }
}

} // namespace cadrel::app
