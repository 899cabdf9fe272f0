/*
 * Shows one enemy's record on three tabbed pages, Stats, Actions and Gfx / Sound, each with its
 * own enemy chooser, so the pages can stand at three different enemies. A change of a chooser's
 * row runs that page's load: loadRecord settles pending edits and reads the record, and the page
 * then fills its fields and keeps the bytes it read in m_loaded. applyPage goes the other way for
 * the page on show only: it reads the record afresh, stores the fields over it, compares with
 * m_loaded for changes made meanwhile and writes the result. Pages are numbered from 1 while tabs,
 * m_shownEnemy and m_loaded are indexed from 0. Renames and changed records arrive as signals and
 * refresh the rows and pages they touch.
 */
#include "editors/enemies/frm_enemies.h"

#include "widgets/used_by_panel.h"

#include "core/codec/ascii_control.h"
#include "core/history/step_words.h"
#include "core/tables/enemies/enemy_pages.h"
#include "core/tables/field.h"
#include "core/tables/items/item_record.h"
#include "prompts/user_prompts.h"
#include "session/image_events.h"
#include "widgets/art.h"
#include "widgets/edit_marks.h"
#include "widgets/editor_support.h"
#include "widgets/form_widgets.h"
#include "widgets/game_text.h"
#include "widgets/value_list.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tervik {

using namespace enemies;

namespace {

constexpr int kEnemyRowWidth = 30; // "000: " and a 25-character name
constexpr int kLabelColumn = 0;
constexpr int kFieldColumn = 1;
constexpr int kRightLabelColumn = 3;
constexpr int kRightFieldColumn = 4;

std::string textOf(const QLineEdit* box)
{
    return toGameText(box->text());
}

// The box has three states for a stored byte that can hold more values. A stored 5 shows as
// ticked, just like 1, so the state alone cannot give the byte back; applyPage needs
// m_storedTheFlag for that.
Qt::CheckState checkStateOf(int theFlag)
{
    switch (theFlag) {
    case 0:
        return Qt::Unchecked;
    case 2:
        return Qt::PartiallyChecked;
    default:
        return Qt::Checked; // 1, and a stored value above 2, which is shown as ticked
    }
}

// Written out case by case because Qt numbers its states differently: PartiallyChecked is 1 and
// Checked is 2, so a plain cast would swap flags 1 and 2.
int theFlagOf(Qt::CheckState state)
{
    return state == Qt::Unchecked ? 0 : state == Qt::Checked ? 1 : 2;
}

// Both halves of a page share this five-column layout: label and field in columns 0 and 1, a gap
// of at least 24 pixels in column 2, then label and field in 3 and 4. The two field columns share
// the spare width equally.
QGridLayout* pageGrid(QGroupBox* frame)
{
    auto* grid = new QGridLayout(frame);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    grid->setColumnMinimumWidth(2, 24);
    grid->setColumnStretch(kFieldColumn, 1);
    grid->setColumnStretch(kRightFieldColumn, 1);
    return grid;
}

// The field goes one column to the right of its label, so column must be kLabelColumn or
// kRightLabelColumn. The label is created under the field's parent, so the field must already
// exist as a child of the page's frame.
void addField(QGridLayout* grid, int row, int column, int element, const QString& label,
              QWidget* field)
{
    grid->addWidget(fieldLabel(field->parentWidget(), element, label, field), row, column);
    grid->addWidget(field, row, column + 1);
}

// Selects a chooser's row so that its load runs once: Qt reports no change for the row that is
// already current, so then the load is called directly.
template <typename Handler> void selectAndLoad(QComboBox* chooser, int row, Handler load)
{
    if (chooser->currentIndex() == row)
        load(row);
    else
        chooser->setCurrentIndex(row);
}

} // namespace

