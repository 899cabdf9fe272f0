/*
 * Shows one item record of the ROM image in a form and writes it back. Picking a row reads the
 * record's bytes into m_loaded, and the controls are filled from them. Applying reads the record
 * again, lays the form over the fresh bytes, and compares these with m_loaded to find fields
 * changed in the meantime, so m_loaded has to match what the form was filled from. Steps made
 * elsewhere and changes of the link index come in as callbacks that refresh the chooser names, the
 * record on show and the usage hints.
 */
#include "editors/items/frm_items.h"

#include "core/links/link_index.h"

#include "widgets/used_by_panel.h"

#include "core/codec/ascii_control.h"
#include "core/codec/md_main.h"
#include "core/data/label_tables.h"
#include "core/history/step_words.h"
#include "core/tables/field.h"
#include "core/tables/items/item_form.h"
#include "prompts/user_prompts.h"
#include "session/image_events.h"
#include "widgets/art.h"
#include "widgets/edit_marks.h"
#include "widgets/editor_support.h"
#include "widgets/form_widgets.h"
#include "widgets/game_text.h"
#include "widgets/value_list.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tervik {

using namespace items;

namespace {

// The object name matters as well as the caption: showRecord finds a field's control by it. The
// box belongs to its Qt parent, so nobody deletes it by hand.
QCheckBox* checkBox(QWidget* parent, const QString& name, const QString& caption)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

} // namespace

frmItems::frmItems(RomFile& rom, UserPrompts& prompts, ImageEvents& events, QWidget* parent)
    : EditorSkeleton(rom, prompts, events, QStringLiteral("frmItems"), tr("Item Editing"), parent)
{
    // Has to come first: watch and setChooser take the pointers it sets, and loadItemList fills
    // the lists it creates.
    createWidgets();
    // The chooser and the "Unused only" box are left out, since neither holds a value of the
    // record.
    watch({m_txtName, m_cbEffect, m_txtCost, m_txtType, m_txtStrength, m_txtPower, m_txtEP,
           m_txtSpecial, m_txtHelp, m_chkNess, m_chkPaula, m_chkJeff, m_chkPoo, m_chkPerm,
           m_chkChicken, m_chkInfinate});
    setChooser(m_cbItem);
    followSteps([this](const QString& table,
                       const QList<int>& numbers) { onRecordsChanged(table, numbers); },
                false);
    loadItemList();
}

