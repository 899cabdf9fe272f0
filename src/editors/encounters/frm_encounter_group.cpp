/*
 * Edits one encounter group: an event flag, two chances and two weighted lists of battle groups.
 * readRecord keeps the group in m_loaded, fillForm shows it, and shownGroup builds a changed group
 * from the form, both for the live totals in onListsChanged and for applyEdits. Apply reads the
 * file again, has the change planned against the file's present groups, and commits the plan as
 * one step. A group has to fit the bytes it owns, so both lists draw on one shared budget.
 * m_loaded stays as it was shown while reloadRows refreshes m_image, which lets applyEdits detect
 * a change made elsewhere.
 */
#include "editors/encounters/frm_encounter_group.h"

#include "core/encounters/encounter_changes.h"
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

// Compares only what the form can edit. Fields such as owned and damage are left out, so a
// difference there alone does not count as a change of the group.
bool sameGroup(const encounters::EncounterGroup& a, const encounters::EncounterGroup& b)
{
    return a.eventFlag == b.eventFlag && a.chance == b.chance &&
           a.alternativeChance == b.alternativeChance && a.listA == b.listA && a.listB == b.listB;
}

// The bytes a group needs as the form holds it.
std::int64_t bytesNeeded(const encounters::EncounterGroup& e)
{
    // The group takes 4 fixed bytes plus 3 for each entry, but a list counts only while its chance
    // is not 0. With chance 10 and two entries in list A, and chance 0 with three in list B, that
    // is 4 + 6 + 0 = 10 bytes.
    return 4 + (e.chance != 0 ? 3 * static_cast<std::int64_t>(e.listA.size()) : 0) +
           (e.alternativeChance != 0 ? 3 * static_cast<std::int64_t>(e.listB.size()) : 0);
}

} // namespace