// Both argument lists start with a row for no argument, which moves the labels down by one: in
// m_argPsiRows row 1 is action 10 and row 3 is action 12. Members are initialised in the order of
// their declaration, so m_actionRows has to be declared before the two lists built from it.
frmEnemies::frmEnemies(RomFile& rom, UserPrompts& prompts, ImageEvents& events, QWidget* parent)
    : EditorSkeleton(rom, prompts, events, QStringLiteral("frmEnemies"), tr("Enemies"), parent),
      m_actionRows(toQStringList(BattleActionLabels())),
      m_argActionRows(QStringList{QString::fromLatin1(kNoArgumentRow)} + m_actionRows),
      m_argPsiRows(QStringList{QString::fromLatin1(kNoArgumentRow)} +
                   m_actionRows.mid(kFirstPsiAction))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    m_strip = tabStrip(this);
    layout->addWidget(m_strip, 1);
    const QString captions[] = {tr("Enemy Stats: "), tr("Enemy Actions: "), tr("Gfx / Sound: ")};
    const QString tabs[] = {tr("Stats"), tr("Actions"), tr("Gfx / Sound")};
    for (int i = 0; i < 3; ++i)
        m_frames[i] =
            framedPage(m_strip, tabs[i], QStringLiteral("frameMain_%1").arg(i), captions[i]);
    // The pages come first because the code below, from the Go To links to the edit marks, uses
    // the controls they create.
    createStatsPage(m_frames[0]);
    createActionsPage(m_frames[1]);
    createGfxPage(m_frames[2]);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    addTableView(buttons, this, QStringLiteral("enemies"));
    auto* where = new QPushButton(tr("Where Does It Appear"), this);
    where->setObjectName(QStringLiteral("cmdWhere"));
    where->setToolTip(tr("The Encounter Map, showing where this enemy can appear"));
    buttons->addWidget(where);
    connect(where, &QPushButton::clicked, this, [this] {
        // The enemy is the Stats page's, whichever tab is on show. The map counts enemies from 1,
        // so row 0 is sent as 1 and row 229 as 230; while no record has been loaded there is
        // nothing to send.
        const int shown = m_shownEnemy[static_cast<std::size_t>(StatsPage - 1)];
        if (shown >= 0)
            emit m_events.whereRequested(shown + 1);
    });
    // Apply Changes writes the page on show (an apply asked for on closing writes every page).
    auto* apply = new QPushButton(tr("Apply Changes"), this);
    apply->setObjectName(QStringLiteral("cmdApply"));
    buttons->addWidget(apply);
    connect(apply, &QPushButton::clicked, this, &frmEnemies::applyPage);
    layout->addLayout(buttons);
    addUsedBy(buttons, 1, layout);
    // Go To on every field that links: what it points at as the form shows it.
    const tables::TableDescription& table = tables::enemyTable();
    // Finds a link from what the form shows, applied or not. It fills a blank record with just the
    // field, and for an argument also the action it belongs to, since what an argument points at
    // depends on its action. A control without a value gives -1, which is taken as 0. The handlers
    // keep pointers into the table after the constructor ends, so enemyTable() must return an
    // object that outlives the window.
    const auto goTo = [this, &table](QComboBox* control, const char* key, QComboBox* action,
                                     const char* actionKey) {
        const tables::Field* field = &table.field(key);
        const tables::Field* actionField = actionKey ? &table.field(actionKey) : nullptr;
        addGoTo(control, m_events, [=, &table]() -> std::optional<GoToTarget> {
            std::vector<Byte> record(static_cast<std::size_t>(table.recordSize), 0);
            field->setValue(record, static_cast<std::uint32_t>(std::max(0, shownValue(control))));
            if (actionField)
                actionField->setValue(record,
                                      static_cast<std::uint32_t>(std::max(0, shownValue(action))));
            const std::optional<tables::Link> link = field->link(record);
            if (!link)
                return std::nullopt;
            return GoToTarget{QString::fromStdString(link->table), link->number};
        });
    };
    goTo(m_cbItem, "item", nullptr, nullptr);
    goTo(m_cbFinalAct, "final_action", nullptr, nullptr);
    // The loop below takes one key from each array for every action box, so more action slots
    // would need more keys here.
    static const char* const actionKeys[] = {"action_1", "action_2", "action_3", "action_4"};
    static const char* const argumentKeys[] = {"argument_1", "argument_2", "argument_3",
                                               "argument_4"};
    for (std::size_t k = 0; k < m_cbAct.size(); ++k) {
        goTo(m_cbAct[k], actionKeys[k], nullptr, nullptr);
        goTo(m_cbArg[k], argumentKeys[k], m_cbAct[k], actionKeys[k]);
    }

    // The enemy choosers are not among the page controls, so picking another enemy does not count
    // as an edit.
    for (const int page : {StatsPage, ActionsPage, GfxPage}) {
        for (QWidget* control : pageControls(page))
            marks().watch(control);
    }
    // Connected before the first load, because selectAndLoad relies on the signal whenever the row
    // it selects is not yet the current one.
    connectSignals();
    loadSequence();
}

