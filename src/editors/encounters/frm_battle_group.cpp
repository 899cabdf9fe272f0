/*
 * Shows one battle group for editing and writes it back to the ROM file as a single step. A
 * group's data comes from three places under the same number: its battle_entries record, its
 * battle_bg_layers record and its member list. readRecord reads all three and keeps them in the
 * m_loaded fields, fillForm puts them on the form, and applyEdits reads the file again to compare
 * it with those copies before it commits. m_image is replaced at each re-read, so it can be newer
 * than what the form shows. Edits in the member grid reach the edit marks through
 * onMembersChanged, which turns the grid into text in a hidden box.
 */
#include "editors/encounters/frm_battle_group.h"

#include "core/tables/field.h"
#include "core/transfer/table_files.h"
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
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tervik {

namespace {

const tables::TableDescription& groupTable()
{
    return *tables::findTable("battle_entries");
}

// The backgrounds are a separate table whose record n belongs to battle group n, so readRecord and
// applyEdits pass the group number to both tables unchanged.
const tables::TableDescription& layerTable()
{
    return *tables::findTable("battle_bg_layers");
}

// The buffer is sized from the table description before the read and is returned even when the
// read fails. A caller must therefore look at status before it uses the bytes.
std::vector<Byte> readTableRecord(const RomFile& rom, const tables::TableDescription& table,
                                  int number, RomStatus& status)
{
    std::vector<Byte> record(static_cast<std::size_t>(table.recordSize));
    status = rom.read(table.recordPosition(number), record);
    return record;
}

const tables::Field& fieldOf(const tables::TableDescription& table, const char* key)
{
    return *table.findField(key);
}

} // namespace

// The order matters here: the widgets must exist before they are watched or connected, and the
// grid needs its choices and link settings before the first group puts rows into it. Picking group
// 0 comes last for that reason.
frmBattleGroup::frmBattleGroup(RomFile& rom, UserPrompts& prompts, ImageEvents& events,
                               QWidget* parent)
    : EditorSkeleton(rom, prompts, events, QStringLiteral("frmBattleGroup"), tr("Battle Groups"),
                     parent)
{
    createWidgets();
    // The grid is not in this list itself. Its hidden text box stands in for it, so a changed,
    // added or removed row shows up as a change of that text.
    watch({m_membersText, m_txtRunAwayFlag, m_txtRunAwayFlagState, m_cbLetterbox, m_txtLayer1,
           m_txtLayer2});
    m_members->changed = [this] { onMembersChanged(); };
    setChooser(m_cbGroup);
    const auto follow = [this](const QString& table, const QList<int>& numbers) {
        // An empty table name is treated as a change that may touch everything, so it counts as
        // this form's own.
        const bool mine = table == QLatin1String("battle_entries") ||
                          table == QLatin1String("battle_members") ||
                          table == QLatin1String("battle_bg_layers") || table.isEmpty();
        if (table == QLatin1String("enemies") || mine) {
            reloadRows();
            // A change to the enemies table picks the shown group again whatever the numbers are,
            // since they are enemy numbers and cannot be compared with a group number. For the
            // form's own tables only a change that names the shown group does so; other changes
            // just refresh the chooser.
            if (table == QLatin1String("enemies") || numbers.contains(shownRow()) ||
                table.isEmpty())
                pick(shownRow());
        }
    };
    followSteps(follow, true);
    connect(&m_events, &ImageEvents::enemyRenamed, this, [this] { reloadRows(); });

    m_image = readEncounters(m_rom);
    const QStringList enemies = enemyChoiceRows(m_image);
    m_members->choices = enemies;
    m_members->events = &m_events;
    m_members->linkTable = QStringLiteral("enemies");
    // Row 0 of the choices is enemy 1, so Go To has to add 1 to the row to reach the right record:
    // row 4 leads to enemy 5.
    m_members->linkOffset = 1;
    reloadRows();
    m_cbGroup->setCurrentIndex(0);
    pick(0);
}

void frmBattleGroup::createWidgets()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    m_cbGroup = pickList(this, QStringLiteral("cbGroup"), 40);
    m_cbGroup->setAccessibleName(tr("Battle group"));
    outer->addWidget(m_cbGroup);

    auto* membersBox = new QGroupBox(this);
    membersBox->setObjectName(QStringLiteral("fraMembers"));
    auto* membersLayout = new QVBoxLayout(membersBox);
    auto* membersLabel = new QLabel(tr("Members:"), membersBox);
    membersLabel->setObjectName(QStringLiteral("lblMembers"));
    m_membersText = textBox(membersBox, QStringLiteral("txtMembers"));
    m_membersText->setReadOnly(true);
    m_membersText->hide(); // holds the grid's members as text, for the edit marks
    membersLabel->setBuddy(m_membersText);
    membersLayout->addWidget(membersLabel);
    m_members = new EntryGrid(membersBox, QStringLiteral("grdMembers"), QStringLiteral("txtCount"),
                              QStringLiteral("cbMember"), QStringLiteral("cmdAddEntry"),
                              QStringLiteral("cmdRemoveEntry"), {tr("Count"), tr("Enemy")});
    m_members->grid->setAccessibleName(tr("Members"));
    membersLayout->addWidget(m_members->grid, 1);
    auto* entryButtons = new QHBoxLayout;
    m_lblRoom = new QLabel(membersBox);
    m_lblRoom->setObjectName(QStringLiteral("lblRoom"));
    entryButtons->addWidget(m_lblRoom, 1);
    entryButtons->addWidget(m_members->add);
    entryButtons->addWidget(m_members->remove);
    membersLayout->addLayout(entryButtons);
    m_lblDamage = new QLabel(membersBox);
    m_lblDamage->setObjectName(QStringLiteral("lblDamage"));
    m_lblDamage->setWordWrap(true);
    membersLayout->addWidget(m_lblDamage);
    outer->addWidget(membersBox, 1);

    auto* battleBox = new QGroupBox(tr("Battle"), this);
    battleBox->setObjectName(QStringLiteral("fraBattle"));
    auto* form = new QFormLayout(battleBox);
    m_txtRunAwayFlag = textBox(battleBox, QStringLiteral("txtRunAwayFlag"));
    m_txtRunAwayFlagState = textBox(battleBox, QStringLiteral("txtRunAwayFlagState"));
    m_cbLetterbox = pickList(battleBox, QStringLiteral("cbLetterboxStyle"), 12);
    // The field builds its list of choices from a record, and no group is loaded yet, so a zeroed
    // record of the right size is handed to it.
    const std::vector<Byte> empty(static_cast<std::size_t>(groupTable().recordSize), 0);
    setValueRows(m_cbLetterbox,
                 toQStringList(fieldOf(groupTable(), "letterbox_style").rows(empty, {})));
    m_txtLayer1 = textBox(battleBox, QStringLiteral("txtLayer1"));
    m_txtLayer2 = textBox(battleBox, QStringLiteral("txtLayer2"));
    int element = 0;
    // The order of these pairs sets both the row order of the form and the running element number
    // each label gets, from 0 to 4.
    for (const auto& [text, control] :
         {std::pair{tr("Run-away flag:"), static_cast<QWidget*>(m_txtRunAwayFlag)},
          std::pair{tr("Runs away when the flag is:"),
                    static_cast<QWidget*>(m_txtRunAwayFlagState)},
          std::pair{tr("Letterbox style:"), static_cast<QWidget*>(m_cbLetterbox)},
          std::pair{tr("Background layer 1:"), static_cast<QWidget*>(m_txtLayer1)},
          std::pair{tr("Background layer 2:"), static_cast<QWidget*>(m_txtLayer2)}})
        form->addRow(fieldLabel(battleBox, element++, text, control), control);
    outer->addWidget(battleBox);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* tableView = addTableView(buttons, this, QStringLiteral("battle_entries"));
    QPushButton* apply = addApply(buttons, this);
    outer->addLayout(buttons);
    UsedByPanel* usedBy = addUsedBy(buttons, 1, outer);
    // Tab follows the layout: the chooser, the entries and their buttons, the battle fields,
    // the buttons at the bottom.
    chainTabOrder({m_cbGroup, m_members->grid});
    // This call has to stand between the two chains. The first one ends at the grid, this one
    // leads through the rows to the Add and Remove buttons, and the second picks up again at
    // Remove.
    m_members->chainTabs();
    chainTabOrder({m_members->remove, m_txtRunAwayFlag, m_txtRunAwayFlagState, m_cbLetterbox,
                   m_txtLayer1, m_txtLayer2, usedBy->button(), tableView, apply});
}