void frmItems::createWidgets()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    QTabWidget* strip = tabStrip(this);
    outer->addWidget(strip);
    QGroupBox* frame =
        framedPage(strip, tr("Stats"), QStringLiteral("frameItem"), tr("Item Stats: "));
    auto* columns = new QHBoxLayout(frame);
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(4);
    columns->addLayout(grid, 1);

    // Created in the order Tab walks through them.
    m_cbItem = pickList(frame, QStringLiteral("cbItem"), 25);
    m_txtName = textBox(frame, QStringLiteral("txtName"));
    m_cbEffect = pickList(frame, QStringLiteral("cbEffect"), 25);
    m_txtCost = textBox(frame, QStringLiteral("txtCost"));
    m_txtType = textBox(frame, QStringLiteral("txtType"));
    m_txtStrength = textBox(frame, QStringLiteral("txtStrength"));
    m_txtPower = textBox(frame, QStringLiteral("txtPower"));
    m_txtEP = textBox(frame, QStringLiteral("txtEP"));
    m_txtSpecial = textBox(frame, QStringLiteral("txtSpecial"));
    m_txtHelp = textBox(frame, QStringLiteral("txtHelp"));
    // Pairs each caption with its control, in display order. QT_TR_NOOP only marks the text for
    // translation; the tr call in the loop looks it up.
    const struct
    {
        const char* label;
        QWidget* field;
    } rows[] = {
        {QT_TR_NOOP("Item: "), m_cbItem},         {QT_TR_NOOP("Name:"), m_txtName},
        {QT_TR_NOOP("Effect:"), m_cbEffect},      {QT_TR_NOOP("Cost:"), m_txtCost},
        {QT_TR_NOOP("Type:"), m_txtType},         {QT_TR_NOOP("Strength:"), m_txtStrength},
        {QT_TR_NOOP("Extra Power:"), m_txtPower}, {QT_TR_NOOP("E.P. Increase:"), m_txtEP},
        {QT_TR_NOOP("Special:"), m_txtSpecial},   {QT_TR_NOOP("Help Text Address $:"), m_txtHelp},
    };
    int row = 0;
    for (const auto& r : rows) {
        grid->addWidget(fieldLabel(frame, row, tr(r.label), r.field), row, 0);
        grid->addWidget(r.field, row, 1);
        ++row;
    }
    // After the loop row is 10, one past the last of the ten rows (0 to 9). That empty row takes
    // the spare height, which keeps the fields together at the top.
    grid->setRowStretch(row, 1);

    auto* who = new QGroupBox(tr(" Who can use?"), frame);
    who->setObjectName(QStringLiteral("frameWho"));
    auto* whoLayout = new QVBoxLayout(who);
    m_chkNess = checkBox(who, QStringLiteral("chkNess"), tr("Ness"));
    m_chkPaula = checkBox(who, QStringLiteral("chkPaula"), tr("Paula"));
    m_chkJeff = checkBox(who, QStringLiteral("chkJeff"), tr("Jeff"));
    m_chkPoo = checkBox(who, QStringLiteral("chkPoo"), tr("Poo"));
    for (QCheckBox* box : {m_chkNess, m_chkPaula, m_chkJeff, m_chkPoo})
        whoLayout->addWidget(box);
    whoLayout->addStretch(1);

    auto* misc = new QGroupBox(tr("Misc. Options"), frame);
    misc->setObjectName(QStringLiteral("frameMisc"));
    auto* miscLayout = new QVBoxLayout(misc);
    m_chkPerm = checkBox(misc, QStringLiteral("chkPerm"), tr("Permanent"));
    m_chkChicken = checkBox(misc, QStringLiteral("chkChicken"), tr("Chicken"));
    m_chkInfinate = checkBox(misc, QStringLiteral("chkInfinate"), tr("Infinite Use"));
    for (QCheckBox* box : {m_chkPerm, m_chkChicken, m_chkInfinate})
        miscLayout->addWidget(box);
    miscLayout->addStretch(1);

    auto* right = new QVBoxLayout;
    auto* frames = new QHBoxLayout;
    frames->addWidget(who);
    frames->addWidget(misc);
    right->addLayout(frames);
    // Where the player comes by the item: the stores, the enemies and the present boxes.
    m_lblWhereToFind = new QLabel(frame);
    m_lblWhereToFind->setObjectName(QStringLiteral("lblWhereToFind"));
    m_lblWhereToFind->setWordWrap(true);
    m_lblWhereToFind->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_lblWhereToFind->setToolTip(tr("From the tables of the image; the game's scripts may give "
                                    "an item too"));
    right->addWidget(m_lblWhereToFind);
    right->addStretch(1);
    addTableView(right, frame, QStringLiteral("items"), Qt::AlignRight);
    addApply(right, frame, Qt::AlignRight);
    columns->addLayout(right);
    // Used By, and the chooser's filter of the items nothing uses (a slot to reuse).
    addUsedBy(right, right->count() - 2, outer, Qt::AlignRight);
    m_chkUnused = checkBox(frame, QStringLiteral("chkUnused"), tr("Unused only"));
    // The tables are not all that uses an item: the game's event scripts give and ask for key
    // items that no table names.
    m_chkUnused->setToolTip(tr("List only the items no table of the image uses. Each is %1.")
                                .arg(QString::fromLatin1(links::kScriptsNote)));
    // The box and its note go in at positions 0 and 1 only now, because they push everything in
    // the column down by two, and the index handed to addUsedBy was counted without them.
    right->insertWidget(0, m_chkUnused);
    auto* unusedNote = new QLabel(tr("Used by no table; the game's scripts may still give or ask "
                                     "for them."),
                                  frame);
    unusedNote->setObjectName(QStringLiteral("lblUnusedNote"));
    unusedNote->setWordWrap(true);
    unusedNote->setVisible(false);
    right->insertWidget(1, unusedNote);
    connect(m_chkUnused, &QCheckBox::toggled, unusedNote, &QLabel::setVisible);
    connect(m_chkUnused, &QCheckBox::toggled, this, &frmItems::filterUnused);
    // New links can change which items are unused, so an active filter is run again; with the box
    // off no row is hidden and there is nothing to redo. The text on where to find the item
    // depends on the same links and is renewed either way.
    connect(&m_events, &ImageEvents::linksChanged, this, [this] {
        if (m_chkUnused->isChecked())
            filterUnused(true);
        showWhereToFind(shownRow());
    });
    // Effect 12 leads to record 12 of battle_actions; 0 or a negative value gives no target.
    addGoTo(m_cbEffect, m_events, [this]() -> std::optional<GoToTarget> {
        const int action = shownValue(m_cbEffect);
        if (action <= 0)
            return std::nullopt;
        return GoToTarget{QStringLiteral("battle_actions"), action};
    });
}

