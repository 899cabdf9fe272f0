/*
 * Edits the seven item slots of one store, chosen in the list at the top. Loading a store puts its
 * slots into m_loaded and from there into the seven lists. Applying reads the store again and
 * compares three versions of each slot: as loaded, as it now stands in the file, and as picked.
 * The user decides about conflicts before anything is written. Item names are refreshed separately
 * from the slots, so a renamed item does not disturb picks that are not yet applied.
 */
#include "editors/stores/frm_store.h"

#include "core/history/step_words.h"
#include "core/tables/field.h"
#include "session/image_events.h"
#include "widgets/edit_marks.h"
#include "widgets/form_widgets.h"
#include "widgets/game_text.h"
#include "widgets/used_by_panel.h"
#include "widgets/value_list.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tervik {

frmStore::frmStore(RomFile& rom, UserPrompts& prompts, ImageEvents& events, QWidget* parent)
    : EditorSkeleton(rom, prompts, events, QStringLiteral("frmStore"), tr("Stores"), parent)
{
    createWidgets();
    for (QComboBox* slot : m_cmbitem)
        marks().watch(slot);
    followSteps(
        [this](const QString& table, const QList<int>& numbers) {
            // An empty table name is taken as a change to everything, so both the names and the
            // slots are refreshed. A step on another store leaves the lists, and any picks in
            // them, alone.
            if (table == QLatin1String("items") || table.isEmpty())
                showItemNames();
            if ((table == QLatin1String("stores") && numbers.contains(shownRow() + 1)) ||
                table.isEmpty())
                pick(shownRow());
        },
        false);
    // A renamed item shows under its new name at once, as in every list of the image's names.
    connect(&m_events, &ImageEvents::itemRenamed, this, [this](int) { showItemNames(); });
    setChooser(m_cmbstores);

    {
        // With the chooser's signals held back, selecting store 0 here sets off nothing. The
        // explicit pick below loads it once the slot lists have their rows.
        const QSignalBlocker block(m_cmbstores);
        const tables::NameLists names = history::currentNames(m_rom);
        const QStringList items = toQStringList(names.itemBytes());
        for (QComboBox* slot : m_cmbitem)
            setValueRows(slot, items);
        setValueRows(m_cmbstores, toQStringList(mdStore::FillStoreNames()));
        m_cmbstores->setCurrentIndex(0);
    }
    pick(0); // the window opens on store 0
}

void frmStore::showItemNames()
{
    // Renaming rows changes no selection, so nothing is loaded and no edit is lost.
    const tables::NameLists lists = history::currentNames(m_rom);
    const LabelTable& names = lists.itemBytes();
    for (QComboBox* slot : m_cmbitem) {
        // Both bounds are needed, since a list and the name table may differ in length; rows past
        // the shorter one keep their text.
        for (int row = 0; row < slot->count() && row < static_cast<int>(names.size()); ++row)
            slot->setItemText(row, QString::fromStdString(names[static_cast<std::size_t>(row)]));
    }
}

void frmStore::createWidgets()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    QTabWidget* strip = tabStrip(this);
    outer->addWidget(strip);
    QGroupBox* frame = framedPage(strip, tr("Stores"), QStringLiteral("frameMain"), tr("Stores"));

    auto* layout = new QVBoxLayout(frame);
    m_cmbstores = pickList(frame, QStringLiteral("cmbstores"), 33);
    m_cmbstores->setAccessibleName(tr("Store"));
    layout->addWidget(m_cmbstores);
    layout->addSpacing(16);
    // The slot lists carry no labels: slot k is the k-th list from the top.
    for (int k = 0; k < stores::kSlotCount; ++k) {
        // These object names, "cmbitem1" to "cmbitem7", are what showRecord searches for, so they
        // must agree with the control names in the store table's description.
        m_cmbitem[k] = pickList(frame, QStringLiteral("cmbitem%1").arg(k + 1), 20);
        m_cmbitem[k]->setAccessibleName(tr("Slot %1").arg(k + 1));
        layout->addWidget(m_cmbitem[k]);
        QComboBox* slot = m_cmbitem[k];
        // The target is worked out when asked for, from the value the list shows then. A value of
        // 0 or below names no item and gives no target.
        addGoTo(slot, m_events, [slot]() -> std::optional<GoToTarget> {
            const int item = shownValue(slot);
            if (item <= 0)
                return std::nullopt;
            return GoToTarget{QStringLiteral("items"), item};
        });
    }
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    addTableView(buttons, frame, QStringLiteral("stores"));
    addApply(buttons, frame);
    layout->addLayout(buttons);
    // Nothing in the game links to a store; the list says so, as every editor's does.
    addUsedBy(buttons, 1, outer);
}