void frmEnemies::createStatsPage(QGroupBox* frame)
{
    QGridLayout* grid = pageGrid(frame);
    // Created in the order Tab walks through them: the left column, then the right one.
    m_cbEnemy = pickList(frame, QStringLiteral("cbEnemy"), kEnemyRowWidth);
    grid->addWidget(fieldLabel(frame, 0, tr("Enemy: "), m_cbEnemy), 0, kLabelColumn);
    grid->addWidget(m_cbEnemy, 0, kFieldColumn, 1, 2);
    m_txtName = textBox(frame, QStringLiteral("txtName"));
    addField(grid, 1, kLabelColumn, 1, tr("Name:"), m_txtName);
    m_chkThe = new QCheckBox(tr("'The' Flag"), frame);
    m_chkThe->setObjectName(QStringLiteral("chkThe"));
    // Three states, because the flag has the values 0, 1 and 2; checkStateOf and theFlagOf
    // translate between them.
    m_chkThe->setTristate(true);
    grid->addWidget(m_chkThe, 1, kRightLabelColumn, 1, 2);

    // Each entry holds the address of a member pointer, so the loop can create the box and store
    // it in the member. The labels are only marked for translation here; tr() translates them in
    // the loop.
    const struct
    {
        QLineEdit** box;
        const char* name;
        int element;
        const char* label;
    } numbers[] = {
        {&m_txtHP, "txtHP", 6, QT_TR_NOOP("HP:")},
        {&m_txtPP, "txtPP", 7, QT_TR_NOOP("PP:")},
        {&m_txtExp, "txtExp", 8, QT_TR_NOOP("Exp:")},
        {&m_txtMoney, "txtMoney", 9, QT_TR_NOOP("Money:")},
        {&m_txtSpeed, "txtSpeed", 10, QT_TR_NOOP("Speed:")},
        {&m_txtOffense, "txtOffense", 11, QT_TR_NOOP("Offense:")},
        {&m_txtDefense, "txtDefense", 12, QT_TR_NOOP("Defense:")},
        {&m_txtStatus, "txtStatus", 13, QT_TR_NOOP("Status:")},
        {&m_txtLevel, "txtLevel", 14, QT_TR_NOOP("Level:")},
        {&m_txtGuts, "txtGuts", 15, QT_TR_NOOP("Guts:")},
        {&m_txtLuck, "txtLuck", 16, QT_TR_NOOP("Luck:")},
        {&m_txtIQ, "txtIQ", 38, QT_TR_NOOP("IQ:")},
    };
    int row = 2;
    for (const auto& number : numbers) {
        *number.box = textBox(frame, QLatin1String(number.name));
        addField(grid, row++, kLabelColumn, number.element, tr(number.label), *number.box);
    }

    m_cbItem = pickList(frame, QStringLiteral("cbItem"), 25);
    addField(grid, 4, kRightLabelColumn, 5, tr("Item:"), m_cbItem);
    m_cbItemFreq = pickList(frame, QStringLiteral("cbItemFreq"), 8);
    addField(grid, 5, kRightLabelColumn, 4, tr("Item Freq:"), m_cbItemFreq);
    m_txtMiss = textBox(frame, QStringLiteral("txtMiss"));
    addField(grid, 6, kRightLabelColumn, 3, tr("Miss Rate:"), m_txtMiss);
    m_cbType = pickList(frame, QStringLiteral("cbType"), 8);
    // The one list whose text can also be typed; typing never adds a row.
    m_cbType->setEditable(true);
    m_cbType->setInsertPolicy(QComboBox::NoInsert);
    addField(grid, 7, kRightLabelColumn, 2, tr("Type:"), m_cbType);
    // The twelve boxes took rows 2 to 13, so row is now 14, an empty row that takes the spare
    // height and keeps the fields together at the top.
    grid->setRowStretch(row, 1);
}

void frmEnemies::createActionsPage(QGroupBox* frame)
{
    QGridLayout* grid = pageGrid(frame);
    m_cbActEnemy = pickList(frame, QStringLiteral("cbActEnemy"), kEnemyRowWidth);
    addField(grid, 0, kLabelColumn, 17, tr("Enemy:"), m_cbActEnemy);
    // Action k has label element 22 - k, argument k element 26 - k.
    for (int k = 0; k < kActionSlots; ++k) {
        const int n = k + 1;
        m_cbAct[k] = pickList(frame, QStringLiteral("cbAct%1").arg(n), 22);
        addField(grid, 1 + k, kLabelColumn, 21 - k, tr("Action %1:").arg(n), m_cbAct[k]);
        m_cbArg[k] = pickList(frame, QStringLiteral("cbArg%1").arg(n), 22);
        addField(grid, 1 + k, kRightLabelColumn, 25 - k, tr("Argument %1:").arg(n), m_cbArg[k]);
    }
    m_cbOrder = pickList(frame, QStringLiteral("cbOrder"), 18);
    addField(grid, 6, kLabelColumn, 26, tr("Order:"), m_cbOrder);
    m_cbFinalAct = pickList(frame, QStringLiteral("cbFinalAct"), 22);
    addField(grid, 7, kLabelColumn, 27, tr("Final Action:"), m_cbFinalAct);
    m_txtStartText = textBox(frame, QStringLiteral("txtStartText"));
    addField(grid, 8, kLabelColumn, 28, tr("Start Text:"), m_txtStartText);
    m_txtDeathText = textBox(frame, QStringLiteral("txtDeathText"));
    addField(grid, 9, kLabelColumn, 30, tr("Death Text:"), m_txtDeathText);
    m_txtMaxCall = textBox(frame, QStringLiteral("txtMaxCall"));
    addField(grid, 10, kLabelColumn, 29, tr("Max Call:"), m_txtMaxCall);
    // Row 5 holds no field: it is the gap between the action slots in rows 1 to 4 and the settings
    // for the whole enemy from row 6 on.
    grid->setRowMinimumHeight(5, 12);
    grid->setRowStretch(11, 1);
}

