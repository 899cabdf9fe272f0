#pragma once

#include "core/world/people_layer.h"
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
class QGroupBox;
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

    // The people layer: a marker a placement, drawn over the cells when shown, its size
    // following the zoom; the selected one ringed.
    void setMarkers(std::vector<world::Marker> markers);
    void setShowMarkers(bool on);
    [[nodiscard]] bool showsMarkers() const { return m_showMarkers; }
    void setSelectedMarker(int index);
    [[nodiscard]] const std::vector<world::Marker>& markers() const { return m_markers; }
    // The marker under a point of the view (the nearest within its size), or -1.
    [[nodiscard]] int markerAt(QPoint point) const;
    // Map pixels and the view's points.
    [[nodiscard]] QPoint viewPoint(int mapX, int mapY) const;
    [[nodiscard]] QPoint mapPixel(QPoint point) const;

signals:
    void hovered(int cell);
    void painted(int cell);
    // A press at a point of the map (in map pixels), on a marker (its index) or none (-1).
    void pressedAt(int marker, QPoint mapPixel);
    // A marker dragged to a map pixel, and one double-clicked.
    void markerDragged(int marker, QPoint mapPixel);
    void markerActivated(int marker);
    // The pointer came over a marker (its index) or left it (-1).
    void markerHovered(int marker);
    // Ctrl and the wheel, at a point of the view: the cell there stays under the pointer.
    void zoomRequested(int steps, QPoint at);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QImage m_cells;
    int m_zoom = 4;
    bool m_painting = false;
    int m_lastHover = -1;
    int m_marked = -1;
    std::vector<world::Marker> m_markers;
    bool m_showMarkers = false;
    int m_selected = -1;
    int m_dragging = -1; // the marker a press took hold of
    int m_hoverMarker = -1;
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

    // The people layer (chkShowNpcs): each placement a marker; a click selects one, its x and y
    // then editable and the marker draggable within its area; Add and Remove within the bytes
    // the area's list owns. Applied with the painted cells, as one step.
    void showPeople(bool on);
    // "NPC 1407, Item box: Bread roll; area 39", what hovering over a marker shows.
    [[nodiscard]] QString markerText(int marker) const;
    // Selects a marker (-1: none) and shows its placement in the panel.
    void selectMarker(int marker);
    [[nodiscard]] int selectedMarker() const;
    // An area's list as the window shows it: the image's, or as edited and not applied.
    [[nodiscard]] std::vector<world::Placement> shownList(int area) const;
    // Adds the NPC of the number box at a map pixel, when the area's list has room; false (the
    // user told why) when it has not.
    bool addNpcAt(QPoint mapPixel);
    void removeSelected();

private:
    // The map read again and shown, painted cells kept (and still marked).
    void reload();
    [[nodiscard]] RomStatus readRecord(int row) override;
    void fillForm(int row) override;
    [[nodiscard]] Record recordOf(int cell) const override;
    void onHovered(int cell);
    [[nodiscard]] std::uint16_t shownGroup(int cell) const;
    void rebuildMarkers();
    void onPressed(int marker, QPoint mapPixel);
    void onMarkerDragged(int marker, QPoint mapPixel);
    // Sets an area's list as edited (or drops the edit when it is the image's again).
    void setShownList(int area, std::vector<world::Placement> list);
    void fillNpcPanel();
    void onNpcPositionEdited();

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

    std::vector<world::AreaList> m_lists;
    QMap<int, std::vector<world::Placement>> m_placed; // area -> its list, not applied yet
    int m_selectedArea = -1;
    int m_selectedEntry = -1;
    std::optional<QPoint> m_addAt; // where the last press on no marker was, in map pixels
    tables::NameLists m_names;
    QCheckBox* m_chkShowNpcs = nullptr;
    QGroupBox* m_fraNpc = nullptr;
    QLabel* m_lblNpc = nullptr;
    QLineEdit* m_txtNpcX = nullptr;
    QLineEdit* m_txtNpcY = nullptr;
    QLineEdit* m_txtNpcNumber = nullptr;
    QPushButton* m_cmdAddNpc = nullptr;
    QPushButton* m_cmdRemoveNpc = nullptr;
    QPushButton* m_cmdNpcRecord = nullptr;
    QLineEdit* m_txtPlaced = nullptr; // hidden: the edited lists, for the edit marks
};

} // namespace tervik