void frmItems::loadItemList()
{
    {
        // Filling an empty combo box makes Qt select its first row and signal the change. The
        // blocker holds that back, and the inner braces end it before pick(0), which does the one
        // intended load.
        const QSignalBlocker block(m_cbItem);
        setValueRows(m_cbEffect, toQStringList(BattleActionLabels()));
        LabelTable names;
        // A failed read is reported but does not end the load: the chooser is still filled from
        // whatever names holds.
        const RomStatus status = itemNames(m_rom, names);
        if (!status.ok())
            m_prompts.showError(this, readFailureMessage(m_rom, status));
        setValueRows(m_cbItem, toQStringList(names));
    }
    // Row 0, item 1: its record is shown once, on purpose.
    pick(0);
}

// Row 0 stands for kFirstItem. With no row selected the index is -1 and the result is one below
// the first item, so applyEdits checks the row before it asks for the number.
int frmItems::selectedItem() const
{
    return m_cbItem->currentIndex() + kFirstItem;
}

// Reads into a local buffer first, so that a failed read leaves m_loaded with the last good
// record, which applyEdits later compares against.
RomStatus frmItems::readRecord(int row)
{
    ItemBytes bytes{};
    const RomStatus status = readItem(m_rom, row + kFirstItem, bytes);
    if (status.ok())
        m_loaded = bytes;
    return status;
}

EditorSkeleton::Record frmItems::recordOf(int row) const
{
    return Record{QStringLiteral("items"), row + kFirstItem};
}

// Works from m_loaded alone, so readRecord must have succeeded for this row beforehand. The row
// itself serves only the text on where to find the item.
void frmItems::fillForm(int row)
{
    const ItemForm form = showItem(m_loaded);
    // Kept exactly as shown, because applyEdits decides whether to store the name by comparing the
    // box with this string.
    m_shownName = fromGameText(form.name);
    m_txtName->setText(m_shownName);
    showValue(m_cbEffect, form.effect);
    m_txtCost->setText(fromGameText(form.cost));
    m_txtType->setText(fromGameText(form.type));
    m_txtStrength->setText(fromGameText(form.strength));
    m_txtPower->setText(fromGameText(form.power));
    m_txtEP->setText(fromGameText(form.ep));
    m_txtSpecial->setText(fromGameText(form.special));
    m_txtHelp->setText(fromGameText(form.help));
    m_chkInfinate->setChecked(form.flags.infinite);
    // Partly ticked only where the record has one of the two bits; a click then sets or clears
    // both.
    m_storedFlags = form.storedFlags;
    // Set afresh for each record: a box left in three states by the previous item would let clicks
    // step through the partial state on a record that has both bits or neither.
    m_chkPerm->setTristate(form.flags.permanent == ItemFlags::Permanent::One);
    m_chkPerm->setCheckState(form.flags.permanent == ItemFlags::Permanent::Both ? Qt::Checked
                             : form.flags.permanent == ItemFlags::Permanent::One
                                 ? Qt::PartiallyChecked
                                 : Qt::Unchecked);
    m_chkChicken->setChecked(form.flags.chicken);
    m_chkPoo->setChecked(form.flags.poo);
    m_chkJeff->setChecked(form.flags.jeff);
    m_chkPaula->setChecked(form.flags.paula);
    m_chkNess->setChecked(form.flags.ness);
    showWhereToFind(row);
}