void frmEnemies::createGfxPage(QGroupBox* frame)
{
    QGridLayout* grid = pageGrid(frame);
    m_cbGfxEnemies = pickList(frame, QStringLiteral("cbGfxEnemies"), kEnemyRowWidth);
    addField(grid, 0, kLabelColumn, 31, tr("Enemy:"), m_cbGfxEnemies);
    m_cbOutSide = pickList(frame, QStringLiteral("cbOutSide"), 28);
    addField(grid, 1, kLabelColumn, 32, tr("Outside Pic:"), m_cbOutSide);
    m_txtMovement = textBox(frame, QStringLiteral("txtMovement"));
    addField(grid, 2, kLabelColumn, 33, tr("Movement:"), m_txtMovement);
    m_cbInside = pickList(frame, QStringLiteral("cbInside"), 20);
    addField(grid, 4, kRightLabelColumn, 37, tr("Battle Sprite:"), m_cbInside);
    m_txtPal = textBox(frame, QStringLiteral("txtPal"));
    addField(grid, 5, kRightLabelColumn, 36, tr("Palette:"), m_txtPal);
    m_cbDeathSound = pickList(frame, QStringLiteral("cbDeathSound"), 8);
    addField(grid, 6, kRightLabelColumn, 35, tr("Death Sound:"), m_cbDeathSound);
    m_cbMusic = pickList(frame, QStringLiteral("cbMusic"), 20);
    addField(grid, 7, kRightLabelColumn, 34, tr("Music:"), m_cbMusic);
    // Row 3 is an empty gap between the outside picture and movement above and the battle fields
    // below.
    grid->setRowMinimumHeight(3, 24);
    grid->setRowStretch(8, 1);
}

void frmEnemies::connectSignals()
{
    // A chooser's load runs whenever its row changes, picked by the user or by the program.
    connect(m_cbEnemy, &QComboBox::currentIndexChanged, this, &frmEnemies::onStatsEnemyPicked);
    connect(m_cbActEnemy, &QComboBox::currentIndexChanged, this, &frmEnemies::onActionsEnemyPicked);
    connect(m_cbGfxEnemies, &QComboBox::currentIndexChanged, this, &frmEnemies::onGfxEnemyPicked);
    connect(&m_events, &ImageEvents::enemyRenamed, this, &frmEnemies::onEnemyRenamed);
    connect(&m_events, &ImageEvents::itemRenamed, this, &frmEnemies::onItemRenamed);
    followSteps([this](const QString& table,
                       const QList<int>& numbers) { onRecordsChanged(table, numbers); },
                false);
}

// Tells the user of a failed read and returns whether it went well, so a caller can stop.
// loadSequence ignores the answer and fills its lists with the rows it got.
bool frmEnemies::reportRead(const RomStatus& status)
{
    if (!status.ok())
        reportReadFailure(status);
    return status.ok();
}

// record counts from 0, like the chooser rows. The name is read back from the image, so the signal
// has to be sent after the write. A record that cannot be read leaves the rows as they were,
// without a message.
void frmEnemies::onEnemyRenamed(int record)
{
    RecordBuffer buffer{};
    if (!enemies::readRecord(m_rom, record, buffer).ok())
        return;
    const QString row = fromGameText(EnemyRow(buffer, record));
    // Renaming a row changes no selection, so nothing is loaded.
    for (QComboBox* chooser : {m_cbEnemy, m_cbActEnemy, m_cbGfxEnemies})
        chooser->setItemText(record, row);
    // Only argument lists now filled with enemies hold the name, and there the first row stands
    // for no argument: record 7 is row 7 in the choosers but row 8 here.
    for (int k = 0; k < kActionSlots; ++k) {
        if (m_argKinds[k] == ArgListKind::ArgEnemies)
            m_cbArg[k]->setItemText(record + 1, row);
    }
}

// Items count from 1, and row 0 of the item list is "Nothing", so item 5 is row 5. The argument
// list also has one row ahead of item 1, so the same number fits both without a shift.
void frmEnemies::onItemRenamed(int item)
{
    const QString name =
        fromGameText(ASCIIControl::ReadName(m_rom, items::namePosition(item), kNameLastOffset));
    m_cbItem->setItemText(item, name);
    for (int k = 0; k < kActionSlots; ++k) {
        if (m_argKinds[k] == ArgListKind::ArgItems)
            m_cbArg[k]->setItemText(item, name);
    }
}

