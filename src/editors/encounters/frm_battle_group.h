#pragma once

#include "editors/encounters/encounter_support.h"
#include "widgets/editor_skeleton.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace tervik {

namespace tables {
struct TableDescription;
}

// A battle group: who fights together (its member list, edited in place within the bytes the
// list owns), when they run away, the letterbox style and the two background layers.
class frmBattleGroup : public EditorSkeleton
{
    Q_OBJECT

public:
    static constexpr QSize kWindowSize{520, 520};

    frmBattleGroup(RomFile& rom, UserPrompts& prompts, ImageEvents& events,
                   QWidget* parent = nullptr);

    void showRecord(int number, const QString& field) override;
    bool applyEdits() override;

private:
    void createWidgets();
    void reloadRows();
    [[nodiscard]] RomStatus readRecord(int group) override;
    void fillForm(int group) override;
    [[nodiscard]] Record recordOf(int group) const override;
    void onMembersChanged();
    // The members the grid shows, or why a row cannot be one.
    [[nodiscard]] std::vector<encounters::Member> shownMembers(QStringList& refusals) const;

    EncounterImage m_image;
    QComboBox* m_cbGroup = nullptr;
    EntryGrid* m_members = nullptr;
    QLineEdit* m_membersText = nullptr; // hidden: what the grid holds, for the edit marks
    QLabel* m_lblRoom = nullptr;
    QLabel* m_lblDamage = nullptr;
    QLineEdit* m_txtRunAwayFlag = nullptr;
    QLineEdit* m_txtRunAwayFlagState = nullptr;
    QComboBox* m_cbLetterbox = nullptr;
    QLineEdit* m_txtLayer1 = nullptr;
    QLineEdit* m_txtLayer2 = nullptr;
    std::vector<Byte> m_loadedRecord; // the battle group record as loaded
    std::vector<Byte> m_loadedLayers; // its backgrounds as loaded
    std::vector<encounters::Member> m_loadedMembers;
};

} // namespace tervik
