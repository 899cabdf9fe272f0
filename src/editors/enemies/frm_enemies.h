#pragma once

#include "core/tables/enemies/enemy_lists.h"
#include "core/tables/enemies/enemy_record.h"
#include "widgets/editor_skeleton.h"

#include <QString>
#include <QStringList>
#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace tervik {

// The enemy editor: three pages over the enemy table, each with its own enemy chooser, and one
// "Apply Changes" that writes the record of the page on show.
class frmEnemies : public EditorSkeleton
{
    Q_OBJECT

public:
    // 9360 x 6360 twips.
    static constexpr QSize kWindowSize{624, 424};
    // The pages, numbered as the tabs are addressed.
    enum Page
    {
        StatsPage = 1,
        ActionsPage = 2,
        GfxPage = 3
    };

    frmEnemies(RomFile& rom, UserPrompts& prompts, ImageEvents& events, QWidget* parent = nullptr);

    // Picks the record and puts the focus on the field's control.
    void showRecord(int number, const QString& field) override;
    // Applies every page with edits, each as a step of its own.
    bool applyEdits() override;
    void discardEdits() override;

    [[nodiscard]] int currentPage() const;
    [[nodiscard]] const enemies::ArgListKinds& argListKinds() const { return m_argListKinds; }

    // Clears the four argument lists and fills each from the kind of the action beside it. False
    // when the names it lists could not be read (the failure has been shown).
    bool RefillArgLists();

private:
    void createStatsPage(QGroupBox* frame);
    void createActionsPage(QGroupBox* frame);
    void createGfxPage(QGroupBox* frame);
    void connectSignals();
    void loadSequence();

    void onStatsEnemyPicked(int enemy);
    void onActionsEnemyPicked(int enemy);
    void onGfxEnemyPicked(int enemy);
    // Apply Changes: the record of the page on show.
    bool applyPage();
    void onRecordsChanged(const QString& table, const QList<int>& numbers);
    // The controls of a page whose edits an apply on it stores.
    [[nodiscard]] QList<QWidget*> pageControls(int page) const;
    // A name written by an apply shows at once in every list built from the image's names.
    void onEnemyRenamed(int record);
    void onItemRenamed(int item);
    bool reportRead(const RomStatus& status);
    bool readRecord(int enemy, enemies::RecordBuffer& buffer);
    // Reads the record a page's chooser picked; on failure puts the chooser back.
    bool loadRecord(int page, int enemy, enemies::RecordBuffer& buffer);
    [[nodiscard]] QComboBox* chooserOf(int page) const;

    enemies::ArgListKinds m_argListKinds{};
    // The record each page shows, by page - 1; -1 before the first load.
    std::array<int, 3> m_shownEnemy{-1, -1, -1};
    // The record each page was loaded from, to tell what another program changed since.
    std::array<enemies::RecordBuffer, 3> m_loaded{};
    // The kind of list each argument list holds now.
    std::array<enemies::ArgListKind, enemies::kActionSlots> m_argKinds{};
    QStringList m_actionRows;
    QStringList m_argActionRows; // "(none)", then the action labels
    QStringList m_argPsiRows;    // "(none)", then the action labels from the PSI rows on

    QTabWidget* m_strip = nullptr;
    std::array<QGroupBox*, 3> m_frames{};

    // Stats
    QComboBox* m_cbEnemy = nullptr;
    QLineEdit* m_txtName = nullptr;
    QCheckBox* m_chkThe = nullptr;
    QLineEdit* m_txtHP = nullptr;
    QLineEdit* m_txtPP = nullptr;
    QLineEdit* m_txtExp = nullptr;
    QLineEdit* m_txtMoney = nullptr;
    QLineEdit* m_txtSpeed = nullptr;
    QLineEdit* m_txtOffense = nullptr;
    QLineEdit* m_txtDefense = nullptr;
    QLineEdit* m_txtStatus = nullptr;
    QLineEdit* m_txtLevel = nullptr;
    QLineEdit* m_txtGuts = nullptr;
    QLineEdit* m_txtLuck = nullptr;
    QLineEdit* m_txtIQ = nullptr;
    QComboBox* m_cbItem = nullptr;
    QComboBox* m_cbItemFreq = nullptr;
    QLineEdit* m_txtMiss = nullptr;
    QComboBox* m_cbType = nullptr;
    QString m_shownName;     // the name as the Stats page last showed or applied it
    int m_storedTheFlag = 0; // the 'The' byte as read, kept when above 2 and left alone
    int m_shownTheState = 0;

    // Actions
    QComboBox* m_cbActEnemy = nullptr;
    std::array<QComboBox*, enemies::kActionSlots> m_cbAct{};
    std::array<QComboBox*, enemies::kActionSlots> m_cbArg{};
    QComboBox* m_cbOrder = nullptr;
    QComboBox* m_cbFinalAct = nullptr;
    QLineEdit* m_txtStartText = nullptr;
    QLineEdit* m_txtDeathText = nullptr;
    QLineEdit* m_txtMaxCall = nullptr;

    // Gfx / Sound
    QComboBox* m_cbGfxEnemies = nullptr;
    QComboBox* m_cbOutSide = nullptr;
    QLineEdit* m_txtMovement = nullptr;
    QComboBox* m_cbInside = nullptr;
    QLineEdit* m_txtPal = nullptr;
    QComboBox* m_cbDeathSound = nullptr;
    QComboBox* m_cbMusic = nullptr;
};

} // namespace tervik