// Fills every list before any record is loaded, because a load selects rows in them. The choosers
// come last for that reason: selecting enemy 0 sets off the loads.
void frmEnemies::loadSequence()
{
    setValueRows(m_cbItemFreq, toQStringList(FillItemFreqList()));
    LabelTable itemRows;
    reportRead(FillItemList(m_rom, itemRows));
    setValueRows(m_cbItem, toQStringList(itemRows));
    setValueRows(m_cbType, toQStringList(FillTypeList()));
    m_cbType->setCurrentIndex(-1);

    // Has to be ready before the Actions page loads, since RefillArgLists looks up each action's
    // kind of argument here.
    m_argListKinds = BuildArgListKinds();

    for (QComboBox* list : m_cbAct)
        setValueRows(list, m_actionRows);
    setValueRows(m_cbFinalAct, m_actionRows);
    setValueRows(m_cbOrder, toQStringList(orderRows()));
    setValueRows(m_cbOutSide, toQStringList(OutsidePicLabels()));
    setValueRows(m_cbInside, toQStringList(BattleSpriteLabels()));
    setValueRows(m_cbDeathSound, toQStringList(deathSoundRows()));
    setValueRows(m_cbMusic, toQStringList(MusicLabels()));

    // FillEnemyLists: the three choosers show the same 230 rows. Filling them loads nothing; each
    // then loads enemy 0 once, on purpose.
    {
        // The blockers last to the end of this block. Without them, filling a chooser could change
        // its current row and start a load while the other choosers are still empty.
        const QSignalBlocker blockEnemy(m_cbEnemy);
        const QSignalBlocker blockActEnemy(m_cbActEnemy);
        const QSignalBlocker blockGfxEnemy(m_cbGfxEnemies);
        LabelTable enemies;
        reportRead(enemyRows(m_rom, enemies));
        const QStringList rows = toQStringList(enemies);
        setValueRows(m_cbEnemy, rows);
        setValueRows(m_cbActEnemy, rows);
        setValueRows(m_cbGfxEnemies, rows);
    }
    // Filling may already have left row 0 current, in which case no signal would come;
    // selectAndLoad covers both cases, so each page loads exactly once.
    selectAndLoad(m_cbEnemy, 0, [this](int row) { onStatsEnemyPicked(row); });
    selectAndLoad(m_cbActEnemy, 0, [this](int row) { onActionsEnemyPicked(row); });
    selectAndLoad(m_cbGfxEnemies, 0, [this](int row) { onGfxEnemyPicked(row); });

    m_strip->setCurrentIndex(StatsPage - 1);
}

// Pages count from 1 and tabs from 0: tab 0 is StatsPage. Code that goes from a page to a tab or
// to an array index subtracts 1 again.
int frmEnemies::currentPage() const
{
    return m_strip->currentIndex() + 1;
}

QComboBox* frmEnemies::chooserOf(int page) const
{
    switch (page) {
    case StatsPage:
        return m_cbEnemy;
    case ActionsPage:
        return m_cbActEnemy;
    default:
        return m_cbGfxEnemies;
    }
}

bool frmEnemies::readRecord(int enemy, RecordBuffer& buffer)
{
    return reportRead(enemies::readRecord(m_rom, enemy, buffer));
}

// The common first half of the three load methods. True means that buffer holds the enemy's record
// and the page now counts as showing it; on false the caller must leave its fields alone.
bool frmEnemies::loadRecord(int page, int enemy, RecordBuffer& buffer)
{
    // Qt reports row -1 when a chooser has no current row, and there is no record to load for it.
    if (enemy < 0)
        return false;
    int& shown = m_shownEnemy[static_cast<std::size_t>(page - 1)];
    // Edits of the page's record on show are not dropped without a word.
    bool edited = false;
    for (QWidget* control : pageControls(page))
        edited = edited || marks().isModified(control);
    // applyPage writes the page on show, so the edited page is brought to the front for the call
    // and the earlier tab is put back afterwards, whether or not the apply succeeded. applyPage
    // also takes its enemy from the chooser, so the chooser must stand at the enemy being edited
    // when this runs.
    const auto applyThatPage = [this, page] {
        const int onShow = currentPage();
        m_strip->setCurrentIndex(page - 1);
        const bool applied = frmEnemies::applyPage();
        m_strip->setCurrentIndex(onShow - 1);
        return applied;
    };
    if (!settleBeforePick(chooserOf(page), shown, enemy, edited, applyThatPage, m_prompts, this))
        return false;
    // Read only after the edits are settled, because an apply there can change the image. If the
    // read fails, the chooser goes back to the enemy whose fields are still on the page.
    if (!readRecord(enemy, buffer)) {
        returnToShownRow(chooserOf(page), shown);
        return false;
    }
    // Set only once the read has worked, so m_shownEnemy keeps naming the enemy that the page's
    // fields belong to.
    shown = enemy;
    // The panel shows the enemy of the Stats page, once it is the one on show.
    if (page == StatsPage && usedBy())
        usedBy()->showRecord(QStringLiteral("enemies"), enemy + 1);
    return true;
}

void frmEnemies::onStatsEnemyPicked(int enemy)
{
    RecordBuffer buffer{};
    if (!loadRecord(StatsPage, enemy, buffer))
        return;
    // The marks are paused before the first field is filled and told of the loaded page after the
    // last, so that values set by the program are not taken for the user's edits.
    marks().pause();
    const StatsForm form = showStats(buffer);
    // The byte and the box's state are both kept: applyPage writes a value above 2 back unchanged
    // as long as the box is in the state it was loaded with.
    m_storedTheFlag = form.theFlag;
    m_chkThe->setCheckState(checkStateOf(form.theFlag));
    m_shownTheState = m_chkThe->checkState();
    m_chkThe->setToolTip(form.theFlag > 2 ? tr("Stored value %1").arg(form.theFlag) : QString());
    // Kept as the text the box shows, not as the bytes, so that applyPage can compare like with
    // like when it decides whether the name was changed.
    m_shownName = fromGameText(form.name);
    m_txtName->setText(m_shownName);
    m_txtHP->setText(fromGameText(form.hp));
    m_txtPP->setText(fromGameText(form.pp));
    m_txtExp->setText(fromGameText(form.exp));
    m_txtMoney->setText(fromGameText(form.money));
    m_txtSpeed->setText(fromGameText(form.speed));
    m_txtOffense->setText(fromGameText(form.offense));
    m_txtDefense->setText(fromGameText(form.defense));
    showValue(m_cbItem, form.item);
    showValue(m_cbItemFreq, form.itemFreq);
    m_txtStatus->setText(fromGameText(form.status));
    m_txtLevel->setText(fromGameText(form.level));
    m_txtGuts->setText(fromGameText(form.guts));
    m_txtLuck->setText(fromGameText(form.luck));
    m_txtIQ->setText(fromGameText(form.iq));
    m_txtMiss->setText(fromGameText(form.missRate));
    showValue(m_cbType, form.type);
    // The record as loaded is what applyPage later compares with the image to find fields changed
    // in the meantime.
    m_loaded[StatsPage - 1] = buffer;
    marks().loaded(pageControls(StatsPage));
}

