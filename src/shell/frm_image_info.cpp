/*
 * Shows what an image file holds about itself as plain text values, and offers its button only
 * when the stored checksum differs from the computed one. The constructor makes the labels and
 * lays them out, and refresh() then reads the image once into a buffer from which the title and
 * both checksums are taken. The button only emits fixRequested; the writing is left to the
 * receiver, and the values shown stay as they are until refresh() is called again.
 */
#include "shell/frm_image_info.h"

#include "core/image/checksum.h"
#include "core/image/rom_file.h"
#include "shell/shell_art.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tervik {

namespace {

// The text can be selected with the mouse, so a value can be copied out. The parent owns the
// label.
QLabel* valueLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QString hex4(std::uint16_t value)
{
    // Pads to four digits with zeros, then raises the letters, since arg() writes base 16 in lower
    // case: 0x1F becomes "001f" and then "001F".
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

// The labels can be made in the initialiser list with this as parent because the QWidget base is
// initialised before the members.
frmImageInfo::frmImageInfo(RomFile& rom, QWidget* parent)
    : QWidget(parent), m_rom(rom), m_lblFile(valueLabel(this, "lblFile")),
      m_lblSize(valueLabel(this, "lblSize")), m_lblHeader(valueLabel(this, "lblHeader")),
      m_lblTitle(valueLabel(this, "lblTitle")), m_lblStored(valueLabel(this, "lblStoredChecksum")),
      m_lblComputed(valueLabel(this, "lblComputedChecksum")),
      m_cmdFixChecksum(new QPushButton(tr("Fix Checksum"), this))
{
    setObjectName(QStringLiteral("frmImageInfo"));
    setWindowTitle(tr("Image Information"));
    setWindowIcon(programIcon());
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow(tr("File:"), m_lblFile);
    form->addRow(tr("Size:"), m_lblSize);
    form->addRow(tr("Copier header:"), m_lblHeader);
    form->addRow(tr("Internal title:"), m_lblTitle);
    form->addRow(tr("Checksum, stored:"), m_lblStored);
    form->addRow(tr("Checksum, computed:"), m_lblComputed);
    layout->addLayout(form);
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cmdFixChecksum->setObjectName(QStringLiteral("cmdFixChecksum"));
    buttons->addWidget(m_cmdFixChecksum);
    layout->addLayout(buttons);
    connect(m_cmdFixChecksum, &QPushButton::clicked, this, &frmImageInfo::fixRequested);
    // Comes last because it writes to every label and sets the state of the button.
    refresh();
}

void frmImageInfo::refresh()
{
    const std::int64_t size = m_rom.size();
    std::vector<Byte> game;
    (void)m_rom.readGameImage(game);
    m_lblFile->setText(QString::fromLocal8Bit(m_rom.path()));
    m_lblSize->setText(tr("%1 bytes").arg(size));
    switch (m_rom.layout()) {
    case ImageLayout::CopierHeader:
        m_lblHeader->setText(tr("yes, 512 bytes"));
        break;
    case ImageLayout::NoCopierHeader:
        m_lblHeader->setText(tr("no"));
        break;
    case ImageLayout::Unrecognised:
        m_lblHeader->setText(tr("taken to be there (no internal title found)"));
        break;
    }
    QString title;
    // Builds a title of fixed length whatever the buffer holds. A position past the end of the
    // buffer counts as 0, and a byte outside 0x20 to 0x7E shows as a dot: 0x41 gives "A", 0x00
    // gives ".".
    for (std::size_t k = 0; k < RomFile::kTitle.size(); ++k) {
        const auto at = static_cast<std::size_t>(RomFile::kTitleGameOffset) + k;
        const Byte b = at < game.size() ? game[at] : 0;
        title += b >= 0x20 && b < 0x7F ? QChar(static_cast<char16_t>(b)) : QChar(u'.');
    }
    // Spaces around the title are dropped for display; the dots that stand for unprintable bytes
    // stay.
    m_lblTitle->setText(title.trimmed());
    const Checksum stored = storedChecksum(game);
    const Checksum computed = computeChecksum(game);
    m_lblStored->setText(tr("%1, complement %2").arg(hex4(stored.sum), hex4(stored.complement)));
    m_lblComputed->setText(
        tr("%1, complement %2").arg(hex4(computed.sum), hex4(computed.complement)));
    // The comparison covers the Checksum values as a whole, so the button is disabled exactly when
    // they compare equal.
    m_cmdFixChecksum->setEnabled(!(stored == computed));
}

} // namespace tervik