// Reads the encounter data afresh and rebuilds the chooser, but leaves the fields and the m_loaded
// copies alone. Those copies must keep describing what the user was shown, or applyEdits could not
// notice a change made elsewhere.
void frmBattleGroup::reloadRows()
{
    m_image = readEncounters(m_rom);
    const QStringList rows = battleGroupRows(m_image);
    // Replacing the rows moves the chooser's index about. With its signals blocked, that does not
    // look like the user choosing another group.
    const QSignalBlocker block(m_cbGroup);
    const int current = m_cbGroup->currentIndex();
    setValueRows(m_cbGroup, rows);
    // The index was taken before the rows were replaced. A chooser that had no selection yet gives
    // -1 and starts at row 0.
    m_cbGroup->setCurrentIndex(current < 0 ? 0 : current);
}

// Reads everything first and checks the three results together, so the m_loaded fields are
// replaced either all at once or not at all. After a failure they still hold the previous group,
// although m_image already holds the new read.
RomStatus frmBattleGroup::readRecord(int group)
{
    m_image = readEncounters(m_rom);
    RomStatus recordRead = RomStatus::success();
    RomStatus layerRead = RomStatus::success();
    std::vector<Byte> record = readTableRecord(m_rom, groupTable(), group, recordRead);
    std::vector<Byte> layers = readTableRecord(m_rom, layerTable(), group, layerRead);
    for (const RomStatus& s : {m_image.status, recordRead, layerRead}) {
        if (!s.ok())
            return s;
    }
    m_loadedRecord = std::move(record);
    m_loadedLayers = std::move(layers);
    m_loadedMembers = m_image.lists.at(static_cast<std::size_t>(group)).members;
    return RomStatus::success();
}