// The order of the steps matters: the actions are shown first, RefillArgLists then picks each
// argument's list from them, and only then can the arguments be selected, because refilling puts
// each argument back on its first row.
void frmEnemies::onActionsEnemyPicked(int enemy)
{
    RecordBuffer buffer{};
    if (!loadRecord(ActionsPage, enemy, buffer))
        return;
    marks().pause();
    const ActionsForm form = showActions(buffer);
    for (int k = 0; k < kActionSlots; ++k)
        showValue(m_cbAct[k], form.actions[k]);
    if (!RefillArgLists())
        return;
    for (int k = 0; k < kActionSlots; ++k)
        showValue(m_cbArg[k], form.arguments[k]);
    m_txtStartText->setText(fromGameText(form.startText));
    m_txtDeathText->setText(fromGameText(form.deathText));
    m_txtMaxCall->setText(fromGameText(form.maxCall));
    showValue(m_cbFinalAct, form.finalAction);
    showValue(m_cbOrder, form.order);
    m_loaded[ActionsPage - 1] = buffer;
    marks().loaded(pageControls(ActionsPage));
}

// Gives each argument box the list that suits the action shown beside it. It runs when the page is
// loaded, not when the user picks another action, so a newly picked action gets its own list only
// after it has been applied.
bool frmEnemies::RefillArgLists()
{
    for (int k = 0; k < kActionSlots; ++k) {
        // The value may be -1 or above 318, the last action with a label. Both are kept away from
        // m_argListKinds, which has an entry only for actions 0 to 318.
        const int action = shownValue(m_cbAct[k]);
        // An action without a label takes an action label as its argument.
        const ArgListKind kind = action >= 0 && action < kActionCount
                                     ? m_argListKinds[static_cast<std::size_t>(action)]
                                     : ArgListKind::ArgActions;
        switch (kind) {
        case ArgListKind::ArgActions:
            setValueRows(m_cbArg[k], m_argActionRows);
            break;
        case ArgListKind::ArgPsi:
            setValueRows(m_cbArg[k], m_argPsiRows);
            break;
        case ArgListKind::ArgEnemies:
        case ArgListKind::ArgItems: {
            // Read from the image again for each list so filled.
            LabelTable rows;
            if (!reportRead(argumentRows(m_rom, kind, rows)))
                return false;
            setValueRows(m_cbArg[k], toQStringList(rows));
            break;
        }
        }
        // Remembered so that onEnemyRenamed and onItemRenamed know which argument lists hold names
        // to update.
        m_argKinds[k] = kind;
        m_cbArg[k]->setCurrentIndex(0); // "(none)" until the record says otherwise
    }
    return true;
}

void frmEnemies::onGfxEnemyPicked(int enemy)
{
    RecordBuffer buffer{};
    if (!loadRecord(GfxPage, enemy, buffer))
        return;
    marks().pause();
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(QString::fromLatin1(recordText(buffer).c_str()));
    const GfxForm form = showGfx(buffer);
    showValue(m_cbOutSide, form.outsidePic);
    showValue(m_cbInside, form.battleSprite);
    m_txtMovement->setText(fromGameText(form.movement));
    m_txtPal->setText(fromGameText(form.palette));
    showValue(m_cbDeathSound, form.deathSound);
    showValue(m_cbMusic, form.music);
    m_loaded[GfxPage - 1] = buffer;
    marks().loaded(pageControls(GfxPage));
}