frmEncounterGroup::frmEncounterGroup(RomFile& rom, UserPrompts& prompts, ImageEvents& events,
                                     QWidget* parent)
    : EditorSkeleton(rom, prompts, events, QStringLiteral("frmEncounterGroup"),
                     tr("Encounter Groups"), parent)
{

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    m_cbEncounter = pickList(this, QStringLiteral("cbEncounter"), 40);
    m_cbEncounter->setAccessibleName(tr("Encounter group"));
    outer->addWidget(m_cbEncounter);
    auto* chances = new QGroupBox(tr("How often"), this);
    chances->setObjectName(QStringLiteral("fraChances"));
    auto* form = new QFormLayout(chances);
    m_txtChance = textBox(chances, QStringLiteral("txtChance"));
    m_txtEventFlag = textBox(chances, QStringLiteral("txtEventFlag"));
    m_txtAlternativeChance = textBox(chances, QStringLiteral("txtAlternativeChance"));
    int element = 0;
    for (const auto& [text, control] :
         {std::pair{tr("Chance (percent, list A):"), m_txtChance},
          std::pair{tr("Event flag:"), m_txtEventFlag},
          std::pair{tr("Chance while the flag is set (percent, list B):"), m_txtAlternativeChance}})
        form->addRow(fieldLabel(chances, element++, text, control), control);
    outer->addWidget(chances);

    const QString letters[] = {QStringLiteral("A"), QStringLiteral("B")};
    // Index 0 is list A and index 1 is list B here and in the rest of the class. The letter also
    // ends the object names, as in grdListA and grdListB, which keeps the two sets of widgets
    // apart.
    for (int k = 0; k < 2; ++k) {
        auto* box = new QGroupBox(this);
        box->setObjectName(QStringLiteral("fraList%1").arg(letters[k]));
        auto* layout = new QVBoxLayout(box);
        auto* label = new QLabel(tr("List %1:").arg(letters[k]), box);
        label->setObjectName(QStringLiteral("lblList%1").arg(letters[k]));
        m_listText[k] = textBox(box, QStringLiteral("txtList%1").arg(letters[k]));
        // This box is never shown. It carries the grid's contents as text, so that the edit marks
        // can watch a grid as if it were a plain text field.
        m_listText[k]->setReadOnly(true);
        m_listText[k]->hide();
        label->setBuddy(m_listText[k]);
        layout->addWidget(label);
        m_lists[k] = new EntryGrid(box, QStringLiteral("grdList%1").arg(letters[k]),
                                   QStringLiteral("txtWeight%1").arg(letters[k]),
                                   QStringLiteral("cbBattleGroup%1").arg(letters[k]),
                                   QStringLiteral("cmdAdd%1").arg(letters[k]),
                                   QStringLiteral("cmdRemove%1").arg(letters[k]),
                                   {tr("Weight"), tr("Battle group")});
        layout->addWidget(m_lists[k]->grid, 1);
        auto* row = new QHBoxLayout;
        m_lblSum[k] = new QLabel(box);
        m_lblSum[k]->setObjectName(QStringLiteral("lblSum%1").arg(letters[k]));
        row->addWidget(m_lblSum[k], 1);
        row->addWidget(m_lists[k]->add);
        row->addWidget(m_lists[k]->remove);
        layout->addLayout(row);
        outer->addWidget(box, 1);
    }
    m_lblRoom = new QLabel(this);
    m_lblRoom->setObjectName(QStringLiteral("lblRoom"));
    outer->addWidget(m_lblRoom);
    m_lblDamage = new QLabel(this);
    m_lblDamage->setObjectName(QStringLiteral("lblDamage"));
    m_lblDamage->setWordWrap(true);
    outer->addWidget(m_lblDamage);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* apply = addApply(buttons, this);
    outer->addLayout(buttons);
    UsedByPanel* usedBy = addUsedBy(buttons, 1, outer);
    // Tab follows the layout: the chooser, the chances, list A, list B, the buttons.
    chainTabOrder(
        {m_cbEncounter, m_txtChance, m_txtEventFlag, m_txtAlternativeChance, m_lists[0]->grid});
    // Each grid's own chain ends at its Remove button, so the surrounding chains have to be made
    // in this order, each one starting where the last one stopped.
    m_lists[0]->chainTabs();
    chainTabOrder({m_lists[0]->remove, m_lists[1]->grid});
    m_lists[1]->chainTabs();
    chainTabOrder({m_lists[1]->remove, usedBy->button(), apply});

    watch({m_txtChance, m_txtEventFlag, m_txtAlternativeChance, m_listText[0], m_listText[1]});
    // The link offset keeps its default of 0, because battle groups are numbered from 0 and row k
    // of the list is group k.
    for (EntryGrid* grid : m_lists) {
        grid->changed = [this] { onListsChanged(); };
        grid->events = &m_events;
        grid->linkTable = QStringLiteral("battle_entries");
    }
    // Both chances decide whether their list counts towards the bytes needed, so typing in them
    // has to refresh the totals too. The event flag affects neither the sums nor the size and is
    // not connected.
    for (QLineEdit* box : {m_txtChance, m_txtAlternativeChance})
        connect(box, &QLineEdit::textChanged, this, [this] { onListsChanged(); });
    setChooser(m_cbEncounter);
    // A change to battle groups or enemies alters only the names shown in the lists, so the rows
    // are renamed without picking the group again. Only a change to the encounter groups
    // themselves, or one without a table name, can lead to a new pick.
    const auto follow = [this](const QString& table, const QList<int>& numbers) {
        if (table == QLatin1String("encounter_groups") || table.isEmpty()) {
            reloadRows();
            if (table.isEmpty() || numbers.contains(shownRow()))
                pick(shownRow());
        } else if (table == QLatin1String("battle_entries") ||
                   table == QLatin1String("battle_members") || table == QLatin1String("enemies")) {
            reloadRows(); // the battle groups' names follow their members
        }
    };
    followSteps(follow, true);

    // This must run before the first pick, since it gives both grids the choices that their rows
    // are built from.
    reloadRows();
    m_cbEncounter->setCurrentIndex(0);
    pick(0);
}

// Refreshes every list of names from the file, both the chooser and the drop-downs in the existing
// grid rows, without touching the numbers typed on the form.
void frmEncounterGroup::reloadRows()
{
    m_image = readEncounters(m_rom);
    const QStringList groups = battleGroupRows(m_image);
    for (EntryGrid* grid : m_lists) {
        grid->choices = groups;
        for (int r = 0; r < grid->grid->rowCount(); ++r) {
            if (auto* list = qobject_cast<QComboBox*>(grid->grid->cellWidget(r, 1))) {
                // The selected value is read before the choices are replaced and selected again
                // afterwards. The signals are blocked meanwhile, so that a mere renaming is not
                // reported as an edit of the row.
                const QSignalBlocker block(list);
                const int value = shownValue(list);
                setValueRows(list, groups);
                showValue(list, value);
            }
        }
    }
    const QSignalBlocker block(m_cbEncounter);
    const int current = m_cbEncounter->currentIndex();
    setValueRows(m_cbEncounter, encounterGroupRows(m_image));
    m_cbEncounter->setCurrentIndex(current < 0 ? 0 : current);
}

RomStatus frmEncounterGroup::readRecord(int number)
{
    m_image = readEncounters(m_rom);
    if (!m_image.status.ok())
        return m_image.status;
    // A read can succeed and still yield no groups. Without this test the at() below would throw
    // instead of giving the user a reason.
    if (m_image.groups.empty())
        return RomStatus::failure("the image ends before the encounter groups");
    m_loaded = m_image.groups.at(static_cast<std::size_t>(number));
    return RomStatus::success();
}

