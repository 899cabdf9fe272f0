#pragma once

#include "editors/encounters/encounter_support.h"
#include "widgets/record_editor.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tervik {

class EditMarks;
class ImageEvents;
class RomFile;
class UserPrompts;
namespace tables {
struct TableDescription;
}

// A battle group: who fights together (its member list, edited in place within the bytes the
// list owns), when they run away, the letterbox style and the two background layers.
class frmBattleGroup : public QWidget, public RecordEditor
{
    Q_OBJECT

public:
    static constexpr QSize kWindowSize{520, 520};

    frmBattleGroup(RomFile& rom, UserPrompts& prompts, ImageEvents& events,
                   QWidget* parent = nullptr);

    void showRecord(int number, const QString& field) override;
    [[nodiscard]] bool isModified() const override;
    bool applyEdits() override;
    void discardEdits() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createWidgets();
    void reloadRows();
    void onGroupPicked(int group);
    void onMembersChanged();
    bool onApply();
    // The members the grid shows, or why a row cannot be one.
    [[nodiscard]] std::vector<encounters::Member> shownMembers(QStringList& refusals) const;

    RomFile& m_rom;
    UserPrompts& m_prompts;
    ImageEvents& m_events;
    EditMarks* m_marks = nullptr;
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
    QPushButton* m_apply = nullptr;
    class UsedByPanel* m_usedBy = nullptr;
    int m_shownGroup = -1;
    std::vector<Byte> m_loadedRecord; // the battle group record as loaded
    std::vector<Byte> m_loadedLayers; // its backgrounds as loaded
    std::vector<encounters::Member> m_loadedMembers;
    bool m_applying = false;
};

} // namespace tervik