RomStatus frmStore::readRecord(int store)
{
    // Read into a local first, so a failed read leaves m_loaded matching what the lists still
    // show.
    mdStore::StoreSlots itemSlots{};
    const RomStatus status = mdStore::ReadStoreSlots(m_rom, store, itemSlots);
    if (status.ok())
        m_loaded = itemSlots;
    return status;
}

void frmStore::fillForm(int)
{
    for (int k = 0; k < stores::kSlotCount; ++k)
        showValue(m_cmbitem[k], m_loaded[k]);
}

EditorSkeleton::Record frmStore::recordOf(int store) const
{
    return Record{QStringLiteral("stores"), store + tables::storeTable().firstNumber};
}

bool frmStore::applyEdits()
{
    const int store = m_cmbstores->currentIndex();
    if (store < 0)
        return false;
    mdStore::StoreSlots itemSlots{};
    for (int k = 0; k < stores::kSlotCount; ++k)
        itemSlots[k] = static_cast<Byte>(shownValue(m_cmbitem[k]));
    // A fresh read, because m_loaded may be out of date: a slot loaded as 20 and picked as 30 may
    // by now hold 40 in the file.
    mdStore::StoreSlots now{};
    if (const RomStatus read = mdStore::ReadStoreSlots(m_rom, store, now); !read.ok()) {
        reportReadFailure(read);
        return false;
    }
    std::vector<const tables::Field*> slotFields;
    for (const tables::Field& f : tables::storeTable().fields)
        slotFields.push_back(&f);
    const std::vector<tables::StaleField> stale =
        tables::staleFields(slotFields, m_loaded, now, itemSlots, tables::NameLists());
    const Overwrite overwrite = askAboutFileChanges(stale);
    if (overwrite == Overwrite::Cancel)
        return false;
    // The picks for the conflicting slots give way to the file's values; the other picks are still
    // written below.
    if (overwrite == Overwrite::Files)
        keepFileValues(stale, now, itemSlots);
    const RomStatus status = mdStore::WriteStoreSlots(m_rom, store, itemSlots);
    if (!status.ok()) {
        reportWriteFailure(status);
        return false;
    }
    if (overwrite == Overwrite::Files) {
        pick(store); // show what now stands in the file
        return true;
    }
    // The written slots become the new basis for comparison. Without this, the next apply would
    // take this window's own write for a change made elsewhere.
    m_loaded = itemSlots;
    marks().loadedAll();
    return true;
}

void frmStore::showRecord(int number, const QString& field)
{
    const int row = number - tables::storeTable().firstNumber;
    if (row >= 0 && row < m_cmbstores->count())
        m_cmbstores->setCurrentIndex(row);
    // The field's control is found by its object name. An unknown field, or one without a control
    // here, puts the focus on the store list instead.
    const tables::Field* described = tables::storeTable().findField(field.toStdString());
    QWidget* control =
        described ? findChild<QWidget*>(QString::fromStdString(described->control)) : nullptr;
    (control ? control : m_cmbstores)->setFocus();
}

} // namespace tervik
