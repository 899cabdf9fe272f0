#pragma once

#include "core/tables/stores/md_store.h"
#include "widgets/record_editor.h"

#include <QWidget>
#include <array>

class QComboBox;
class QPushButton;

namespace tervik {

class EditMarks;
class ImageEvents;
class RomFile;
class UserPrompts;

// The store editor: the seven items one store sells, one store at a time.
class frmStore : public QWidget, public RecordEditor
{
    Q_OBJECT

public:
    // 6840 x 6015 twips.
    static constexpr QSize kWindowSize{456, 401};

    frmStore(RomFile& rom, UserPrompts& prompts, ImageEvents& events, QWidget* parent = nullptr);

    // Picks the record and puts the focus on the field's control.
    void showRecord(int number, const QString& field) override;
    [[nodiscard]] bool isModified() const override;
    bool applyEdits() override;
    void discardEdits() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createWidgets();
    void onStorePicked(int store);
    bool onApply();
    // The slots' rows: the image's item names, the fixed labels where it holds none.
    void showItemNames();

    RomFile& m_rom;
    UserPrompts& m_prompts;
    ImageEvents& m_events;
    EditMarks* m_marks = nullptr;
    mdStore::StoreSlots m_loaded{}; // the slots as the lists were loaded from them
    QComboBox* m_cmbstores = nullptr;
    std::array<QComboBox*, stores::kSlotCount> m_cmbitem{};
    QPushButton* m_apply = nullptr;
    class UsedByPanel* m_usedBy = nullptr;
    int m_shownStore = -1; // the store whose slots the lists show
};

} // namespace tervik
