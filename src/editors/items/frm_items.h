#pragma once

#include "core/tables/items/item_form.h"
#include "widgets/editor_skeleton.h"

#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace tervik {

// The item editor: one record of the item table at a time, items 1 to 253.
class frmItems : public EditorSkeleton
{
    Q_OBJECT

public:
    static constexpr QSize kWindowSize{680, 420};

    frmItems(RomFile& rom, UserPrompts& prompts, ImageEvents& events, QWidget* parent = nullptr);

    // Picks the record and puts the focus on the field's control.
    void showRecord(int number, const QString& field) override;
    bool applyEdits() override;

    // The flags byte packed from the seven check boxes; a partly ticked "Permanent" keeps its two
    // bits as the record holds them.
    [[nodiscard]] Byte BuildByte8() const;

private:
    void createWidgets();
    void loadItemList();
    [[nodiscard]] RomStatus readRecord(int row) override;
    void fillForm(int row) override;
    [[nodiscard]] Record recordOf(int row) const override;
    void onRecordsChanged(const QString& table, const QList<int>& numbers);
    [[nodiscard]] int selectedItem() const;
    [[nodiscard]] items::ItemFlags shownFlags() const;

    items::ItemBytes m_loaded{}; // the record as the form was loaded from it
    // Hides the chooser's rows of the items something uses, or shows them all again.
    void filterUnused(bool on);
    // "Where to find it: sold in 3 stores, ...", from the index of links.
    void showWhereToFind(int row);
    QCheckBox* m_chkUnused = nullptr;
    QLabel* m_lblWhereToFind = nullptr;
    QComboBox* m_cbItem = nullptr;
    QLineEdit* m_txtName = nullptr;
    QComboBox* m_cbEffect = nullptr;
    QLineEdit* m_txtCost = nullptr;
    QLineEdit* m_txtType = nullptr;
    QLineEdit* m_txtStrength = nullptr;
    QLineEdit* m_txtPower = nullptr;
    QLineEdit* m_txtEP = nullptr;
    QLineEdit* m_txtSpecial = nullptr;
    QLineEdit* m_txtHelp = nullptr;
    QCheckBox* m_chkNess = nullptr;
    QCheckBox* m_chkPaula = nullptr;
    QCheckBox* m_chkJeff = nullptr;
    QCheckBox* m_chkPoo = nullptr;
    QCheckBox* m_chkPerm = nullptr;
    QCheckBox* m_chkChicken = nullptr;
    QCheckBox* m_chkInfinate = nullptr;
    QString m_shownName;    // the name as the window last showed it
    Byte m_storedFlags = 0; // the flags byte of the record shown, as read
};

} // namespace tervik
