#include "editors/stores/frm_store.h"

#include "core/history/step_words.h"
#include "core/tables/field.h"
#include "prompts/user_prompts.h"
#include "session/image_events.h"
#include "widgets/art.h"
#include "widgets/edit_marks.h"
#include "widgets/editor_support.h"
#include "widgets/form_widgets.h"
#include "widgets/game_text.h"
#include "widgets/used_by_panel.h"
#include "widgets/value_list.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tervik {

frmStore::frmStore(RomFile& rom, UserPrompts& prompts, ImageEvents& events, QWidget* parent)
    : QWidget(parent), m_rom(rom), m_prompts(prompts), m_events(events)
{
    setObjectName(QStringLiteral("frmStore"));
    setWindowTitle(tr("Stores"));
    setWindowIcon(programIcon());
    createWidgets();
    m_marks = new EditMarks(this);
    m_marks->pause(); // until the first record is loaded
    for (QComboBox* slot : m_cmbitem)
        m_marks->watch(slot);
    connect(&m_events, &ImageEvents::recordsChanged, this,
            [this](const QString& table, const QList<int>& numbers) {
                if (table == QLatin1String("items") || table.isEmpty())
                    showItemNames();
                if ((table == QLatin1String("stores") && numbers.contains(m_shownStore + 1)) ||
                    table.isEmpty())
                    onStorePicked(m_shownStore);
            });
    // A renamed item shows under its new name at once, as in every list of the image's names.
    connect(&m_events, &ImageEvents::itemRenamed, this, [this](int) { showItemNames(); });
    connect(m_cmbstores, &QComboBox::currentIndexChanged, this, &frmStore::onStorePicked);
    connect(m_apply, &QPushButton::clicked, this, &frmStore::onApply);

    {
        const QSignalBlocker block(m_cmbstores);
        const tables::NameLists names = history::currentNames(m_rom);
        const QStringList items = toQStringList(names.itemBytes());
        for (QComboBox* slot : m_cmbitem)
            setValueRows(slot, items);
        setValueRows(m_cmbstores, toQStringList(mdStore::FillStoreNames()));
        m_cmbstores->setCurrentIndex(0);
    }
    onStorePicked(0); // the window opens on store 0
}

void frmStore::showItemNames()
{
    // Renaming rows changes no selection, so nothing is loaded and no edit is lost.
    const tables::NameLists lists = history::currentNames(m_rom);
    const LabelTable& names = lists.itemBytes();
    for (QComboBox* slot : m_cmbitem) {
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
        m_cmbitem[k] = pickList(frame, QStringLiteral("cmbitem%1").arg(k + 1), 20);
        m_cmbitem[k]->setAccessibleName(tr("Slot %1").arg(k + 1));
        layout->addWidget(m_cmbitem[k]);
        QComboBox* slot = m_cmbitem[k];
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
    auto* tableView = new QPushButton(tr("Table View"), frame);
    tableView->setObjectName(QStringLiteral("cmdTableView"));
    buttons->addWidget(tableView);
    connect(tableView, &QPushButton::clicked, this,
            [this] { emit m_events.tableViewRequested(QStringLiteral("stores")); });
    m_apply = new QPushButton(tr("Apply Changes"), frame);
    m_apply->setObjectName(QStringLiteral("cmdApply"));
    buttons->addWidget(m_apply);
    layout->addLayout(buttons);
    // Nothing in the game links to a store; the list says so, as every editor's does.
    m_usedBy = new UsedByPanel(m_rom, m_events, this);
    buttons->insertWidget(1, m_usedBy->button());
    outer->addWidget(m_usedBy);
}

void frmStore::onStorePicked(int store)
{
    if (store < 0)
        return;
    if (!settleBeforePick(
            m_cmbstores, m_shownStore, store, m_marks->isModified(), [this] { return onApply(); },
            m_prompts, this))
        return;
    mdStore::StoreSlots itemSlots{};
    const RomStatus status = mdStore::ReadStoreSlots(m_rom, store, itemSlots);
    if (!status.ok()) {
        m_prompts.showError(this, readFailureMessage(m_rom, status));
        returnToShownRow(m_cmbstores, m_shownStore);
        return;
    }
    m_shownStore = store;
    m_usedBy->showRecord(QStringLiteral("stores"), store + tables::storeTable().firstNumber);
    m_loaded = itemSlots;
    m_marks->pause();
    for (int k = 0; k < stores::kSlotCount; ++k)
        showValue(m_cmbitem[k], itemSlots[k]);
    m_marks->loadedAll();
}

bool frmStore::onApply()
{
    const int store = m_cmbstores->currentIndex();
    if (store < 0)
        return false;
    mdStore::StoreSlots itemSlots{};
    for (int k = 0; k < stores::kSlotCount; ++k)
        itemSlots[k] = static_cast<Byte>(shownValue(m_cmbitem[k]));
    mdStore::StoreSlots now{};
    if (const RomStatus read = mdStore::ReadStoreSlots(m_rom, store, now); !read.ok()) {
        m_prompts.showError(this, readFailureMessage(m_rom, read));
        return false;
    }
    std::vector<const tables::Field*> slotFields;
    for (const tables::Field& f : tables::storeTable().fields)
        slotFields.push_back(&f);
    const std::vector<tables::StaleField> stale =
        tables::staleFields(slotFields, m_loaded, now, itemSlots, tables::NameLists());
    const Overwrite overwrite = askOverwrite(m_prompts, this, stale);
    if (overwrite == Overwrite::Cancel)
        return false;
    if (overwrite == Overwrite::Files)
        keepFileValues(stale, now, itemSlots);
    const RomStatus status = mdStore::WriteStoreSlots(m_rom, store, itemSlots);
    if (!status.ok()) {
        reportWriteFailure(m_prompts, this, m_rom, status, m_events);
        return false;
    }
    if (overwrite == Overwrite::Files) {
        onStorePicked(store); // show what now stands in the file
        return true;
    }
    m_loaded = itemSlots;
    m_marks->loadedAll();
    return true;
}

bool frmStore::isModified() const
{
    return m_marks->isModified();
}

bool frmStore::applyEdits()
{
    return onApply();
}

void frmStore::discardEdits()
{
    onStorePicked(m_shownStore);
}

void frmStore::closeEvent(QCloseEvent* event)
{
    if (!settleEdits(*this, m_prompts, this))
        event->ignore();
}

void frmStore::showRecord(int number, const QString& field)
{
    const int row = number - tables::storeTable().firstNumber;
    if (row >= 0 && row < m_cmbstores->count())
        m_cmbstores->setCurrentIndex(row);
    const tables::Field* described = tables::storeTable().findField(field.toStdString());
    QWidget* control =
        described ? findChild<QWidget*>(QString::fromStdString(described->control)) : nullptr;
    (control ? control : m_cmbstores)->setFocus();
}

} // namespace tervik