void frmItems::showWhereToFind(int row)
{
    // A negative row means no record is on show; the label then keeps its text.
    if (row < 0)
        return;
    const int item = recordOf(row).number;
    m_lblWhereToFind->setText(
        tr("Where to find it: %1")
            .arg(QString::fromStdString(links::whereToFindWords(m_events.links(), item))));
}

void frmItems::onRecordsChanged(const QString& table, const QList<int>& numbers)
{
    if (table != QLatin1String("items"))
        return;
    // Names first, so that the list shows what the records now hold.
    for (const int item : numbers) {
        // Numbers outside the chooser's rows are skipped. The name is read from the image again,
        // not taken from the form.
        const int row = item - kFirstItem;
        if (row >= 0 && row < m_cbItem->count()) {
            m_cbItem->setItemText(row, fromGameText(ASCIIControl::ReadName(
                                           m_rom, namePosition(item), kNameLastOffset)));
        }
    }
    // Picking the current row again brings the form and m_loaded back in line with the image when
    // the record on show was among those changed.
    if (numbers.contains(selectedItem()))
        pick(m_cbItem->currentIndex());
}

// The reverse of what fillForm does with the boxes. A partial tick goes back to One, so a record
// with just one of the two permanent bits is not turned into Both or Neither by an apply that left
// the box alone.
ItemFlags frmItems::shownFlags() const
{
    ItemFlags flags;
    flags.ness = m_chkNess->isChecked();
    flags.paula = m_chkPaula->isChecked();
    flags.jeff = m_chkJeff->isChecked();
    flags.poo = m_chkPoo->isChecked();
    flags.chicken = m_chkChicken->isChecked();
    flags.permanent = m_chkPerm->checkState() == Qt::Checked ? ItemFlags::Permanent::Both
                      : m_chkPerm->checkState() == Qt::PartiallyChecked
                          ? ItemFlags::Permanent::One
                          : ItemFlags::Permanent::Neither;
    flags.infinite = m_chkInfinate->isChecked();
    return flags;
}

// Packs the boxes over the flag byte kept from the load, whereas applyEdits passes storeItem the
// byte it has just read.
Byte frmItems::BuildByte8() const
{
    return packFlags(shownFlags(), m_storedFlags);
}

