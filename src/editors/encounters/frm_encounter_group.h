#pragma once

#include "editors/encounters/encounter_support.h"
#include "widgets/record_editor.h"

#include <QWidget>
#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tervik {

class EditMarks;
class ImageEvents;
class RomFile;
class UserPrompts;

// An encounter group: how often a battle starts in its cells (its chance, and another chance
// while an event flag is set) and which battle groups, each with a weight out of 8.
class frmEncounterGroup : public QWidget, public RecordEditor
{
    Q_OBJECT

public:
    static constexpr QSize kWindowSize{560, 560};

    frmEncounterGroup(RomFile& rom, UserPrompts& prompts, ImageEvents& events,
                      QWidget* parent = nullptr);

    void showRecord(int number, const QString& field) override;
    [[nodiscard]] bool isModified() const override;
    bool applyEdits() override;
    void discardEdits() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void reloadRows();
    void onGroupPicked(int number);
    void onListsChanged();
    bool onApply();
    // The group the form shows, or why a box cannot be read.
    [[nodiscard]] encounters::EncounterGroup shownGroup(QStringList& refusals) const;

    RomFile& m_rom;
    UserPrompts& m_prompts;
    ImageEvents& m_events;
    EditMarks* m_marks = nullptr;
    EncounterImage m_image;
    QComboBox* m_cbEncounter = nullptr;
    QLineEdit* m_txtEventFlag = nullptr;
    QLineEdit* m_txtChance = nullptr;
    QLineEdit* m_txtAlternativeChance = nullptr;
    std::array<EntryGrid*, 2> m_lists{};
    std::array<QLineEdit*, 2> m_listText{}; // hidden: what each grid holds, for the edit marks
    std::array<QLabel*, 2> m_lblSum{};
    QLabel* m_lblRoom = nullptr;
    QLabel* m_lblDamage = nullptr;
    QPushButton* m_apply = nullptr;
    class UsedByPanel* m_usedBy = nullptr;
    int m_shown = -1;
    encounters::EncounterGroup m_loaded;
    bool m_applying = false;
};

} // namespace tervik
