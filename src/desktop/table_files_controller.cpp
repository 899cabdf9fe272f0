/*
 * Moves table data between the open image and CSV or JSON files. Export takes a snapshot of the
 * image, turns one table or encounter set (CSV) or all that the image holds (JSON) into text, and
 * writes that out. Import reads the file, plans its writes against a snapshot and may plan again
 * after asking which table is meant or when unknown columns can be dropped. The image itself is
 * touched at the very end, by one commit after the user has agreed to the listed changes.
 * Cancelling a file, table or confirmation prompt ends the operation without writing.
 */
#include "desktop/table_files_controller.h"

#include "core/compare/image_diff.h"
#include "core/encounters/encounter_changes.h"
#include "core/files/input_file.h"
#include "core/files/output_file.h"
#include "core/transfer/table_files.h"
#include "desktop/desktop_session.h"
#include "prompts/user_prompts.h"
#include "widgets/editor_support.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QStatusBar>

namespace tervik {

TableFilesController::TableFilesController(DesktopContext& context, QAction* exportAction,
                                           QAction* importAction, QObject* parent)
    : QObject(parent), m_context(context)
{
    connect(exportAction, &QAction::triggered, this, &TableFilesController::exportTables);
    connect(importAction, &QAction::triggered, this, &TableFilesController::importTables);
    m_context.session.offerWhileOpen({exportAction, importAction});
}

namespace {
// Every table's title, in the order of the descriptions.
QStringList tableTitles()
{
    // The order is a contract with exportTables, which turns a chosen index back into a table or a
    // set: tables first, then sets, each in the order of its own list.
    QStringList titles;
    for (const tables::TableDescription* t : tables::allTables())
        titles.append(QString::fromStdString(t->title));
    // Then the encounter data's sets.
    for (const std::string& set : transfer::encounterSets())
        titles.append(QString::fromStdString(encounters::setTitle(set)));
    return titles;
}
} // namespace

// Checks that the image reaches the data before exporting it, because a shorter image can lack
// whole tables or the encounter data.
void TableFilesController::exportTables()
{
    RomFile* rom = m_context.session.rom();
    if (!rom)
        return;
    const QString path = m_context.prompts.chooseExportFile(&m_context.frame);
    if (path.isEmpty())
        return;
    const std::string filePath = QFile::encodeName(path).toStdString();
    // A name with no known ending is written as CSV, under the name as given. Import has no such
    // fallback and refuses the file.
    const transfer::Format format =
        transfer::formatOfPath(filePath).value_or(transfer::Format::Csv);
    // The checks and the exported text all come from this one snapshot, so they describe the same
    // state of the image.
    const auto image = compare::ImageSnapshot::read(*rom);
    if (!image.snapshot) {
        m_context.prompts.showError(&m_context.frame, QString::fromLocal8Bit(image.error));
        return;
    }
    std::string text;
    QString what = tr("all tables");
    if (format == transfer::Format::Csv) {
        const QStringList titles = tableTitles();
        const int chosen = m_context.prompts.chooseTable(
            &m_context.frame, tr("A CSV file holds one table. Which one?"), titles);
        // A negative index means that the user chose no table.
        if (chosen < 0)
            return;
        // Indexes from tableCount on are encounter sets. With 30 tables, a choice of 29 is the
        // last table and a choice of 32 is set 2 (32 - 30).
        const auto tableCount = static_cast<int>(tables::allTables().size());
        if (chosen >= tableCount) {
            if (!encounters::holdsEncounters(image.snapshot->game())) {
                m_context.prompts.showError(&m_context.frame,
                                            tr("The image ends before the encounter data."));
                return;
            }
            text = transfer::exportSetCsv(
                *image.snapshot,
                transfer::encounterSets().at(static_cast<std::size_t>(chosen - tableCount)));
        } else {
            const tables::TableDescription& table = *tables::allTables().at(chosen);
            if (!image.snapshot->holds(table)) {
                m_context.prompts.showError(
                    &m_context.frame, QString::fromLocal8Bit(image.snapshot->pastTheEnd(table)));
                return;
            }
            text = transfer::exportCsv(*image.snapshot, table);
        }
        what = titles.at(chosen);
    } else {
        // Every table the file reaches; those it does not are left out, and said so.
        std::vector<const tables::TableDescription*> held;
        QStringList leftOut;
        for (const tables::TableDescription* table : tables::allTables()) {
            if (image.snapshot->holds(*table))
                held.push_back(table);
            else
                leftOut.append(QString::fromLocal8Bit(image.snapshot->pastTheEnd(*table)));
        }
        // A copy, so that it can be emptied below when the image holds no encounter data.
        std::vector<std::string> sets = transfer::encounterSets();
        if (!encounters::holdsEncounters(image.snapshot->game())) {
            sets.clear();
            leftOut.append(tr("The encounter data, which the image ends before."));
        }
        // This message informs and does not stop the export: the file is still written with what
        // the image holds.
        if (!leftOut.isEmpty())
            m_context.prompts.showError(&m_context.frame,
                                        tr("Left out of the export:\n%1").arg(leftOut.join(u'\n')));
        text = transfer::exportJson(*image.snapshot, held, sets);
    }
    // The save dialog asked before replacing a file; the open image is never written over.
    const std::span<const Byte> bytes(reinterpret_cast<const Byte*>(text.data()), text.size());
    if (const std::string why =
            files::writeNewFile(filePath, bytes, files::OutputRules{true, {rom->path()}});
        !why.empty()) {
        m_context.prompts.showError(&m_context.frame,
                                    tr("Could not write %1: %2. Nothing was written.")
                                        .arg(path, QString::fromLocal8Bit(why)));
        return;
    }
    m_context.frame.statusBar()->showMessage(
        tr("Exported: %1 to %2").arg(what, QFileInfo(path).fileName()));
}

// Nothing reaches the image before the commit at the end; each earlier return leaves it as it was.
void TableFilesController::importTables()
{
    RomFile* rom = m_context.session.rom();
    if (!rom)
        return;
    const QString path = m_context.prompts.chooseImportFile(&m_context.frame);
    if (path.isEmpty())
        return;
    const std::optional<transfer::Format> format =
        transfer::formatOfPath(QFile::encodeName(path).toStdString());
    if (!format) {
        m_context.prompts.showError(&m_context.frame,
                                    tr("%1 is not a table file: its name ends neither in .csv nor "
                                       "in .json.")
                                        .arg(path));
        return;
    }
    const files::Input contents = files::readInputFile(QFile::encodeName(path).toStdString());
    if (!contents.ok) {
        m_context.prompts.showError(&m_context.frame, QString::fromLocal8Bit(contents.error));
        return;
    }
    const auto image = compare::ImageSnapshot::read(*rom);
    if (!image.snapshot) {
        m_context.prompts.showError(&m_context.frame, QString::fromLocal8Bit(image.error));
        return;
    }
    // A view into contents.bytes, not a copy: contents must stay alive and unchanged until the
    // last planImport call.
    const std::string_view text(reinterpret_cast<const char*>(contents.bytes.data()),
                                contents.bytes.size());
    std::string tableKey; // named by the header, or chosen below
    // The first attempt passes no table key, so the table has to follow from the file itself.
    transfer::ImportPlan plan = transfer::planImport(*image.snapshot, text, *format);
    // The case is recognised by the opening words of the first refusal. Rewording that message in
    // the planner without changing it here would end the question, and the refusal would be shown
    // as an error instead. front() needs a failed plan to carry at least one refusal.
    if (!plan.ok() && *format == transfer::Format::Csv &&
        plan.refusals.front().rfind("The header fits", 0) == 0) {
        // A header that does not name one table: the user names it, among those it fits.
        std::vector<const tables::TableDescription*> choices;
        for (const std::string& key : plan.fittingTables)
            choices.push_back(tables::findTable(key));
        // When the planner names no fitting table, the user picks from all of them.
        if (choices.empty())
            choices = tables::allTables();
        QStringList titles;
        for (const tables::TableDescription* t : choices)
            titles.append(QString::fromStdString(t->title));
        const int chosen = m_context.prompts.chooseTable(
            &m_context.frame, tr("Which table does %1 hold?").arg(QFileInfo(path).fileName()),
            titles);
        if (chosen < 0)
            return;
        tableKey = choices.at(static_cast<std::size_t>(chosen))->key;
        // The whole plan is made again, since the first one was refused before a table was known.
        plan = transfer::planImport(*image.snapshot, text, *format, tableKey);
    }
    // Columns that are no fields, and nothing else refused: the preview offers to ignore them.
    QStringList ignored;
    // Equal counts mean that the unknown columns are the sole refusals. Two unknown columns and
    // two refusals lead to a second plan; a third refusal, such as a bad cell, keeps the plan
    // refused.
    if (!plan.ok() && !plan.unknownColumns.empty() &&
        plan.refusalCount == plan.unknownColumns.size()) {
        for (const std::string& column : plan.unknownColumns)
            ignored.append(QString::fromStdString(column));
        // tableKey goes along so that a table chosen above still holds; it is empty when the
        // header settled the matter. The last argument lets the planner pass over the unknown
        // columns.
        plan = transfer::planImport(*image.snapshot, text, *format, tableKey, true);
    }
    if (!plan.ok()) {
        QString message = tr("Nothing was imported. These cells cannot be stored as they are:\n");
        for (const std::string& refusal : plan.refusals)
            message += QStringLiteral("\n") + QString::fromStdString(refusal);
        // refusalCount counts all refusals while refusals may list fewer: 25 counted and 20 listed
        // end in "and 5 more".
        if (plan.refusalCount > plan.refusals.size())
            message += tr("\n... and %1 more.").arg(plan.refusalCount - plan.refusals.size());
        m_context.prompts.showError(&m_context.frame, message);
        return;
    }
    // A file that matches the image yields no writes, so there is nothing to confirm and no step
    // is added.
    if (plan.step.writes.empty()) {
        m_context.frame.statusBar()->showMessage(
            QString::fromStdString(transfer::importSummary(plan)));
        return;
    }
    QStringList lines;
    for (const compare::Change& change : plan.changes)
        lines.append(QString::fromStdString(compare::changeLine(change)));
    for (const encounters::EncounterChange& change : plan.encounterChanges)
        lines.append(QString::fromStdString(change.line()));
    for (const std::string& note : plan.notes)
        lines.append(QString::fromStdString(note));
    // The ignored columns are passed along with the changes, so the user agrees to both before
    // anything is written.
    if (!m_context.prompts.confirmChanges(
            &m_context.frame,
            tr("Importing %1 changes %2.")
                .arg(QFileInfo(path).fileName(),
                     QString::fromStdString(transfer::importChanges(plan))),
            lines, ignored))
        return;
    // All writes go in as a single step, so tables and encounter data from one file are not
    // committed separately.
    if (const RomStatus status = rom->commit(plan.step); !status.ok())
        reportWriteFailure(m_context.prompts, &m_context.frame, *rom, status,
                           *m_context.session.events());
}

} // namespace tervik