// Works with three copies of the record: m_loaded as the form was filled, now as the image stands,
// and bytes as it will be written. Bad field values, a cancelled question or a failed read return
// false before writeItem is reached, leaving the image as it was.
bool frmItems::applyEdits()
{
    const int row = m_cbItem->currentIndex();
    if (row < 0)
        return false;
    const int item = selectedItem();
    ItemBytes bytes{};
    RomStatus status = readItem(m_rom, item, bytes);
    if (!status.ok()) {
        reportReadFailure(status);
        return false;
    }
    // Copied before storeItem changes bytes; afterwards the image's current values could no longer
    // be told from the form's.
    const ItemBytes now = bytes;
    ItemForm form;
    form.name = toGameText(m_txtName->text());
    // Written only when changed, so that an untouched name keeps its 25 bytes as they are.
    form.nameChanged = m_txtName->text() != m_shownName;
    form.effect = shownValue(m_cbEffect);
    form.cost = toGameText(m_txtCost->text());
    form.type = toGameText(m_txtType->text());
    form.strength = toGameText(m_txtStrength->text());
    form.power = toGameText(m_txtPower->text());
    form.ep = toGameText(m_txtEP->text());
    form.special = toGameText(m_txtSpecial->text());
    form.help = toGameText(m_txtHelp->text());
    form.flags = shownFlags();
    // Taken from the fresh read, not from m_storedFlags, so the flags are built on the byte the
    // image holds now.
    form.storedFlags = bytes[kFlagsOffset];
    const std::vector<FieldError> errors = storeItem(form, bytes);
    if (!errors.empty()) {
        reportFieldErrors(m_prompts, this, errors);
        return false;
    }
    // Fields another program changed since the form was loaded are not written over unasked.
    std::vector<const tables::Field*> fields;
    // Takes the fields that lie wholly within the first kEditedSize bytes: one ending exactly
    // there counts, one reaching past it does not. The list holds pointers into the table's own
    // fields, not copies.
    for (const tables::Field& f : tables::itemTable().fields) {
        if (f.offset + f.width <= kEditedSize)
            fields.push_back(&f);
    }
    // The names are read only when a field is stale: an apply does not pay for them.
    std::vector<tables::StaleField> stale =
        tables::staleFields(fields, m_loaded, now, bytes, tables::NameLists());
    if (!stale.empty())
        stale = tables::staleFields(fields, m_loaded, now, bytes, history::currentNames(m_rom));
    const Overwrite overwrite = askAboutFileChanges(stale);
    if (overwrite == Overwrite::Cancel)
        return false;
    // Say a cost was 10 at load, is 20 in the image now and still reads 10 in the form: writing
    // bytes as they are would put the 10 back. This answer keeps the 20.
    if (overwrite == Overwrite::Files)
        keepFileValues(stale, now, bytes);

    status = writeItem(m_rom, item, bytes);
    if (!status.ok()) {
        reportWriteFailure(status);
        return false;
    }
    // Comes after the write, so whoever handles itemRenamed by reading the image finds the new
    // name there. The chooser gets the filtered text, not the raw typing.
    if (form.nameChanged) {
        m_cbItem->setItemText(row, fromGameText(mdMain::FilterGameText(form.name)));
        emit m_events.itemRenamed(item);
    }
    pick(row); // show what now stands in the image
    return true;
}

void frmItems::showRecord(int number, const QString& field)
{
    // A number outside the list leaves the selection alone, but the focus is still set below.
    const int row = number - tables::itemTable().firstNumber;
    if (row >= 0 && row < m_cbItem->count())
        m_cbItem->setCurrentIndex(row);
    // The table description names the control by its object name, so renaming one in createWidgets
    // breaks the jump to it. An unknown field, or one without a control, puts the focus on the
    // chooser.
    const tables::Field* described = tables::itemTable().findField(field.toStdString());
    QWidget* control = described && !described->control.empty()
                           ? findChild<QWidget*>(QString::fromStdString(described->control))
                           : nullptr;
    (control ? control : m_cbItem)->setFocus();
}

// Only hides rows in the popup; none are removed, so row plus kFirstItem still gives the item
// number and the current selection stays.
void frmItems::filterUnused(bool on)
{
    std::vector<bool> used(static_cast<std::size_t>(m_cbItem->count()), false);
    if (on) {
        // Starts with every row counted as used, then clears the unused ones: item 5 clears row 4,
        // which stays visible while the used rows are hidden.
        used.assign(used.size(), true);
        for (const int item : m_events.links().unused("items")) {
            const int row = item - kFirstItem;
            if (row >= 0 && row < m_cbItem->count())
                used[static_cast<std::size_t>(row)] = false;
        }
    }
    // setRowHidden belongs to QListView, hence the cast; it relies on the chooser's popup being
    // one, as Qt's default is. With on false the loop shows every row again.
    auto* view = qobject_cast<QListView*>(m_cbItem->view());
    for (int row = 0; row < m_cbItem->count(); ++row)
        view->setRowHidden(row, on && used[static_cast<std::size_t>(row)]);
}

} // namespace tervik
