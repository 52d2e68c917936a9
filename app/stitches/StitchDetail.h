#pragma once

#include "app/stitches/StitchesServices.h"
#include "core/models/Stitch.h"

#include <QHash>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace cadrel::app {

class StitchChainSection;
class StitchTitleButton;
class StitchVariablesCard;
class StitchesModel;

// The editor of one stitch: inline rename, the statistics line, the actions menu (rename, edit
// separator, delete), the shared-variables card, the chain, and "Copy stitched chain". It owns no
// stitch data: every change goes to the service through the model and comes back as a new stitch
// (setStitch), which keeps the typed values, flashes and title editing of the same stitch.
class StitchDetail : public QWidget {
    Q_OBJECT

public:
    StitchDetail(const StitchesServices& services, StitchesModel& model, const core::Stitch& stitch,
                 QWidget* parent = nullptr);

    const core::Stitch& stitch() const { return m_stitch; }
    void setStitch(const core::Stitch& stitch);
    const QHash<QString, QString>& values() const { return m_values; }
    void setValue(const QString& name, const QString& value);

    // Actions (the controls call these too).
    void startTitleEdit();
    void commitTitle();
    void cancelTitleEdit();
    void openSeparator();
    void saveSeparator(const QString& separator);
    void openDelete();
    void deleteStitch();
    void copyStitchedChain();
    void openPicker();
    void addPrompts(const QList<qint64>& ids);
    void move(qsizetype index, int step);
    void remove(qsizetype index);
    void copyPrompt(qsizetype index);

    bool isEditingTitle() const { return m_titleEdit; }
    bool isSavingTitle() const { return m_titleSaving; }
    QLabel* statsLabel() const { return m_stats; }
    QLabel* savedBadge() const { return m_saved; }
    // The message of a change of this stitch the service refused; hidden when there is none.
    QLabel* failureLabel() const { return m_failure; }
    QPushButton* titleButton() const;
    QLineEdit* titleField() const { return m_titleField; }
    QPushButton* copyButton() const { return m_copyButton; }
    QToolButton* actionsButton() const { return m_actions; }
    StitchVariablesCard* variablesCard() const { return m_card; }
    StitchChainSection* chainSection() const { return m_chain; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showStitch();
    void rebuildCard();
    void showTitle();
    void showFailure();
    void applyChain(const QList<qint64>& order);
    QList<qint64> chainIds() const;

    StitchesServices m_services;
    StitchesModel& m_model;
    core::Stitch m_stitch;
    QHash<QString, QString> m_values;
    bool m_titleEdit = false;
    bool m_titleSaving = false;
    bool m_copied = false;
    std::optional<qsizetype> m_copiedPromptIdx;

    QLabel* m_stats;
    QLabel* m_saved;
    QLabel* m_failure;
    StitchTitleButton* m_titleButton;
    QLineEdit* m_titleField;
    QToolButton* m_actions;
    QVBoxLayout* m_scrollColumn;
    StitchVariablesCard* m_card = nullptr;
    StitchChainSection* m_chain;
    QPushButton* m_copyButton;
};

} // namespace cadrel::app
