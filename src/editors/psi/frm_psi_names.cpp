/*
 * Shows the 17 PSI names in two columns of text boxes and writes the edited ones back together. A
 * load keeps two copies of the table: its raw bytes, and the names as decoded for the boxes. On
 * apply, the decoded names decide which entries were edited, while the raw bytes are set against a
 * fresh read to find entries the file has changed meanwhile. The write comes after the checks and
 * the user's answer, so an exit before it leaves the image as it was.
 */
#include "editors/psi/frm_psi_names.h"

#include "widgets/used_by_panel.h"

#include "core/codec/ascii_control.h"
#include "core/tables/field.h"
#include "prompts/user_prompts.h"
#include "session/image_events.h"
#include "widgets/art.h"
#include "widgets/edit_marks.h"
#include "widgets/editor_support.h"
#include "widgets/form_widgets.h"
#include "widgets/game_text.h"
#include "widgets/value_list.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tervik {

namespace {
constexpr int kLeftColumnRows = 8; // entries 0-7 on the left, 8-16 on the right
} // namespace

frmPSINames::frmPSINames(RomFile& rom, UserPrompts& prompts, ImageEvents& events, QWidget* parent)
    : EditorSkeleton(rom, prompts, events, QStringLiteral("frmPSINames"), tr("PSI Names"), parent)
{
    // The boxes must exist before they are watched, since m_names holds null pointers until then.
    // The load comes last because it writes into them.
    createWidgets();
    for (QLineEdit* box : m_names)
        marks().watch(box);
    followSteps(
        [this](const QString& table, const QList<int>&) {
            if (table == QLatin1String("psi"))
                LoadNames();
        },
        false);
    LoadNames();
}

void frmPSINames::createWidgets()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    QTabWidget* strip = tabStrip(this);
    outer->addWidget(strip);
    QGroupBox* frame = framedPage(strip, tr("PSI Names"), QStringLiteral("frameMain"), tr("PSI"));

    auto* grid = new QGridLayout(frame);
    grid->setVerticalSpacing(2);
    const QString padding(26, QLatin1Char(' '));
    auto* header = new QLabel(padding + tr("PSI Name") + padding, frame);
    header->setObjectName(QStringLiteral("Label1"));
    header->setFrameShape(QFrame::Box);
    header->setAutoFillBackground(true);
    header->setStyleSheet(QStringLiteral("QLabel { background-color: white; }"));
    header->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    grid->addWidget(header, 0, 0, 1, 2, Qt::AlignHCenter);

    // Created in entry order, so Tab walks down the left column and then the right one.
    for (int i = 0; i < psi::kEntryCount; ++i) {
        auto* box = new QLineEdit(frame);
        box->setObjectName(QStringLiteral("txtNames_%1").arg(i));
        box->setAccessibleName(tr("PSI name %1").arg(i + 1));
        // Row 0 is the header, so entry 7 lands in row 8 of the left column, entry 8 starts again
        // at row 1 on the right, and entry 16 ends in row 9.
        const int row = 1 + (i < kLeftColumnRows ? i : i - kLeftColumnRows);
        grid->addWidget(box, row, i < kLeftColumnRows ? 0 : 1);
        m_names[i] = box;
    }

    auto* leftButtons = new QHBoxLayout;
    addTableView(leftButtons, frame, QStringLiteral("psi"));
    // The longer right column ends in row 9, so the buttons take row 10, and the empty row 11
    // absorbs the spare height.
    grid->addLayout(leftButtons, kLeftColumnRows + 2, 0, Qt::AlignLeft);
    auto* rightButtons = new QHBoxLayout;
    addApply(rightButtons, frame);
    grid->addLayout(rightButtons, kLeftColumnRows + 2, 1, Qt::AlignRight);
    grid->setRowStretch(kLeftColumnRows + 3, 1);
    // Used By: of the name whose box has the focus.
    auto* usedBy = new UsedByPanel(m_rom, m_events, this);
    leftButtons->addWidget(usedBy->button());
    outer->addWidget(usedBy);
    // The signal covers the whole application, so the new focus widget is looked up among the
    // boxes. Focus going elsewhere, or to no widget, matches none and leaves the panel on its last
    // name. With the panel as context object, the connection ends when the panel is destroyed.
    connect(qApp, &QApplication::focusChanged, usedBy, [this, usedBy](QWidget*, QWidget* now) {
        for (int i = 0; i < psi::kEntryCount; ++i) {
            if (now == m_names[i])
                usedBy->showRecord(QStringLiteral("psi"), i + 1);
        }
    });
}