// Writes the page on show to the enemy its chooser stands at. The fields are stored over a fresh
// copy of the record, so what belongs to the other pages stays as the image has it now. It returns
// false, with nothing written, when no enemy is chosen, the record cannot be read, a field is
// refused, the user cancels or the write fails.
bool frmEnemies::applyPage()
{
    const int page = currentPage();
    const int enemy = chooserOf(page)->currentIndex();
    RecordBuffer buffer{};
    if (enemy < 0 || !readRecord(enemy, buffer))
        return false;
    // Copied before the form is stored into buffer. The check below needs three versions of each
    // field, for example HP 50 when the page was loaded, 60 in the image now and 70 in the form.
    const RecordBuffer now = buffer;

    std::vector<FieldError> errors;
    if (page == StatsPage) {
        StatsForm form;
        form.name = textOf(m_txtName);
        // Written only when changed, so that an untouched name keeps its 25 bytes as they are.
        form.nameChanged = m_txtName->text() != m_shownName;
        const int state = theFlagOf(m_chkThe->checkState());
        // With a stored 5 and the box as it was loaded, 5 is written back; with the box cleared, 0
        // is written. Without the stored value, each apply would turn the 5 into 1.
        form.theFlag = m_storedTheFlag > 2 && m_chkThe->checkState() == m_shownTheState
                           ? m_storedTheFlag
                           : state;
        form.hp = textOf(m_txtHP);
        form.pp = textOf(m_txtPP);
        form.exp = textOf(m_txtExp);
        form.money = textOf(m_txtMoney);
        form.speed = textOf(m_txtSpeed);
        form.offense = textOf(m_txtOffense);
        form.defense = textOf(m_txtDefense);
        form.status = textOf(m_txtStatus);
        form.level = textOf(m_txtLevel);
        form.guts = textOf(m_txtGuts);
        form.luck = textOf(m_txtLuck);
        form.iq = textOf(m_txtIQ);
        form.missRate = textOf(m_txtMiss);
        form.item = shownValue(m_cbItem);
        form.itemFreq = shownValue(m_cbItemFreq);
        // A typed type counts only when it is the text of one of the rows.
        const int typed =
            m_cbType->findText(m_cbType->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
        // Typing need not move the current row, and shownValue reads the row, so the matching row
        // is made current first. Text that matches no row gives -1, which is passed to storeStats
        // as the type.
        if (typed >= 0) {
            const QSignalBlocker block(m_cbType);
            m_cbType->setCurrentIndex(typed);
        }
        form.type = typed >= 0 ? shownValue(m_cbType) : -1;
        errors = storeStats(form, buffer);
    } else if (page == ActionsPage) {
        ActionsForm form;
        for (int k = 0; k < kActionSlots; ++k) {
            form.actions[k] = shownValue(m_cbAct[k]);
            form.arguments[k] = shownValue(m_cbArg[k]);
        }
        form.order = shownValue(m_cbOrder);
        form.finalAction = shownValue(m_cbFinalAct);
        form.startText = textOf(m_txtStartText);
        form.deathText = textOf(m_txtDeathText);
        form.maxCall = textOf(m_txtMaxCall);
        errors = storeActions(form, buffer);
    } else {
        GfxForm form;
        form.battleSprite = shownValue(m_cbInside);
        form.outsidePic = shownValue(m_cbOutSide);
        form.music = shownValue(m_cbMusic);
        form.deathSound = shownValue(m_cbDeathSound);
        form.movement = textOf(m_txtMovement);
        form.palette = textOf(m_txtPal);
        errors = storeGfx(form, buffer);
    }
    // The form has only changed buffer so far, so returning here leaves the image untouched and
    // the user's entries in the fields.
    if (!errors.empty()) {
        reportFieldErrors(m_prompts, this, errors);
        return false;
    }
    // Fields of this page another program changed since the page was loaded are not written
    // over unasked.
    const std::string pageName = page == StatsPage     ? "Stats"
                                 : page == ActionsPage ? "Actions"
                                                       : "Gfx / Sound";
    std::vector<const tables::Field*> fields;
    // Fields are matched to the page by the page text of their description. The names above must
    // equal it exactly: a page without a match would have no fields to compare. showRecord relies
    // on the same texts.
    for (const tables::Field& f : tables::enemyTable().fields) {
        if (f.page == pageName)
            fields.push_back(&f);
    }
    const RecordBuffer& loaded = m_loaded[static_cast<std::size_t>(page - 1)];
    bool keptFileValues = false;
    // m_loaded belongs to the enemy the page shows. If the chooser stands at another one,
    // comparing the two records would report differences that are not changes.
    if (m_shownEnemy[static_cast<std::size_t>(page - 1)] == enemy) {
        // The names are read only when a field is stale: an apply does not pay for them.
        std::vector<tables::StaleField> stale =
            tables::staleFields(fields, loaded, now, buffer, tables::NameLists());
        if (!stale.empty())
            stale = tables::staleFields(fields, loaded, now, buffer, history::currentNames(m_rom));
        const Overwrite overwrite = askAboutFileChanges(stale);
        if (overwrite == Overwrite::Cancel)
            return false;
        if (overwrite == Overwrite::Files) {
            // The form still shows the user's entries for these fields, so the page is loaded
            // again after the write to show the values that were kept.
            keepFileValues(stale, now, buffer);
            keptFileValues = true;
        }
    }

    const RomStatus status = writeRecord(m_rom, enemy, buffer);
    if (!status.ok()) {
        reportWriteFailure(status);
        return false;
    }
    // What was just written becomes the new point of comparison; otherwise the next apply would
    // take this one's changes for someone else's.
    m_loaded[static_cast<std::size_t>(page - 1)] = buffer;
    // Sent after the write, because onEnemyRenamed reads the name from the image. An apply that
    // leaves the name alone sends nothing.
    if (page == StatsPage && m_txtName->text() != m_shownName) {
        m_shownName = m_txtName->text();
        emit m_events.enemyRenamed(enemy);
    }
    if (page == ActionsPage)
        onActionsEnemyPicked(enemy); // the argument lists follow the actions now stored
    else if (keptFileValues)
        (page == StatsPage ? onStatsEnemyPicked(enemy) : onGfxEnemyPicked(enemy)); // as it stands
    else
        marks().loaded(pageControls(page));
    return true;
}

// The one list of a page's editable fields, used for watching them, for finding edits and for
// marking a page as loaded. A new field has to be added here, or its edits go unnoticed by
// loadRecord and applyEdits.
QList<QWidget*> frmEnemies::pageControls(int page) const
{
    switch (page) {
    case StatsPage:
        return {m_txtName,  m_chkThe,     m_txtHP,      m_txtPP,      m_txtExp,   m_txtMoney,
                m_txtSpeed, m_txtOffense, m_txtDefense, m_txtStatus,  m_txtLevel, m_txtGuts,
                m_txtLuck,  m_txtIQ,      m_cbItem,     m_cbItemFreq, m_txtMiss,  m_cbType};
    case ActionsPage: {
        QList<QWidget*> controls;
        for (int k = 0; k < kActionSlots; ++k)
            controls << m_cbAct[k] << m_cbArg[k];
        controls << m_cbOrder << m_cbFinalAct << m_txtStartText << m_txtDeathText << m_txtMaxCall;
        return controls;
    }
    default:
        return {m_cbOutSide, m_txtMovement, m_cbInside, m_txtPal, m_cbDeathSound, m_cbMusic};
    }
}

// Applies the edited pages in turn, each as a write of its own. When one fails, the method stops
// with that page on show, so the user can see what was refused; pages applied before it stay
// written. The earlier tab comes back only when all went well.
bool frmEnemies::applyEdits()
{
    // Each page's edits are stored by an apply while that page is on show.
    const int shown = currentPage();
    for (const int page : {StatsPage, ActionsPage, GfxPage}) {
        bool edited = false;
        for (QWidget* control : pageControls(page))
            edited = edited || marks().isModified(control);
        if (!edited)
            continue;
        m_strip->setCurrentIndex(page - 1);
        if (!applyPage())
            return false;
    }
    m_strip->setCurrentIndex(shown - 1);
    return true;
}

// Has each page load the enemy it shows again from the image; the three can be different enemies.
void frmEnemies::discardEdits()
{
    onStatsEnemyPicked(m_shownEnemy[0]);
    onActionsEnemyPicked(m_shownEnemy[1]);
    onGfxEnemyPicked(m_shownEnemy[2]);
}

// Item numbers are passed on as they are, while enemy numbers count from 1 and rows from 0: a
// change to enemy 8 updates row 7. Names are refreshed for every changed enemy, but a page is
// loaded again only when it shows one of them.
void frmEnemies::onRecordsChanged(const QString& table, const QList<int>& numbers)
{
    if (table == QLatin1String("items")) {
        for (const int item : numbers)
            onItemRenamed(item);
        return;
    }
    if (table != QLatin1String("enemies"))
        return;
    for (const int number : numbers)
        onEnemyRenamed(number - 1);
    // Pages that show a changed record reload it, so that no form writes the old values back.
    if (numbers.contains(m_shownEnemy[0] + 1))
        onStatsEnemyPicked(m_shownEnemy[0]);
    if (numbers.contains(m_shownEnemy[1] + 1))
        onActionsEnemyPicked(m_shownEnemy[1]);
    if (numbers.contains(m_shownEnemy[2] + 1))
        onGfxEnemyPicked(m_shownEnemy[2]);
}

// Picks the tab before the chooser, because each page has its own chooser and only the one on the
// page shown is moved. Moving it runs that page's load through its signal; if the row is already
// current, nothing is loaded again.
void frmEnemies::showRecord(int number, const QString& field)
{
    // The page that shows the field; a byte no page shows leaves the page as it is.
    const tables::Field* described = tables::enemyTable().findField(field.toStdString());
    const std::string page = described ? described->page : std::string();
    if (page == "Stats")
        m_strip->setCurrentIndex(StatsPage - 1);
    else if (page == "Actions")
        m_strip->setCurrentIndex(ActionsPage - 1);
    else if (page == "Gfx / Sound")
        m_strip->setCurrentIndex(GfxPage - 1);
    QComboBox* chooser = chooserOf(currentPage());
    // A number outside the list gives a row that the next test turns away, so the page stays at
    // its present enemy.
    const int row = number - tables::enemyTable().firstNumber;
    if (row >= 0 && row < chooser->count())
        chooser->setCurrentIndex(row);
    // The field's control is found by object name, so the names given to the controls when the
    // pages are created must match those in the table's description. If none is found, the chooser
    // gets the focus.
    QWidget* control = described && !described->control.empty()
                           ? findChild<QWidget*>(QString::fromStdString(described->control))
                           : nullptr;
    (control ? control : chooser)->setFocus();
}

} // namespace tervik
