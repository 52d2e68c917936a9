/*
 * Shows a chain as a column of rows, or a box with an add button when it has no members. A new
 * chain rebuilds the rows, while changed values and the copied mark update the existing ones in
 * place. Rows and stored members share the same positions, and the signals carry such a position,
 * leaving the change of the chain to the receiver.
 */
#include "app/stitches/StitchChainSection.h"

#include "app/stitches/ChainRow.h"
#include "app/stitches/StitchStyle.h"
#include "app/stitches/StitchTexts.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace cadrel::app {

StitchChainSection::StitchChainSection(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    QLabel* title = StitchStyle::plainLabel(QStringLiteral("Chain"), QString(), this);
    QFont bold = title->font();
    bold.setPixelSize(13);
    bold.setWeight(QFont::DemiBold);
    title->setFont(bold);
    layout->addWidget(title);

    m_empty = new QWidget(this);
    m_empty->setObjectName(QStringLiteral("dashed"));
    m_empty->setAttribute(Qt::WA_StyledBackground);
    auto* emptyLayout = new QVBoxLayout(m_empty);
    emptyLayout->setContentsMargins(28, 28, 28, 28);
    emptyLayout->setSpacing(12);
    emptyLayout->addWidget(StitchStyle::plainLabel(QStringLiteral("No prompts in this chain yet."),
                                                   QStringLiteral("secondary"), m_empty),
                           0, Qt::AlignHCenter);
    auto* addFirst = new QPushButton(QStringLiteral("+  Add prompts"), m_empty);
    addFirst->setObjectName(QStringLiteral("primary"));
    connect(addFirst, &QPushButton::clicked, this, &StitchChainSection::addRequested);
    emptyLayout->addWidget(addFirst, 0, Qt::AlignHCenter);
    layout->addWidget(m_empty);

    m_list = new QVBoxLayout;
    m_list->setSpacing(8);
    layout->addLayout(m_list);
    auto* add = new QPushButton(QStringLiteral("+  Add prompt to chain"), this);
    add->setObjectName(QStringLiteral("addToChain"));
    connect(add, &QPushButton::clicked, this, &StitchChainSection::addRequested);
    m_add = add;
    layout->addWidget(m_add);
}

void StitchChainSection::showChain(const QList<core::StitchPromptPreview>& members,
                                   const QHash<QString, QString>& values) {
    // Later: a row's own click can lead here.
    for (ChainRow* old : std::as_const(m_rows)) {
        // The old rows live on until the event loop deletes them. Without leaving the layout and
        // being hidden, they would stay visible beside the new ones meanwhile.
        m_list->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    m_rows.clear();
    m_members = members;
    for (qsizetype i = 0; i < members.size(); ++i) {
        auto* row = new ChainRow(i, members[i], i == 0, i == members.size() - 1,
                                 StitchTexts::previewText(members[i].promptText, values), this);
        // Each handler keeps the position its row was built with. That stays right because a
        // changed chain gets new rows; reordering rows in place would make these numbers stale.
        connect(row, &ChainRow::moveUp, this, [this, i] { emit moveRequested(i, -1); });
        connect(row, &ChainRow::moveDown, this, [this, i] { emit moveRequested(i, 1); });
        connect(row, &ChainRow::copy, this, [this, i] { emit copyRequested(i); });
        connect(row, &ChainRow::remove, this, [this, i] { emit removeRequested(i); });
        m_list->addWidget(row);
        m_rows.append(row);
    }
    // Just one of the two is visible, so there is a single add button on screen either way.
    m_empty->setVisible(members.isEmpty());
    m_add->setVisible(!members.isEmpty());
}

// Previews are made again from the stored prompt text, not from what the rows show, so values can
// change any number of times. It relies on m_rows and m_members having the same length and order.
void StitchChainSection::showValues(const QHash<QString, QString>& values) {
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        m_rows[i]->setPreview(StitchTexts::previewText(m_members[i].promptText, values));
}

// At most one row carries the mark: index 1 marks the second row and resets the others, and no
// index resets them all.
void StitchChainSection::showCopied(std::optional<qsizetype> index) {
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        m_rows[i]->setJustCopied(index && *index == i);
}

} // namespace cadrel::app
