#pragma once

#include "editors/encounters/encounter_support.h"
#include "widgets/editor_skeleton.h"
#include "widgets/window_roles.h"

#include <QImage>
#include <QMap>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;

namespace tervik {

// The picture of the map's 128 x 160 cells, each a square of zoom pixels in its encounter
// group's colour. Tells where the mouse is and where it paints.
class EncounterMapView : public QWidget
{
    Q_OBJECT

public:
    explicit EncounterMapView(QWidget* parent = nullptr);

    void setPicture(const QImage& cells); // one pixel a cell
    void setZoom(int pixels);
    [[nodiscard]] int zoom() const { return m_zoom; }
    // A cell framed on the map (Go To's), or -1 for none.
    void setMarkedCell(int cell);
    [[nodiscard]] int markedCell() const { return m_marked; }
    void setPaintMode(bool on) { m_painting = on; }
    // The cell under a point of the view, or -1.
    [[nodiscard]] int cellAt(QPoint point) const;
    // The centre of a cell, in the view's coordinates.
    [[nodiscard]] QPoint centreOf(int cell) const;
    [[nodiscard]] QSize sizeHint() const override;

signals:
    void hovered(int cell);
    void painted(int cell);
    // Ctrl and the wheel, at a point of the view: the cell there stays under the pointer.
    void zoomRequested(int steps, QPoint at);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QImage m_cells;
    int m_zoom = 4;
    bool m_painting = false;
    int m_lastHover = -1;
    int m_marked = -1;
};

// The Encounter Map: where each encounter group can start a battle, what can appear in a cell,
// painting cells with an encounter group (applied as one step), and where an enemy appears.
class frmEncounterMap : public EditorSkeleton, public PictureWindow, public WhereWindow
{
    Q_OBJECT

public:
    // The whole map at 4 pixels a cell (512 x 640), the side panel and the frames.
    static constexpr QSize kWindowSize{812, 672};

    frmEncounterMap(RomFile& rom, UserPrompts& prompts, ImageEvents& events,
                    QWidget* parent = nullptr);

    // number: a cell, row * 128 + column.
    void showRecord(int number, const QString& field) override;
    // The painted cells not applied yet.
    [[nodiscard]] bool isModified() const override;
    bool applyEdits() override;
    void discardEdits() override;

    // Highlights every cell where enemy (1 to 230) can appear and lists its battle groups and
    // encounter groups; 0 clears it.
    void showWhere(int enemy) override;
    [[nodiscard]] const std::vector<int>& highlighted() const { return m_highlighted; }
    // What hovering over a cell shows.
    [[nodiscard]] QString cellText(int cell) const;
    // Sets a cell to the group chosen to paint with (marked until applied).
    void paintCell(int cell);
    [[nodiscard]] EncounterMapView* view() const { return m_view; }
    // Draws the cells afresh: what the image holds, the painted cells, the highlighted ones.
    void rebuildPicture();
    // The picture tervik-cli map writes of the map as the window shows it: its zoom as the
    // pixels a cell, and the enemy whose cells are highlighted; as the bytes of a PNG file.
    [[nodiscard]] std::vector<Byte> pictureFile(std::string& error) const override;
    // "the Encounter Map at 4 pixels a cell"
    [[nodiscard]] QString pictureWords() const override;
    // Zooms to this many pixels a cell, keeping the cell at a point of the view where it is on
    // screen (the middle of what is shown when none is given).
    void zoomTo(int pixels, std::optional<QPoint> at = std::nullopt);

private:
    // The map read again and shown, painted cells kept (and still marked).
    void reload();
    [[nodiscard]] RomStatus readRecord(int row) override;
    void fillForm(int row) override;
    [[nodiscard]] Record recordOf(int cell) const override;
    void onHovered(int cell);
    [[nodiscard]] std::uint16_t shownGroup(int cell) const;

    EncounterImage m_image;
    QMap<int, std::uint16_t> m_painted; // cell -> group, not applied yet
    std::vector<int> m_highlighted;
    int m_whereEnemy = 0;
    EncounterMapView* m_view = nullptr;
    QScrollArea* m_scroll = nullptr;
    QComboBox* m_cbZoom = nullptr;
    QCheckBox* m_chkPaint = nullptr;
    QComboBox* m_cbPaintGroup = nullptr;
    QLineEdit* m_txtPainted = nullptr; // hidden: the painted cells, for the edit marks
    QLabel* m_lblPainted = nullptr;
    QLabel* m_lblCell = nullptr;
    QComboBox* m_cbWhereEnemy = nullptr;
    QPushButton* m_cmdWhere = nullptr;
    QListWidget* m_lstWhere = nullptr;
    QPushButton* m_cmdClearWhere = nullptr;
    int m_infoCell = -1; // the cell the panel tells of
};

} // namespace tervik
