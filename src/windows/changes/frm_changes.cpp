/*
 * Takes a snapshot of the reference file and one of the open image, compares the two, and turns
 * each difference into a row of the list. setReference picks the file and leaves the work to
 * refresh, which the Refresh button also runs. Each row carries its table, record number and field
 * as data on its first column, and onRowActivated reads them back to emit recordRequested. Both
 * reads must succeed before anything on show is changed.
 */
#include "windows/changes/frm_changes.h"

#include "core/compare/image_diff.h"
#include "prompts/user_prompts.h"
#include "widgets/art.h"
#include "widgets/form_widgets.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tervik {

namespace {
QString text(const std::string& s)
{
    return QString::fromStdString(s);
}
} // namespace

// Builds the empty window only: nothing is compared here, so the list has no rows until
// setReference names a file.
frmChanges::frmChanges(RomFile& rom, UserPrompts& prompts, QWidget* parent)
    : QWidget(parent), m_rom(rom), m_prompts(prompts)
{
    setObjectName(QStringLiteral("frmChanges"));
    setWindowTitle(tr("Changes"));
    setWindowIcon(programIcon());

    auto* layout = new QVBoxLayout(this);
    m_lstChanges =
        reportList(this, QStringLiteral("lstChanges"),
                   {tr("Table"), tr("Record"), tr("Field"), tr("Reference"), tr("This Image")});
    m_lstChanges->header()->setStretchLastSection(true);
    layout->addWidget(m_lstChanges, 1);

    auto* bottom = new QHBoxLayout;
    m_lblOtherBytes = new QLabel(this);
    m_lblOtherBytes->setObjectName(QStringLiteral("lblOtherBytes"));
    bottom->addWidget(m_lblOtherBytes, 1);
    m_cmdRefresh = new QPushButton(tr("Refresh"), this);
    m_cmdRefresh->setObjectName(QStringLiteral("cmdRefresh"));
    bottom->addWidget(m_cmdRefresh);
    layout->addLayout(bottom);

    connect(m_cmdRefresh, &QPushButton::clicked, this, &frmChanges::refresh);
    // A double-click, or Enter on a row.
    connect(m_lstChanges, &QTreeWidget::itemActivated, this, &frmChanges::onRowActivated);
}

bool frmChanges::setReference(const QString& path)
{
    // refresh reads the path from m_reference, so the new one is stored before the call. When it
    // is refused the old path comes back, and a later Refresh still compares with the file the
    // rows came from.
    const QString previous = m_reference;
    m_reference = path;
    if (!refresh()) {
        m_reference = previous;
        return false;
    }
    return true;
}

bool frmChanges::refresh()
{
    // The path goes over in the system's 8-bit file name encoding, and the error text is decoded
    // as local 8-bit, unlike text(), which expects UTF-8.
    auto reference = compare::ImageSnapshot::load(QFile::encodeName(m_reference).toStdString());
    if (!reference.snapshot) {
        m_prompts.showError(this, QString::fromLocal8Bit(reference.error));
        return false;
    }
    auto image = compare::ImageSnapshot::read(m_rom);
    if (!image.snapshot) {
        m_prompts.showError(this, QString::fromLocal8Bit(image.error));
        return false;
    }
    const compare::Comparison comparison =
        compare::compareImages(*reference.snapshot, *image.snapshot);

    // Both images are read by now. The early returns above leave the former title, rows and byte
    // count as they were.
    setWindowTitle(tr("Changes from %1").arg(QFileInfo(m_reference).fileName()));
    // No repainting between the clearing and the new rows, so the list does not flash empty.
    m_lstChanges->setUpdatesEnabled(false);
    m_lstChanges->clear();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(comparison.changes.size()));
    for (const compare::Change& change : comparison.changes) {
        // Record number and name share a column: number 12 named "Slime" reads "12 Slime". The
        // name is put in last, so a percent sign in it is not taken for a placeholder.
        auto* row = new QTreeWidgetItem(
            {text(change.table->title),
             QStringLiteral("%1 %2").arg(change.number).arg(text(change.name)),
             text(change.field->label), text(change.reference), text(change.image)});
        row->setData(0, TableRole, text(change.table->key));
        row->setData(0, NumberRole, change.number);
        row->setData(0, FieldRole, text(change.field->key));
        row->setToolTip(2, text(change.field->key));
        rows.append(row);
    }
    // Encounter changes have no field description: the set stands in for the table key, and the
    // words of what changed serve as both the label and the field data.
    for (const encounters::EncounterChange& change : comparison.encounterChanges) {
        auto* row =
            new QTreeWidgetItem({text(encounters::setTitle(change.set)),
                                 QStringLiteral("%1 %2").arg(change.number).arg(text(change.name)),
                                 text(change.what), text(change.before), text(change.after)});
        row->setData(0, TableRole, text(change.set));
        row->setData(0, NumberRole, change.number);
        row->setData(0, FieldRole, text(change.what));
        rows.append(row);
    }
    m_lstChanges->addTopLevelItems(rows);
    m_lstChanges->setUpdatesEnabled(true);
    if (comparison.otherBytes > 0)
        m_lblOtherBytes->setText(text(compare::otherBytesLine(comparison.otherBytes)));
    else
        m_lblOtherBytes->setText(tr("No byte differs outside the tables."));
    if (comparison.changes.empty() && comparison.encounterChanges.empty())
        m_lstChanges->setToolTip(tr("No field of the tables differs."));
    return true;
}

void frmChanges::onRowActivated(QTreeWidgetItem* item)
{
    if (!item)
        return;
    emit recordRequested(item->data(0, TableRole).toString(), item->data(0, NumberRole).toInt(),
                         item->data(0, FieldRole).toString());
}

} // namespace tervik
