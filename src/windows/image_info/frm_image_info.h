#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace tervik {

class RomFile;

// "Image Information": the file, its size and mapping, copier header or not, which internal
// header counts and where (both side by side when an expanded image has two that differ), the
// ROM size byte against the size it should state, the checksum and its complement as stored and
// as computed, and the game image's CRC-32; "Fix Checksum" writes the computed ones into the
// header that counts when they differ.
class frmImageInfo : public QWidget
{
    Q_OBJECT

public:
    static constexpr QSize kWindowSize{620, 360};
    explicit frmImageInfo(RomFile& rom, QWidget* parent = nullptr);
    // Reads the image afresh.
    void refresh();

signals:
    void fixRequested();

private:
    RomFile& m_rom;
    QLabel* m_lblFile;
    QLabel* m_lblSize;
    QLabel* m_lblHeader;
    QLabel* m_lblTitle;
    QLabel* m_lblStored;
    QLabel* m_lblComputed;
    QLabel* m_lblMapping;
    QLabel* m_lblCountingHeader;
    QLabel* m_lblRomSize;
    QLabel* m_lblStaleHeader;
    QLabel* m_lblCrc;
    QLabel* m_lblClean;
    QPushButton* m_cmdFixChecksum;
};

} // namespace tervik