void frmPSINames::LoadNames()
{
    load(0);
}

RomStatus frmPSINames::readRecord(int)
{
    // applyEdits sizes its fresh read from this buffer, so it has to span the whole table even
    // when the read fails.
    m_loaded.assign(static_cast<std::size_t>(psi::kEntryCount * psi::kEntrySize), 0);
    // What cannot be read shows as empty names (the table lies early in every image).
    (void)m_rom.read(psi::kTablePosition, m_loaded);
    m_shown = psi::LoadNames(m_rom);
    return RomStatus::success();
}

void frmPSINames::fillForm(int)
{
    for (int i = 0; i < psi::kEntryCount; ++i)
        m_names[i]->setText(fromGameText(m_shown[i]));
}

EditorSkeleton::Record frmPSINames::recordOf(int) const
{
    return Record{QStringLiteral("psi"), 1};
}

bool frmPSINames::applyEdits()
{
    psi::PsiNameTexts typed;
    for (int i = 0; i < psi::kEntryCount; ++i)
        typed[i] = toGameText(m_names[i]->text());
    // One bad name refuses the whole set, before the file is looked at.
    const std::vector<FieldError> errors = psi::CheckNames(m_shown, typed);
    if (!errors.empty()) {
        reportFieldErrors(m_prompts, this, errors);
        return false;
    }
    // An entry another program changed since the boxes were loaded is not written over unasked.
    std::vector<Byte> now(m_loaded.size());
    if (const RomStatus read = m_rom.read(psi::kTablePosition, now); !read.ok()) {
        reportReadFailure(read);
        return false;
    }
    std::vector<tables::StaleField> stale;
    // Each entry gets its own copy of the "name" field, moved to its place in the table. The stale
    // list points into this vector, so it is sized once here and must neither grow nor go away
    // while that list is in use.
    std::vector<tables::Field> entries(psi::kEntryCount, tables::psiTable().field("name"));
    for (int i = 0; i < psi::kEntryCount; ++i) {
        if (typed[i] == m_shown[i])
            continue;
        tables::Field& entry = entries[static_cast<std::size_t>(i)];
        entry.offset = i * psi::kEntrySize;
        entry.label.append(" ").append(std::to_string(i + 1));
        // Starting from the file's present bytes keeps the other entries out of the comparison:
        // only this entry is overlaid with its new name.
        std::vector<Byte> written = now;
        const auto name = ASCIIControl::EncodeName(typed[i], psi::kEntrySize);
        std::copy(name.bytes.begin(), name.bytes.end(), written.begin() + entry.offset);
        auto found = tables::staleFields({&entry}, m_loaded, now, written, tables::NameLists());
        stale.insert(stale.end(), found.begin(), found.end());
    }
    const Overwrite overwrite = askAboutFileChanges(stale);
    if (overwrite == Overwrite::Cancel)
        return false;
    // The offset leads back to the entry: entry 3 sits at 3 * kEntrySize, and the division gives 3
    // again.
    if (overwrite == Overwrite::Files) {
        // A name typed as the form showed it is not written: the file keeps its own.
        for (const tables::StaleField& s : stale)
            typed[static_cast<std::size_t>(s.field->offset / psi::kEntrySize)] =
                m_shown[static_cast<std::size_t>(s.field->offset / psi::kEntrySize)];
    }
    const RomStatus status = psi::ApplyNames(m_rom, m_shown, typed);
    if (!status.ok()) {
        reportWriteFailure(status);
        return false;
    }
    if (overwrite == Overwrite::Files) {
        LoadNames(); // show what now stands in the file
        return true;
    }
    (void)m_rom.read(psi::kTablePosition, m_loaded);
    marks().loadedAll();
    return true;
}

void frmPSINames::showRecord(int number, const QString&)
{
    // All 17 entries are on show; the entry's box takes the focus.
    const int entry = number - 1;
    // Record numbers count from 1, so 17 focuses box 16, while 0 or 18 leaves the focus alone.
    if (entry >= 0 && entry < psi::kEntryCount)
        m_names[static_cast<std::size_t>(entry)]->setFocus();
}

} // namespace tervik