EditorSkeleton::Record frmBattleGroup::recordOf(int group) const
{
    return Record{QStringLiteral("battle_entries"), group};
}

// Relies on readRecord having succeeded for the same group: the members come from m_image, the
// other fields from the loaded record bytes.
void frmBattleGroup::fillForm(int group)
{
    const encounters::MemberList& list = m_image.lists.at(static_cast<std::size_t>(group));
    {
        QList<EntryGrid::Row> rows;
        // Enemy numbers start at 1 and list rows at 0, so enemy 5 selects row 4. shownMembers adds
        // the 1 back.
        for (const encounters::Member& m : list.members)
            rows.append(EntryGrid::Row{QString::number(m.count), m.enemy - 1});
        // The callback is set aside while the rows are replaced and put back afterwards. The
        // single onMembersChanged call at the end of this method then brings the labels, buttons
        // and text up to date for the finished grid.
        auto changed = std::move(m_members->changed);
        m_members->setRows(rows);
        m_members->changed = std::move(changed);
    }
    // A non-empty damage text marks a member list that could not be taken as it stands. Only the
    // grid is locked for it; the battle fields below stay editable.
    const bool damaged = !list.damage.empty();
    m_members->grid->setEnabled(!damaged);
    m_lblDamage->setText(damaged ? QString::fromStdString(list.damage) +
                                       tr(": this list is not editable.")
                                 : QString());
    m_lblDamage->setVisible(damaged);
    const std::vector<Byte>& record = m_loadedRecord;
    const std::vector<Byte>& layers = m_loadedLayers;
    m_txtRunAwayFlag->setText(
        QString::fromStdString(fieldOf(groupTable(), "run_away_flag").text(record)));
    m_txtRunAwayFlagState->setText(
        QString::fromStdString(fieldOf(groupTable(), "run_away_flag_state").text(record)));
    showValue(m_cbLetterbox,
              static_cast<int>(fieldOf(groupTable(), "letterbox_style").value(record)));
    m_txtLayer1->setText(QString::fromStdString(fieldOf(layerTable(), "layer1").text(layers)));
    m_txtLayer2->setText(QString::fromStdString(fieldOf(layerTable(), "layer2").text(layers)));
    m_membersText->setText(
        QString::fromStdString(encounters::memberWords(list.members, m_image.enemyNames)));
    onMembersChanged();
}

