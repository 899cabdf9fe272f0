#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace tervik {

class RomFile;

// "Image Information": the file, its size, copier header or not, the internal title, and the
// checksum and its complement as stored and as computed; "Fix Checksum" writes the computed
// ones when they differ.
class frmImageInfo : public QWidget
{
    Q_OBJECT

public:
    static constexpr QSize kWindowSize{520, 260};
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
    QPushButton* m_cmdFixChecksum;
};

} // namespace tervik