EditorSkeleton::Record frmEncounterGroup::recordOf(int number) const
{
    return Record{QStringLiteral("encounter_groups"), number};
}

// The group number is not needed, because readRecord has already copied the group into m_loaded.
void frmEncounterGroup::fillForm(int)
{
    const encounters::EncounterGroup& e = m_loaded;
    m_txtEventFlag->setText(QString::number(e.eventFlag));
    // Setting a chance text can run onListsChanged while the grids still hold the previous group's
    // rows. The totals it shows are passing ones; the call at the end of this method works them
    // out again from the complete form.
    m_txtChance->setText(QString::number(e.chance));
    m_txtAlternativeChance->setText(QString::number(e.alternativeChance));
    for (int k = 0; k < 2; ++k) {
        QList<EntryGrid::Row> rows;
        for (const encounters::Weighted& w : k == 0 ? e.listA : e.listB)
            rows.append(EntryGrid::Row{QString::number(w.weight), w.group});
        auto changed = std::move(m_lists[k]->changed);
        m_lists[k]->setRows(rows);
        m_lists[k]->changed = std::move(changed);
    }
    const bool damaged = !e.damage.empty();
    // The Apply button is locked along with the fields, so a damaged group can be looked at but
    // not applied.
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_txtEventFlag, m_txtChance, m_txtAlternativeChance,
                                         m_lists[0]->grid, m_lists[1]->grid, applyButton()})
        w->setEnabled(!damaged);
    m_lblDamage->setText(damaged ? QString::fromStdString(e.damage) +
                                       tr(": this group is not editable.")
                                 : QString());
    m_lblDamage->setVisible(damaged);
    onListsChanged();
}

// Builds the group as the form shows it. Bad input is reported in refusals and replaced by 0 or
// left out, so the result is fit for planning only when refusals is empty, though onListsChanged
// may still use it for its totals.
encounters::EncounterGroup frmEncounterGroup::shownGroup(QStringList& refusals) const
{
    // Starting from the loaded group carries along the fields that have no control on the form,
    // such as owned and damage.
    encounters::EncounterGroup e = m_loaded;
    const auto number = [&refusals](QLineEdit* box, uint most, const QString& what) {
        bool ok = false;
        const uint value = box->text().trimmed().toUInt(&ok);
        // The limits passed in, 0xFFFF for the flag and 100 for the chances, fit the types the
        // callers cast to, so no accepted value loses bits.
        if (!ok || value > most) {
            refusals.append(
                tr("%1: \"%2\" is not a number from 0 to %3.").arg(what, box->text()).arg(most));
            return 0u;
        }
        return value;
    };
    e.eventFlag = static_cast<std::uint16_t>(number(m_txtEventFlag, 0xFFFF, tr("Event flag")));
    e.chance = static_cast<Byte>(number(m_txtChance, 100, tr("Chance")));
    e.alternativeChance =
        static_cast<Byte>(number(m_txtAlternativeChance, 100, tr("Chance while the flag is set")));
    for (int k = 0; k < 2; ++k) {
        std::vector<encounters::Weighted>& list = k == 0 ? e.listA : e.listB;
        list.clear();
        const QList<EntryGrid::Row> rows = m_lists[k]->rows();
        for (qsizetype r = 0; r < rows.size(); ++r) {
            bool ok = false;
            const uint weight = rows[r].number.trimmed().toUInt(&ok);
            if (!ok || weight > 8) {
                refusals.append(tr("List %1 entry %2: the weight \"%3\" is not a number from 0 "
                                   "to 8.")
                                    .arg(k == 0 ? QLatin1Char('A') : QLatin1Char('B'))
                                    .arg(r + 1)
                                    .arg(rows[r].number));
                continue;
            }
            // Unlike enemies in the battle group form, battle groups count from 0, so the row is
            // stored as the group number without an offset.
            list.push_back({static_cast<Byte>(weight), static_cast<std::uint16_t>(rows[r].choice)});
        }
    }
    return e;
}