// Turns the grid rows into members. A row with an unusable count is left out and described in
// refusals, so the result can be shorter than the grid and must not be planned or written unless
// refusals is empty.
std::vector<encounters::Member> frmBattleGroup::shownMembers(QStringList& refusals) const
{
    std::vector<encounters::Member> members;
    const QList<EntryGrid::Row> rows = m_members->rows();
    for (qsizetype r = 0; r < rows.size(); ++r) {
        bool ok = false;
        const uint count = rows[r].number.trimmed().toUInt(&ok);
        // 255 and a new 0 go on to the plan, which names why they are refused.
        if (!ok || count > 255) {
            refusals.append(tr("Entry %1: the count \"%2\" is not a count from 1 to 254.")
                                .arg(r + 1)
                                .arg(rows[r].number));
            continue;
        }
        members.push_back(encounters::Member{static_cast<Byte>(count),
                                             static_cast<std::uint16_t>(rows[r].choice + 1)});
    }
    return members;
}

void frmBattleGroup::onMembersChanged()
{
    // Nothing to tell while no group is shown, or when the last read of the file failed.
    const int group = shownRow();
    if (group < 0 || static_cast<std::size_t>(group) >= m_image.lists.size())
        return;
    const encounters::MemberList& list = m_image.lists.at(static_cast<std::size_t>(group));
    // An entry takes 3 bytes and one of the owned bytes is set aside. A list that owns 10 bytes
    // has room for (10 - 1) / 3 = 3 entries, and one that owns 12 also gets 3, since the division
    // rounds down.
    const int fit = list.damage.empty() ? static_cast<int>((list.owned - 1) / 3) : 0;
    // This counts grid rows, not valid members, so a row whose count is still being typed already
    // takes up its place.
    const int shown = m_members->grid->rowCount();
    m_lblRoom->setText(tr("%1 of at most %2 entries").arg(shown).arg(fit));
    m_members->add->setEnabled(list.damage.empty() && shown < fit);
    m_members->remove->setEnabled(list.damage.empty() && shown > 0);
    QStringList refusals;
    const std::vector<encounters::Member> members = shownMembers(refusals);
    // What the grid holds, as text: a row that is no member yet still counts as a change.
    QString text = QString::fromStdString(encounters::memberWords(members, m_image.enemyNames));
    if (!refusals.isEmpty())
        text += QStringLiteral(" (") + refusals.join(QLatin1Char(' ')) + QLatin1Char(')');
    m_membersText->setText(text);
}

