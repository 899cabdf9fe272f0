/*
 * Shows what an open ROM image is made of and how far it is from the retail and clean images. The
 * constructor creates one label per fact and then calls refresh(), which reads the game image into
 * a buffer, has imageFacts() draw the facts from it and rewrites every label. Unless the CRC-32 is
 * already the retail one, the same buffer is compared byte by byte with the clean image of the
 * settings, if one is set and opens. Nothing here writes to the image: the button only emits
 * fixRequested(), and the labels keep their values until refresh() runs again.
 */
#include "windows/image_info/frm_image_info.h"

#include "core/image/checksum.h"
#include "core/image/image_facts.h"
#include "core/patch/patch_plan.h"
#include "session/program_settings.h"

#include "core/image/rom_file.h"
#include "widgets/art.h"
#include <QFile>

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tervik {

namespace {

// Makes the label for one value; the parent owns it, and the object name lets findChild() reach
// it. The text can be selected with the mouse, so a checksum can be copied.
QLabel* valueLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Four upper-case hex digits, zero-filled: 0x1A gives "001A", so a sum and its complement have the
// same width.
QString hex4(std::uint16_t value)
{
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

// The labels are created in the initialiser list with this as their parent, which works because
// the QWidget base is constructed before the members.
frmImageInfo::frmImageInfo(RomFile& rom, QWidget* parent)
    : QWidget(parent), m_rom(rom), m_lblFile(valueLabel(this, "lblFile")),
      m_lblSize(valueLabel(this, "lblSize")), m_lblHeader(valueLabel(this, "lblHeader")),
      m_lblTitle(valueLabel(this, "lblTitle")), m_lblStored(valueLabel(this, "lblStoredChecksum")),
      m_lblComputed(valueLabel(this, "lblComputedChecksum")),
      m_lblMapping(valueLabel(this, "lblMapping")),
      m_lblCountingHeader(valueLabel(this, "lblCountingHeader")),
      m_lblRomSize(valueLabel(this, "lblRomSize")),
      m_lblStaleHeader(valueLabel(this, "lblStaleHeader")), m_lblCrc(valueLabel(this, "lblCrc")),
      m_lblClean(valueLabel(this, "lblClean")),
      m_cmdFixChecksum(new QPushButton(tr("Fix Checksum"), this))
{
    setObjectName(QStringLiteral("frmImageInfo"));
    setWindowTitle(tr("Image Information"));
    setWindowIcon(programIcon());
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow(tr("File:"), m_lblFile);
    form->addRow(tr("Size:"), m_lblSize);
    form->addRow(tr("Mapping:"), m_lblMapping);
    form->addRow(tr("Copier header:"), m_lblHeader);
    form->addRow(tr("Header that counts:"), m_lblCountingHeader);
    form->addRow(tr("Internal title:"), m_lblTitle);
    form->addRow(tr("ROM size byte:"), m_lblRomSize);
    form->addRow(tr("Checksum, stored:"), m_lblStored);
    form->addRow(tr("Checksum, computed:"), m_lblComputed);
    form->addRow(tr("Other header:"), m_lblStaleHeader);
    form->addRow(tr("CRC-32 of the game image:"), m_lblCrc);
    form->addRow(tr("Against the clean image:"), m_lblClean);
    m_lblStaleHeader->setWordWrap(true);
    m_lblHeader->setWordWrap(true);
    layout->addLayout(form);
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cmdFixChecksum->setObjectName(QStringLiteral("cmdFixChecksum"));
    buttons->addWidget(m_cmdFixChecksum);
    layout->addLayout(buttons);
    connect(m_cmdFixChecksum, &QPushButton::clicked, this, &frmImageInfo::fixRequested);
    refresh();
}

void frmImageInfo::refresh()
{
    // Kept for the whole method: the facts and the comparison with the clean image work on the
    // same bytes, so they cannot describe two different reads.
    std::vector<Byte> game;
    (void)m_rom.readGameImage(game);
    const ImageFacts facts = imageFacts(m_rom, game);
    const auto text = [](const std::string& t) { return QString::fromStdString(t); };
    // toUpper() also turns the prefix into 0X, so that is put back: 0xffb0 with six digits gives
    // 0x00FFB0. Hex digits contain no X, so only the prefix is touched.
    const auto hex = [](std::int64_t value, int digits) {
        return QStringLiteral("0x%1")
            .arg(value, digits, 16, QLatin1Char('0'))
            .toUpper()
            .replace(QStringLiteral("0X"), QStringLiteral("0x"));
    };
    m_lblFile->setText(QString::fromLocal8Bit(m_rom.path()));
    m_lblSize->setText(tr("%1 bytes (game image %2)%3")
                           .arg(facts.fileSize)
                           .arg(text(sizeWords(facts.gameSize)))
                           .arg(facts.sizeRecognised
                                    ? QString()
                                    : tr(", no size of the game's images (3, 4 or 6 MiB)")));
    m_lblMapping->setText(facts.mapping == Mapping::ExHiRom ? tr("ExHiROM") : tr("HiROM"));
    QString header;
    switch (facts.layout) {
    case ImageLayout::CopierHeader:
        header = tr("yes, 512 bytes");
        break;
    case ImageLayout::NoCopierHeader:
        header = tr("no");
        break;
    case ImageLayout::Unrecognised:
        header = tr("no internal title found");
        break;
    }
    if (!facts.headerRule.empty())
        header += tr(" (told %1)").arg(text(facts.headerRule));
    m_lblHeader->setText(header);
    m_lblCountingHeader->setText(tr("at game-image offset %1, map mode %2")
                                     .arg(hex(facts.counting.offset, 6))
                                     .arg(hex(facts.counting.mapMode, 2)));
    m_lblTitle->setText(text(facts.counting.title));
    // The byte is an exponent: 12 stands for 2^12 KiB, which is 4096 KiB or 4 MiB. One arg() call
    // fills both %1 places.
    m_lblRomSize->setText(
        facts.counting.romSize == facts.expectedRomSize
            ? tr("%1 (2^%1 KiB), as the size calls for").arg(facts.counting.romSize)
            : tr("%1, where the size calls for %2")
                  .arg(facts.counting.romSize)
                  .arg(facts.expectedRomSize));
    const Checksum stored = facts.counting.stored;
    m_lblStored->setText(tr("%1, complement %2%3")
                             .arg(hex4(stored.sum), hex4(stored.complement),
                                  facts.checksumRight() ? QString() : tr(" (wrong)")));
    m_lblComputed->setText(
        tr("%1, complement %2").arg(hex4(facts.computed.sum), hex4(facts.computed.complement)));
    // The header to compare with is built from the stale one's own offset and the other values of
    // the one that counts, so a different place alone does not make the two differ.
    if (!facts.stale) {
        m_lblStaleHeader->setText(tr("none"));
    } else if (*facts.stale == InternalHeader{facts.stale->offset, facts.counting.title,
                                              facts.counting.mapMode, facts.counting.romSize,
                                              facts.counting.stored}) {
        m_lblStaleHeader->setText(
            tr("at %1, the same as the one that counts").arg(hex(facts.stale->offset, 6)));
    } else {
        m_lblStaleHeader->setText(
            tr("at %1, a stale copy some emulators still read, left alone: title \"%2\", map "
               "mode %3, ROM size byte %4, checksum %5, complement %6")
                .arg(hex(facts.stale->offset, 6), text(facts.stale->title),
                     hex(facts.stale->mapMode, 2))
                .arg(facts.stale->romSize)
                .arg(hex4(facts.stale->stored.sum), hex4(facts.stale->stored.complement)));
    }
    m_lblCrc->setText(QStringLiteral("%1").arg(facts.crc32, 8, 16, QLatin1Char('0')).toUpper());
    // The retail image, or how far the image is from the clean image of the settings.
    QString clean;
    // A retail CRC settles the question without a clean image. The conditions after it declare
    // path and other, which stay in scope in the branches below them; the last branch is reached
    // only with a file that opened, so other.file can be used there.
    if (facts.crc32 == patch::kRetailCrc) {
        clean = tr("the retail image");
    } else if (const QString path = programSettings::cleanImage(); path.isEmpty()) {
        clean = tr("no clean image set (File > Settings...)");
    } else if (RomFile::Opened other =
                   RomFile::open(QFile::encodeName(path).toStdString(), RomFile::Access::ReadOnly);
               !other.file) {
        clean = QString::fromLocal8Bit(other.error);
    } else {
        std::vector<Byte> cleanGame;
        (void)other.file->readGameImage(cleanGame);
        // The sizes are unsigned, so the smaller is taken from the larger and the result cannot
        // wrap. The surplus counts as differing: 4 MiB against 3 MiB starts at 1048576, and the
        // loop then adds one for each unequal byte in the 3 MiB both have.
        std::size_t differ = game.size() > cleanGame.size() ? game.size() - cleanGame.size()
                                                            : cleanGame.size() - game.size();
        for (std::size_t k = 0; k < std::min(game.size(), cleanGame.size()); ++k)
            differ += game[k] != cleanGame[k];
        clean = differ == 0 ? tr("the same as the clean image")
                            : tr("changed: %1 bytes differ from the clean image").arg(differ);
        // The note is about the clean image: it tells the user that the count was made against the
        // retail game.
        if (patch::crc32Of(cleanGame) == patch::kRetailCrc)
            clean += tr(" (the retail image)");
    }
    m_lblClean->setText(clean);
    // With a right checksum there is nothing to fix, so the button is greyed; each refresh decides
    // this anew.
    m_cmdFixChecksum->setEnabled(!facts.checksumRight());
}

} // namespace tervik