// Recomputes the sums, the hidden texts, the bytes needed and the button states after any change
// to a list or a chance. It also runs on half-typed input and must not raise errors.
void frmEncounterGroup::onListsChanged()
{
    if (shownRow() < 0)
        return;
    // The refusals are dropped here; only applyEdits reports them. A chance that cannot be read
    // counts as 0 for now, so its list is labelled as not used.
    QStringList refusals;
    const encounters::EncounterGroup e = shownGroup(refusals);
    for (int k = 0; k < 2; ++k) {
        int sum = 0;
        // Text that is no number adds 0. Weights of 3 and 5 give the required 8, while 3 and an
        // empty box give 3 and bring up the reminder.
        for (const EntryGrid::Row& row : m_lists[k]->rows())
            sum += row.number.trimmed().toInt();
        const bool used = (k == 0 ? e.chance : e.alternativeChance) != 0;
        // An entry of weight 0 is part of the list, but the game never chooses it.
        QStringList never;
        const QList<EntryGrid::Row> rows = m_lists[k]->rows();
        for (qsizetype r = 0; r < rows.size(); ++r) {
            bool ok = false;
            // toUInt also returns 0 when it fails, so ok has to be tested as well, and after the
            // call that sets it. Otherwise an empty box would be listed as an entry of weight 0.
            if (rows[r].number.trimmed().toUInt(&ok) == 0 && ok)
                never.append(QString::number(r + 1));
        }
        QString words = used ? tr("Weights: %1 of 8%2")
                                   .arg(sum)
                                   .arg(sum == 8 ? QString() : tr(" (they must add up to 8)"))
                             : tr("Not used: its chance is 0");
        if (used && !never.isEmpty())
            words += (never.size() == 1 ? tr("; entry %1: 0 in 8: never chosen")
                                        : tr("; entries %1: 0 in 8: never chosen"))
                         .arg(never.join(QStringLiteral(", ")));
        m_lblSum[k]->setText(words);
        QString text;
        // The raw text of each row goes in, not its parsed value, so invalid input still counts as
        // a change. Weight 3 for group 12 and weight 5 for group 40 give "3/12 5/40 ".
        for (const EntryGrid::Row& row : m_lists[k]->rows())
            text += row.number + QLatin1Char('/') + QString::number(row.choice) + QLatin1Char(' ');
        m_listText[k]->setText(text);
        m_lists[k]->remove->setEnabled(m_lists[k]->grid->rowCount() > 0);
    }
    const std::int64_t needed = bytesNeeded(e);
    m_lblRoom->setText(tr("%1 of %2 bytes this group owns").arg(needed).arg(m_loaded.owned));
    // One more entry needs 3 bytes out of the budget both lists share. A group that owns 13 bytes
    // and needs 10 can still grow; at 11 both Add buttons are off.
    for (int k = 0; k < 2; ++k)
        m_lists[k]->add->setEnabled(m_loaded.damage.empty() && needed + 3 <= m_loaded.owned);
}

// Refusals are shown before the question about a change made elsewhere, so the user is asked to
// overwrite only when the edits could be written. Until commit succeeds, the file and the form
// stay as they are.
bool frmEncounterGroup::applyEdits()
{
    const int shown = shownRow();
    if (shown < 0)
        return false;
    QStringList refusals;
    const encounters::EncounterGroup changed = shownGroup(refusals);
    const EncounterImage now = readEncounters(m_rom);
    if (!now.status.ok()) {
        reportReadFailure(now.status);
        return false;
    }
    const encounters::EncounterGroup& inFile = now.groups.at(static_cast<std::size_t>(shown));
    encounters::Plan plan;
    // The comparison is with the group in the file now, not with the loaded one. If the form
    // already matches the file there is nothing to plan, and the plan keeps no writes.
    if (refusals.isEmpty() && !sameGroup(changed, inFile))
        plan = encounters::planEncounterGroup(now.groups, changed);
    for (const std::string& r : plan.refusals)
        refusals.append(QString::fromStdString(r));
    if (!refusals.isEmpty()) {
        m_prompts.showError(this,
                            tr("Nothing was written:\n\n") + refusals.join(QLatin1Char('\n')));
        return false;
    }
    // This is the other comparison: the file against what was loaded. A difference means the group
    // changed after it was shown, and the user has to agree before it is overwritten.
    if (!sameGroup(inFile, m_loaded) && !writeOverChange(tr("encounter group %1").arg(shown)))
        return false;
    plan.step.table = encounters::kEncounterGroupsKey;
    plan.step.records = {shown};
    if (!commit(plan.step))
        return false;
    // Reloading the rows first renews the names in the chooser and the grids; loading the group
    // then renews m_loaded, which the next Apply compares with.
    reloadRows();
    load(shown);
    return true;
}

// A number outside the chooser's rows is ignored. The two lists go by the names "list A" and "list
// B", and a field name that matches nothing leaves the focus on the chooser.
void frmEncounterGroup::showRecord(int number, const QString& field)
{
    if (number >= 0 && number < m_cbEncounter->count())
        m_cbEncounter->setCurrentIndex(number);
    QWidget* focus = m_cbEncounter;
    if (field == QLatin1String("chance"))
        focus = m_txtChance;
    else if (field == QLatin1String("event_flag"))
        focus = m_txtEventFlag;
    else if (field == QLatin1String("alternative_chance"))
        focus = m_txtAlternativeChance;
    else if (field == QLatin1String("list A"))
        focus = m_lists[0]->grid;
    else if (field == QLatin1String("list B"))
        focus = m_lists[1]->grid;
    focus->setFocus();
}

} // namespace tervik