// Works in a fixed order: collect the edits, read the file again, gather every refusal, ask about
// a change made elsewhere, then commit. Each early return leaves the file untouched and the user's
// entries on the form.
bool frmBattleGroup::applyEdits()
{
    const int group = shownRow();
    if (group < 0)
        return false;
    QStringList refusals;
    const std::vector<encounters::Member> members = shownMembers(refusals);
    const EncounterImage now = readEncounters(m_rom);
    RomStatus recordRead = RomStatus::success();
    RomStatus layerRead = RomStatus::success();
    std::vector<Byte> record = readTableRecord(m_rom, groupTable(), group, recordRead);
    std::vector<Byte> layers = readTableRecord(m_rom, layerTable(), group, layerRead);
    for (const RomStatus& s : {now.status, recordRead, layerRead}) {
        if (!s.ok()) {
            reportReadFailure(s);
            return false;
        }
    }
    const tables::NameLists names;
    // Stores one field's text into the given record bytes. storeCell answers with the reason it
    // refused, or with an empty string when it stored the value; the reasons are collected so that
    // one message can list them all.
    const auto store = [&](const tables::TableDescription& table, const char* key,
                           const QString& text, std::vector<Byte>& bytes) {
        const std::string why =
            transfer::storeCell(fieldOf(table, key), text.trimmed().toStdString(), bytes, names);
        if (!why.empty())
            refusals.append(tr("%1: \"%2\" %3")
                                .arg(QString::fromStdString(fieldOf(table, key).label), text,
                                     QString::fromStdString(why)));
    };
    // The edits go into copies of the bytes just read, not of the ones loaded earlier. Parts of
    // the records that have no control here thus keep the file's present values, and the untouched
    // originals serve for the comparisons below.
    std::vector<Byte> newRecord = record;
    std::vector<Byte> newLayers = layers;
    store(groupTable(), "run_away_flag", m_txtRunAwayFlag->text(), newRecord);
    store(groupTable(), "run_away_flag_state", m_txtRunAwayFlagState->text(), newRecord);
    store(groupTable(), "letterbox_style", QString::number(shownValue(m_cbLetterbox)), newRecord);
    store(layerTable(), "layer1", m_txtLayer1->text(), newLayers);
    store(layerTable(), "layer2", m_txtLayer2->text(), newLayers);
    const encounters::MemberList& nowList = now.lists.at(static_cast<std::size_t>(group));
    encounters::Plan plan;
    // Planning is skipped when a row or field was refused, because the member list may then lack
    // rows. It is also skipped when the list already matches the file, which leaves the plan
    // without writes.
    if (refusals.isEmpty() && members != nowList.members)
        plan = encounters::planMembers(now.lists, group, members);
    for (const std::string& r : plan.refusals)
        refusals.append(QString::fromStdString(r));
    if (!refusals.isEmpty()) {
        m_prompts.showError(this,
                            tr("Nothing was written:\n\n") + refusals.join(QLatin1Char('\n')));
        return false;
    }
    // Another program (or window) changed this group since it was shown.
    if (record != m_loadedRecord || layers != m_loadedLayers ||
        nowList.members != m_loadedMembers) {
        const QString what = tr("battle group %1 (it holds %2 now)")
                                 .arg(group)
                                 .arg(QString::fromStdString(
                                     encounters::memberWords(nowList.members, now.enemyNames)));
        if (!writeOverChange(what))
            return false;
    }
    // Both records and the planned member writes travel in one write set, so the edit is committed
    // as one step. A record whose bytes did not change adds no write.
    WriteSet step;
    step.table = "battle_entries";
    step.records = {group};
    if (newRecord != record)
        step.writes.push_back(PendingWrite{groupTable().recordPosition(group), newRecord});
    if (newLayers != layers)
        step.writes.push_back(PendingWrite{layerTable().recordPosition(group), newLayers});
    for (PendingWrite& w : plan.step.writes)
        step.writes.push_back(std::move(w));
    if (!commit(step))
        return false;
    // The group number was saved at the top, so the same group is loaded again and the next Apply
    // compares against what was just written.
    reloadRows();
    load(group);
    return true;
}

// A number outside the chooser's rows leaves the current group in place, and a field name that
// matches none of the tests puts the focus on the member grid.
void frmBattleGroup::showRecord(int number, const QString& field)
{
    if (number >= 0 && number < m_cbGroup->count())
        m_cbGroup->setCurrentIndex(number);
    QWidget* focus = m_members->grid;
    if (field == QLatin1String("run_away_flag"))
        focus = m_txtRunAwayFlag;
    else if (field == QLatin1String("run_away_flag_state"))
        focus = m_txtRunAwayFlagState;
    else if (field == QLatin1String("letterbox_style"))
        focus = m_cbLetterbox;
    else if (field == QLatin1String("layer1"))
        focus = m_txtLayer1;
    else if (field == QLatin1String("layer2"))
        focus = m_txtLayer2;
    focus->setFocus();
}

} // namespace tervik
