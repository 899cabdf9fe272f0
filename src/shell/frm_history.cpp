/*
 * Fills a list with the finished steps of an image's history and turns a click on the button into
 * a signal that carries the chosen step's id. The window reads the history but does not alter it:
 * whoever receives revertRequested does the reverting. Each row keeps its step's id under IdRole
 * in column 0, and both the button and refresh() find the step again through that id. The
 * constructor ends with the first refresh(); a later change of the history shows here only once
 * refresh() runs again.
 */
#include "shell/frm_history.h"

#include "core/history/image_history.h"
#include "core/history/step_words.h"
#include "shell/form_widgets.h"
#include "shell/shell_art.h"

#include <QHBoxLayout>
#include <QHeaderView>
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

frmHistory::frmHistory(RomFile& rom, history::ImageHistory& history, QWidget* parent)
    : QWidget(parent), m_rom(rom), m_history(history)
{
    setObjectName(QStringLiteral("frmHistory"));
    setWindowTitle(tr("History"));
    setWindowIcon(programIcon());
    auto* layout = new QVBoxLayout(this);
    m_lstHistory =
        reportList(this, QStringLiteral("lstHistory"),
                   {tr("Time (UTC)"), tr("What"), tr("Table"), tr("Record"), tr("Changes")});
    layout->addWidget(m_lstHistory, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cmdRevert = new QPushButton(tr("Revert to Before This"), this);
    m_cmdRevert->setObjectName(QStringLiteral("cmdRevert"));
    m_cmdRevert->setEnabled(false);
    buttons->addWidget(m_cmdRevert);
    layout->addLayout(buttons);

    // A null item means that no row is current, and the button needs one to take an id from.
    connect(m_lstHistory, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { m_cmdRevert->setEnabled(item != nullptr); });
    connect(m_cmdRevert, &QPushButton::clicked, this, [this] {
        if (QTreeWidgetItem* item = m_lstHistory->currentItem())
            emit revertRequested(item->data(0, IdRole).toULongLong());
    });
    refresh();
}

void frmHistory::refresh()
{
    // The id is remembered, not the item, because clear() below deletes the old rows. Without a
    // current row it is 0.
    const quint64 current = m_lstHistory->currentItem()
                                ? m_lstHistory->currentItem()->data(0, IdRole).toULongLong()
                                : 0;
    const tables::NameLists names = history::currentNames(m_rom);
    QList<QTreeWidgetItem*> rows;
    const auto& entries = m_history.entries();
    rows.reserve(static_cast<qsizetype>(entries.size()));
    QTreeWidgetItem* select = nullptr;
    // Walks from the last entry to the first, so the latest step becomes the top row.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->state != history::Entry::State::Done)
            continue;
        const history::StepWords words = history::describeStep(*it, m_rom, names);
        QString what = text(words.what);
        if (!m_history.isInPlace(m_rom, *it))
            what += tr(" (no longer in the image)");
        auto* row = new QTreeWidgetItem(
            {text(it->time), what, text(words.table), text(words.records), text(words.changes())});
        row->setData(0, IdRole, QVariant::fromValue<quint64>(it->id));
        row->setToolTip(4, text(words.changes()));
        // If the remembered step is no longer listed, select stays null and no row is chosen for
        // the user.
        if (it->id == current)
            select = row;
        rows.append(row);
    }
    // Painting is held back while the list is emptied and refilled, so the empty list does not
    // flash up.
    m_lstHistory->setUpdatesEnabled(false);
    m_lstHistory->clear();
    m_lstHistory->addTopLevelItems(rows);
    m_lstHistory->setUpdatesEnabled(true);
    if (select)
        m_lstHistory->setCurrentItem(select);
    // Set outright from the list as it now stands, without relying on a signal for the rebuild.
    m_cmdRevert->setEnabled(m_lstHistory->currentItem() != nullptr);
}

} // namespace tervik
