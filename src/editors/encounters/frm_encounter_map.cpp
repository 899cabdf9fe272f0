/*
 * Shows the encounter map as a picture of one coloured square a cell, where the user paints
 * encounter groups, moves, adds and removes placements, and asks where an enemy appears. The view
 * turns mouse events into cell numbers, marker indexes and map pixels and emits them as signals;
 * the form answers by changing its pending edits and handing the view a new picture or new
 * markers. Pending edits lie in m_painted (by cell) and m_placed (by area), over the data last
 * read. A reload keeps them; applyEdits plans them against a fresh read and commits them as one
 * step.
 */
#include "editors/encounters/frm_encounter_map.h"

#include "core/encounters/encounter_changes.h"
#include "core/encounters/map_picture.h"
#include "core/history/step_words.h"
#include "prompts/user_prompts.h"
#include "session/image_events.h"
#include "widgets/art.h"
#include "widgets/edit_marks.h"
#include "widgets/editor_support.h"
#include "widgets/form_widgets.h"
#include "widgets/game_text.h"
#include "widgets/value_list.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSplitter>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace tervik {

namespace {
// The wheel steps through these by index, so the gaps grow with the zoom. All of them lie within
// the 1 to 16 that setZoom allows.
constexpr int kZooms[] = {1, 2, 3, 4, 6, 8, 12, 16};
constexpr int kCells = encounters::kMapColumns * encounters::kMapRows;
} // namespace

EncounterMapView::EncounterMapView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("picMap"));
    // Without tracking, Qt sends move events only while a button is down, and hovering would show
    // nothing.
    setMouseTracking(true);
    setAccessibleName(tr("Encounter map"));
    setFixedSize(sizeHint());
}

// One image pixel stands for one cell. paintEvent stretches the image to the widget, so a change
// of zoom needs no new picture.
void EncounterMapView::setPicture(const QImage& cells)
{
    m_cells = cells;
    update();
}

void EncounterMapView::setZoom(int pixels)
{
    // The lower bound of 1 also keeps cellAt and mapPixel, which divide by m_zoom, from dividing
    // by zero.
    m_zoom = std::clamp(pixels, 1, 16);
    setFixedSize(sizeHint());
    update();
}

QSize EncounterMapView::sizeHint() const
{
    return {encounters::kMapColumns * m_zoom, encounters::kMapRows * m_zoom};
}

// Gives the cell under a point of the view, or -1 outside the map. At zoom 4 the point (10, 5) is
// column 2, row 1, so cell kMapColumns + 2.
int EncounterMapView::cellAt(QPoint point) const
{
    const int column = point.x() / m_zoom;
    const int row = point.y() / m_zoom;
    // The sign is tested on the point, not on the column: integer division rounds towards zero, so
    // x = -3 at zoom 4 would pass as column 0.
    if (point.x() < 0 || point.y() < 0 || column >= encounters::kMapColumns ||
        row >= encounters::kMapRows)
        return -1;
    return row * encounters::kMapColumns + column;
}

// The inverse of cellAt, to the middle of the cell: at zoom 4, cell 1 gives (6, 2).
QPoint EncounterMapView::centreOf(int cell) const
{
    return {(cell % encounters::kMapColumns) * m_zoom + m_zoom / 2,
            (cell / encounters::kMapColumns) * m_zoom + m_zoom / 2};
}

void EncounterMapView::setMarkedCell(int cell)
{
    m_marked = cell;
    update();
}

// Marker indexes hold just for the list they came with. A selection past the new end is dropped
// here; one still in range may now mean another placement, so rebuildMarkers sets it again after
// this call.
void EncounterMapView::setMarkers(std::vector<world::Marker> markers)
{
    m_markers = std::move(markers);
    if (m_selected >= static_cast<int>(m_markers.size()))
        m_selected = -1;
    update();
}

void EncounterMapView::setShowMarkers(bool on)
{
    m_showMarkers = on;
    update();
}

void EncounterMapView::setSelectedMarker(int index)
{
    m_selected = index;
    update();
}

// Map pixels to view pixels: kCellPixels of the map fill one cell, drawn m_zoom wide. Multiplying
// before dividing keeps the part within the cell, which integer division would otherwise lose.
QPoint EncounterMapView::viewPoint(int mapX, int mapY) const
{
    return {mapX * m_zoom / encounters::kCellPixels, mapY * m_zoom / encounters::kCellPixels};
}

// The way back from viewPoint. When a cell is drawn smaller than kCellPixels, one view pixel
// covers several map pixels, so a drag moves a marker in steps of about kCellPixels / m_zoom.
QPoint EncounterMapView::mapPixel(QPoint point) const
{
    return {point.x() * encounters::kCellPixels / m_zoom,
            point.y() * encounters::kCellPixels / m_zoom};
}

// The nearest marker within reach of the point, or -1 when there is none or the layer is hidden.
// Of two at the same distance, the earlier in the list wins.
int EncounterMapView::markerAt(QPoint point) const
{
    if (!m_showMarkers)
        return -1;
    // The reach grows with the markers but stays large enough to hit at small zooms: 3 pixels at
    // zoom 4, 9 at zoom 16.
    const int reach = std::max(3, m_zoom / 2 + 1);
    int best = -1;
    // One more than the square of the reach, so that a marker exactly at the reach still counts.
    // At zoom 4 this starts at 10: an offset of (3, 0) gives 9 and hits, (3, 1) gives 10 and
    // misses.
    int bestDistance = reach * reach + 1;
    for (std::size_t k = 0; k < m_markers.size(); ++k) {
        const QPoint at = viewPoint(m_markers[k].x, m_markers[k].y);
        const int dx = at.x() - point.x();
        const int dy = at.y() - point.y();
        if (dx * dx + dy * dy < bestDistance) {
            bestDistance = dx * dx + dy * dy;
            best = static_cast<int>(k);
        }
    }
    return best;
}

void EncounterMapView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // With no smoothing asked for, the painter stretches the small image into hard-edged squares,
    // one for each cell.
    painter.drawImage(rect(), m_cells);
    if (m_showMarkers) {
        // Each placement a marker about a cell across (3 pixels at the least): a square for a
        // person, a diamond for an item box, a frame for an object.
        const int r = std::max(1, m_zoom / 2);
        for (std::size_t k = 0; k < m_markers.size(); ++k) {
            const world::Marker& m = m_markers[k];
            const QPoint c = viewPoint(m.x, m.y);
            const QColor colour = QColor::fromRgb(world::markerColour(m.kind));
            painter.setPen(QPen(Qt::black, 1));
            painter.setBrush(m.kind == world::NpcKind::Object ? Qt::NoBrush : QBrush(colour));
            if (m.kind == world::NpcKind::ItemBox) {
                const QPoint diamond[] = {c + QPoint(0, -r - 1), c + QPoint(r + 1, 0),
                                          c + QPoint(0, r + 1), c + QPoint(-r - 1, 0)};
                painter.drawPolygon(diamond, 4);
            } else {
                // An object has no fill to carry its colour, so its outline takes the colour and a
                // thicker pen in place of the black one.
                if (m.kind == world::NpcKind::Object)
                    painter.setPen(QPen(colour, 2));
                painter.drawRect(QRect(c - QPoint(r, r), c + QPoint(r, r)));
            }
            if (static_cast<int>(k) == m_selected) {
                painter.setBrush(Qt::NoBrush);
                painter.setPen(QPen(Qt::red, 2));
                painter.drawEllipse(c, r + 4, r + 4);
            }
        }
    }
    if (m_marked >= 0) {
        // A frame around the cell, white inside black so that it shows on every colour.
        const QRect cell((m_marked % encounters::kMapColumns) * m_zoom,
                         (m_marked / encounters::kMapColumns) * m_zoom, m_zoom, m_zoom);
        painter.setPen(QPen(Qt::black, 1));
        // A one-pixel pen draws one pixel past a rectangle's width and height. For a cell at x 0
        // to 3 the black line falls at -2 and 5 and the white one at -1 and 4, so neither covers
        // the cell's own colour.
        painter.drawRect(cell.adjusted(-2, -2, 1, 1));
        painter.setPen(QPen(Qt::white, 1));
        painter.drawRect(cell.adjusted(-1, -1, 0, 0));
    }
}

// A drag in progress takes the whole event: no hover text and no painting until the button is up.
// Otherwise the marker and the cell under the pointer are each announced when they change, not on
// each move.
void EncounterMapView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging >= 0 && (event->buttons() & Qt::LeftButton)) {
        emit markerDragged(m_dragging, mapPixel(event->position().toPoint()));
        return;
    }
    const int cell = cellAt(event->position().toPoint());
    if (const int marker = markerAt(event->position().toPoint()); marker != m_hoverMarker) {
        m_hoverMarker = marker;
        emit markerHovered(marker);
    }
    if (cell != m_lastHover) {
        m_lastHover = cell;
        emit hovered(cell);
    }
    // Sent on each move, even within one cell. Painting a cell again with the same group changes
    // nothing, so the repeats do no harm to the pending edits.
    if (m_painting && (event->buttons() & Qt::LeftButton) && cell >= 0)
        emit painted(cell);
}

void EncounterMapView::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    const int cell = cellAt(point);
    if (cell >= 0 && event->button() == Qt::LeftButton) {
        // Sent whether or not the pointer has moved since the last hover, so a click brings the
        // cell's text back to the panel even if a marker's text has replaced it.
        emit hovered(cell);
        // Painting comes before the people layer: while it is on, a press cannot take hold of a
        // marker, even if the markers are shown.
        if (m_painting) {
            emit painted(cell);
            return;
        }
        // The people layer: a press takes hold of the marker under it, to drag.
        if (m_showMarkers) {
            // On empty ground this is -1, which starts no drag. The signal is sent all the same,
            // because the form keeps that point as the place for a new NPC.
            m_dragging = markerAt(point);
            emit pressedAt(m_dragging, mapPixel(point));
        }
    }
}

// Nothing is left to finish here: each move of the drag has already changed the form's pending
// list.
void EncounterMapView::mouseReleaseEvent(QMouseEvent*)
{
    m_dragging = -1;
}

void EncounterMapView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (const int marker = markerAt(event->position().toPoint()); marker >= 0)
        emit markerActivated(marker);
}

void EncounterMapView::wheelEvent(QWheelEvent* event)
{
    // The base class ignores the event, so it passes on to the scroll area, which scrolls.
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QWidget::wheelEvent(event);
        return;
    }
    // One step for each event, whatever its size. The pointer's place goes along so that zoomTo
    // can keep that point still, and accepting the event stops the scroll area from scrolling as
    // well.
    emit zoomRequested(event->angleDelta().y() > 0 ? 1 : -1, event->position().toPoint());
    event->accept();
}

// The order matters: widgets first, then the connections, then the zoom and the first load.
// Choosing the zoom sizes the view through the connected signal, and reload fills widgets that
// must exist by then.
frmEncounterMap::frmEncounterMap(RomFile& rom, UserPrompts& prompts, ImageEvents& events,
                                 QWidget* parent)
    : EditorSkeleton(rom, prompts, events, QStringLiteral("frmEncounterMap"), tr("Encounter Map"),
                     parent)
{

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    m_view = new EncounterMapView(this);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scrMap"));
    m_scroll->setWidget(m_view);
    outer->addWidget(m_scroll, 1);

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("fraSide"));
    panel->setFixedWidth(250);
    auto* side = new QVBoxLayout(panel);
    side->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);
    auto* zoomRow = new QHBoxLayout;
    m_cbZoom = pickList(this, QStringLiteral("cbZoom"), 8);
    // Each row carries its pixel size as data. The handlers read that, so the row's text can
    // change freely.
    for (const int z : kZooms)
        m_cbZoom->addItem(tr("%1 px a cell").arg(z), z);
    auto* zoomLabel = new QLabel(tr("&Zoom:"), this);
    zoomLabel->setBuddy(m_cbZoom);
    zoomRow->addWidget(zoomLabel);
    zoomRow->addWidget(m_cbZoom, 1);
    side->addLayout(zoomRow);

    m_chkPaint = new QCheckBox(tr("&Paint cells with:"), this);
    m_chkPaint->setObjectName(QStringLiteral("chkPaint"));
    side->addWidget(m_chkPaint);
    m_cbPaintGroup = pickList(this, QStringLiteral("cbPaintGroup"), 16);
    m_cbPaintGroup->setAccessibleName(tr("Encounter group to paint with"));
    side->addWidget(m_cbPaintGroup);
    m_lblPainted = new QLabel(tr("Painted cells:"), this);
    m_lblPainted->setObjectName(QStringLiteral("lblPainted"));
    m_txtPainted = textBox(this, QStringLiteral("txtPainted"));
    m_txtPainted->setReadOnly(true);
    m_txtPainted->setAccessibleName(tr("Painted cells"));
    m_lblPainted->setBuddy(m_txtPainted);
    auto* paintedRow = new QHBoxLayout;
    paintedRow->addWidget(m_lblPainted);
    paintedRow->addWidget(m_txtPainted, 1);
    side->addLayout(paintedRow);
    m_chkShowNpcs = new QCheckBox(tr("Show &people and objects"), this);
    m_chkShowNpcs->setObjectName(QStringLiteral("chkShowNpcs"));
    m_chkShowNpcs->setToolTip(tr("Each placement a marker: a square for a person, a diamond for "
                                 "an item box, a frame for an object"));
    side->addWidget(m_chkShowNpcs);

    m_lblCell = new QLabel(tr("Point at a cell to see what can appear there."), this);
    m_lblCell->setObjectName(QStringLiteral("lblCell"));
    m_lblCell->setWordWrap(true);
    m_lblCell->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_lblCell->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A height of its own: the controls below stay put whatever the text holds.
    m_lblCell->setFixedHeight(m_lblCell->fontMetrics().lineSpacing() * 9 + 4);
    side->addWidget(m_lblCell);

    // The placement selected on the people layer.
    m_fraNpc = new QGroupBox(tr("Person or object"), this);
    m_fraNpc->setObjectName(QStringLiteral("fraNpc"));
    auto* npcGrid = new QGridLayout(m_fraNpc);
    npcGrid->setContentsMargins(6, 4, 6, 4);
    m_lblNpc = new QLabel(tr("Click a marker to select it."), m_fraNpc);
    m_lblNpc->setObjectName(QStringLiteral("lblNpc"));
    m_lblNpc->setWordWrap(true);
    m_lblNpc->setFixedHeight(m_lblNpc->fontMetrics().lineSpacing() * 3 + 2);
    npcGrid->addWidget(m_lblNpc, 0, 0, 1, 4);
    // A number box that takes 0 to top, which need not be a byte: the NPC number goes up to 1583.
    // The validator does not stop the box from being empty or half typed, so the readers test
    // hasAcceptableInput before they use the text.
    const auto byteBox = [this](const QString& name, const QString& what, int top) {
        QLineEdit* box = textBox(m_fraNpc, name);
        box->setValidator(new QIntValidator(0, top, box));
        box->setAccessibleName(what);
        return box;
    };
    m_txtNpcX = byteBox(QStringLiteral("txtNpcX"), tr("x in the area"), 255);
    m_txtNpcY = byteBox(QStringLiteral("txtNpcY"), tr("y in the area"), 255);
    m_txtNpcX->setToolTip(tr("Pixels from the area's left edge, 0 to 255"));
    m_txtNpcY->setToolTip(tr("Pixels from the area's top edge, 0 to 255"));
    auto* xLabel = new QLabel(tr("&X:"), m_fraNpc);
    xLabel->setBuddy(m_txtNpcX);
    auto* yLabel = new QLabel(tr("&Y:"), m_fraNpc);
    yLabel->setBuddy(m_txtNpcY);
    npcGrid->addWidget(xLabel, 1, 0);
    npcGrid->addWidget(m_txtNpcX, 1, 1);
    npcGrid->addWidget(yLabel, 1, 2);
    npcGrid->addWidget(m_txtNpcY, 1, 3);
    m_txtNpcNumber = byteBox(QStringLiteral("txtNpcNumber"), tr("NPC to add"), 1583);
    m_txtNpcNumber->setToolTip(tr("The NPC (0 to 1583) that Add NPC Here places"));
    auto* numberLabel = new QLabel(tr("&NPC:"), m_fraNpc);
    numberLabel->setBuddy(m_txtNpcNumber);
    m_cmdAddNpc = new QPushButton(tr("&Add NPC here"), m_fraNpc);
    m_cmdAddNpc->setObjectName(QStringLiteral("cmdAddNpc"));
    m_cmdAddNpc->setToolTip(tr("Place the NPC where you last clicked on the map"));
    npcGrid->addWidget(numberLabel, 2, 0);
    npcGrid->addWidget(m_txtNpcNumber, 2, 1);
    npcGrid->addWidget(m_cmdAddNpc, 2, 2, 1, 2);
    m_cmdRemoveNpc = new QPushButton(tr("&Remove"), m_fraNpc);
    m_cmdRemoveNpc->setObjectName(QStringLiteral("cmdRemoveNpc"));
    m_cmdNpcRecord = new QPushButton(tr("&Open Record"), m_fraNpc);
    m_cmdNpcRecord->setObjectName(QStringLiteral("cmdNpcRecord"));
    m_cmdNpcRecord->setToolTip(tr("The NPC's record in People and Objects (or double-click the "
                                  "marker)"));
    npcGrid->addWidget(m_cmdRemoveNpc, 3, 0, 1, 2);
    npcGrid->addWidget(m_cmdNpcRecord, 3, 2, 1, 2);
    // Not shown to the user. Its text, the count of areas with pending edits, gives the edit marks
    // a box to watch, since the lists themselves lie in m_placed.
    m_txtPlaced = textBox(this, QStringLiteral("txtPlaced"));
    m_txtPlaced->setReadOnly(true);
    m_txtPlaced->hide();
    m_fraNpc->setVisible(false);
    side->addWidget(m_fraNpc);

    m_cbWhereEnemy = pickList(this, QStringLiteral("cbWhereEnemy"), 16);
    m_cbWhereEnemy->setAccessibleName(tr("Enemy"));
    side->addWidget(m_cbWhereEnemy);
    m_cmdWhere = new QPushButton(tr("&Where Does It Appear"), this);
    m_cmdWhere->setObjectName(QStringLiteral("cmdWhere"));
    m_cmdClearWhere = new QPushButton(tr("C&lear"), this);
    m_cmdClearWhere->setObjectName(QStringLiteral("cmdClearWhere"));
    m_cmdClearWhere->setToolTip(tr("Show every cell again (Escape)"));
    m_cmdClearWhere->setEnabled(false);
    auto* whereRow = new QHBoxLayout;
    whereRow->addWidget(m_cmdWhere, 1);
    whereRow->addWidget(m_cmdClearWhere);
    side->addLayout(whereRow);
    m_lstWhere = new QListWidget(this);
    m_lstWhere->setObjectName(QStringLiteral("lstWhere"));
    m_lstWhere->setAccessibleName(tr("Where the enemy appears"));
    side->addWidget(m_lstWhere, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    addApply(buttons, this);
    side->addLayout(buttons);

    marks().watch(m_txtPainted);
    marks().watch(m_txtPlaced);

    connect(m_view, &EncounterMapView::hovered, this, &frmEncounterMap::onHovered);
    connect(m_view, &EncounterMapView::painted, this, &frmEncounterMap::paintCell);
    connect(m_view, &EncounterMapView::zoomRequested, this, [this](int steps, QPoint at) {
        const int index = std::clamp(m_cbZoom->currentIndex() + steps, 0, m_cbZoom->count() - 1);
        // Blocked because the box's own signal would zoom about the middle of the window first,
        // and the point under the pointer would be lost. From 4 pixels, one step up goes to index
        // 4, 6 pixels; at either end the index stays and the zoom is unchanged.
        const QSignalBlocker block(m_cbZoom);
        m_cbZoom->setCurrentIndex(index);
        zoomTo(m_cbZoom->itemData(index).toInt(), at);
    });
    connect(m_cbZoom, &QComboBox::currentIndexChanged, this,
            [this] { zoomTo(m_cbZoom->currentData().toInt()); });
    connect(m_cmdClearWhere, &QPushButton::clicked, this, [this] { showWhere(0); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape works while the focus is in this form or one of its children, and leaves other
    // windows alone.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        // One thing at a time: the first press ends a search, the next takes the frame off the
        // marked cell.
        if (m_whereEnemy != 0)
            showWhere(0);
        else
            m_view->setMarkedCell(-1);
    });
    connect(m_chkPaint, &QCheckBox::toggled, this, [this](bool on) { m_view->setPaintMode(on); });
    connect(m_chkShowNpcs, &QCheckBox::toggled, this, &frmEncounterMap::showPeople);
    connect(m_view, &EncounterMapView::pressedAt, this, &frmEncounterMap::onPressed);
    connect(m_view, &EncounterMapView::markerDragged, this, &frmEncounterMap::onMarkerDragged);
    connect(m_view, &EncounterMapView::markerActivated, this, [this](int marker) {
        // The selection must come first: the button opens the selected marker's record, and
        // click() does nothing on a button that is still disabled.
        selectMarker(marker);
        m_cmdNpcRecord->click();
    });
    connect(m_view, &EncounterMapView::markerHovered, this, [this](int marker) {
        // Off the marker, the tooltip goes back to the last cell described. The panel keeps the
        // marker's text until a cell is announced again.
        if (marker < 0) {
            m_view->setToolTip(cellText(m_infoCell));
            return;
        }
        const QString text = markerText(marker);
        m_view->setToolTip(text);
        m_lblCell->setText(text);
    });
    // textEdited fires for typing but not for setText, so fillNpcPanel can write these boxes
    // without coming back here as an edit.
    connect(m_txtNpcX, &QLineEdit::textEdited, this, &frmEncounterMap::onNpcPositionEdited);
    connect(m_txtNpcY, &QLineEdit::textEdited, this, &frmEncounterMap::onNpcPositionEdited);
    connect(m_cmdAddNpc, &QPushButton::clicked, this, [this] {
        // Empty until the user has pressed on free ground with the people layer on. It is kept
        // after an add, so a second click places another NPC at the same point.
        if (!m_addAt) {
            m_prompts.showInformation(this,
                                      tr("Click the place on the map where the NPC is to stand "
                                         "first."));
            return;
        }
        (void)addNpcAt(*m_addAt);
    });
    connect(m_cmdRemoveNpc, &QPushButton::clicked, this, &frmEncounterMap::removeSelected);
    connect(m_cmdNpcRecord, &QPushButton::clicked, this, [this] {
        const int marker = selectedMarker();
        if (marker >= 0)
            emit m_events.recordRequested(QStringLiteral("npc_config"),
                                          m_view->markers()[static_cast<std::size_t>(marker)].npc,
                                          QStringLiteral("type"));
    });
    // Rows count from 0 but enemies from 1: the first row searches for enemy 1. That leaves 0 free
    // to mean no search.
    connect(m_cmdWhere, &QPushButton::clicked, this,
            [this] { showWhere(shownValue(m_cbWhereEnemy) + 1); });
    connect(m_lstWhere, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        const int cell = item->data(Qt::UserRole).toInt();
        // Rows that lead to no cell carry -1 and do nothing when activated.
        if (cell >= 0)
            showRecord(cell, QString());
    });
    // The tables whose records this form shows, in the cell text, the lists or the markers. An
    // empty name is a step that names no one set, such as the one applyEdits builds when cells and
    // placements change together.
    const auto follow = [this](const QString& table, const QList<int>&) {
        if (table == QLatin1String("encounter_map") || table == QLatin1String("encounter_groups") ||
            table == QLatin1String("battle_entries") || table == QLatin1String("battle_members") ||
            table == QLatin1String("enemies") || table == QLatin1String("npc_placements") ||
            table == QLatin1String("npc_config") || table == QLatin1String("items") ||
            table.isEmpty())
            reload();
    };
    followSteps(follow, true);

    // The connection is already made, so this also sizes the view.
    m_cbZoom->setCurrentIndex(3); // 4 pixels a cell: the whole map in sight
    reload();
    marks().loadedAll();
}

// Pending edits outlive a reload: readRecord replaces just the data read, and fillForm draws
// m_painted and m_placed over it again.
void frmEncounterMap::reload()
{
    // Not load(): the marks of the painted cells stay as they are.
    (void)readRecord(0);
    fillForm(0);
}

RomStatus frmEncounterMap::readRecord(int)
{
    // The map shows what it could read, having said what it could not.
    m_image = readEncounters(m_rom);
    if (!m_image.status.ok())
        reportReadFailure(m_image.status);
    // For an image without placements the lists stay empty: no markers are built, and addNpcAt
    // refuses every place.
    m_lists = world::holdsPlacements(m_image.game) ? world::readPlacements(m_image.game)
                                                   : std::vector<world::AreaList>{};
    m_names = history::currentNames(m_rom);
    return RomStatus::success();
}

EditorSkeleton::Record frmEncounterMap::recordOf(int cell) const
{
    return Record{QStringLiteral("encounter_map"), cell};
}

void frmEncounterMap::fillForm(int)
{
    {
        const QSignalBlocker block(m_cbPaintGroup);
        // The chosen row is kept while the rows are replaced. A box with no choice yet gives -1,
        // which becomes the first row, and a list that has become shorter falls back to its last
        // row.
        const int current = std::max(0, m_cbPaintGroup->currentIndex());
        setValueRows(m_cbPaintGroup, encounterGroupRows(m_image));
        m_cbPaintGroup->setCurrentIndex(std::min(current, m_cbPaintGroup->count() - 1));
    }
    {
        const QSignalBlocker block(m_cbWhereEnemy);
        const int current = std::max(0, m_cbWhereEnemy->currentIndex());
        setValueRows(m_cbWhereEnemy, enemyChoiceRows(m_image));
        m_cbWhereEnemy->setCurrentIndex(current);
    }
    // The search must run again, since its cells may have changed. It ends by drawing the picture
    // itself, so either way the picture is drawn once.
    if (m_whereEnemy != 0)
        showWhere(m_whereEnemy);
    else
        rebuildPicture();
    rebuildMarkers();
    // The panel tells of its cell as the map now holds it (after an apply, an undo).
    if (m_infoCell >= 0)
        onHovered(m_infoCell);
}

// Changes the zoom while one point of the view stays where it is on the screen: the point given,
// or the middle of what is shown. Going from 4 to 8 pixels with the bar at 200 and the point at
// 300, the point stands 100 into the window; it moves to 600, so the bar goes to 500.
void frmEncounterMap::zoomTo(int pixels, std::optional<QPoint> at)
{
    QScrollBar* h = m_scroll->horizontalScrollBar();
    QScrollBar* v = m_scroll->verticalScrollBar();
    const QSize shown = m_scroll->viewport()->size();
    // The point of the view to keep, and where it stands in what is shown.
    const QPoint point =
        at.value_or(QPoint(h->value() + shown.width() / 2, v->value() + shown.height() / 2));
    const QPoint onScreen(point.x() - h->value(), point.y() - v->value());
    // Worked out before setZoom, which overwrites the old zoom it needs.
    const double scale = static_cast<double>(pixels) / m_view->zoom();
    m_view->setZoom(pixels);
    // The view must have its new size before the bars are set, because a scroll bar cuts its value
    // to its range. For the same reason a point near the map's edge may still shift.
    m_scroll->widget()->adjustSize();
    h->setValue(static_cast<int>(point.x() * scale) - onScreen.x());
    v->setValue(static_cast<int>(point.y() * scale) - onScreen.y());
}

// Draws the picture anew from the data at the view's zoom instead of copying the widget, so the
// frame of the marked cell and the ring of the selected marker are not in it.
std::vector<Byte> frmEncounterMap::pictureFile(std::string& error) const
{
    std::vector<int> lit;
    if (m_whereEnemy != 0)
        lit = m_highlighted;
    // A null list says that no search is on. A search that found no cell passes an empty list
    // instead.
    encounters::MapPicture picture =
        encounters::drawMap(m_image.map, m_view->zoom(), m_whereEnemy != 0 ? &lit : nullptr);
    if (m_view->showsMarkers())
        world::drawMarkers(picture, m_view->markers());
    return encounters::encodePng(picture, error);
}

QString frmEncounterMap::pictureWords() const
{
    return m_view->showsMarkers()
               ? tr("the Encounter Map at %1 pixels a cell, with the people and objects")
                     .arg(m_view->zoom())
               : tr("the Encounter Map at %1 pixels a cell").arg(m_view->zoom());
}

// The group a cell shows: the painted one if there is one, else the one read. A cell outside the
// map, or a map that could not be read, gives 0, which cellText describes as no encounters.
std::uint16_t frmEncounterMap::shownGroup(int cell) const
{
    const auto painted = m_painted.constFind(cell);
    if (painted != m_painted.constEnd())
        return *painted;
    return cell >= 0 && static_cast<std::size_t>(cell) < m_image.map.size()
               ? m_image.map[static_cast<std::size_t>(cell)]
               : 0;
}

void frmEncounterMap::rebuildPicture()
{
    QImage cells(encounters::kMapColumns, encounters::kMapRows, QImage::Format_RGB32);
    std::vector<bool> lit;
    if (m_whereEnemy != 0) {
        // Filled for any search, even one that found nothing, so the test below then dims the
        // whole map. Left empty, it means that nothing is dimmed.
        lit.assign(kCells, false);
        for (const int cell : m_highlighted)
            lit[static_cast<std::size_t>(cell)] = true;
    }
    for (int cell = 0; cell < kCells; ++cell) {
        std::uint32_t colour = encounters::groupColour(shownGroup(cell));
        if (!lit.empty() && !lit[static_cast<std::size_t>(cell)])
            colour = encounters::dimmed(colour);
        // Each channel is halved and raised by 0x80: 0x204060 becomes 0x90A0B0. The mask clears
        // the low bit that the shift pushes into the channel below, and since 0x7F + 0x80 is 0xFF,
        // no channel overflows. It comes after the dimming, so painted cells stand out during a
        // search too.
        if (m_painted.contains(cell)) // painted, not applied: a lighter square
            colour = (colour >> 1 & 0x7F7F7F) + 0x808080;
        cells.setPixel(cell % encounters::kMapColumns, cell / encounters::kMapColumns,
                       0xFF000000u | colour);
    }
    m_view->setPicture(cells);
}

QString frmEncounterMap::cellText(int cell) const
{
    if (cell < 0 || cell >= kCells)
        return {};
    const int column = cell % encounters::kMapColumns;
    const int row = cell / encounters::kMapColumns;
    const std::uint16_t group = shownGroup(cell);
    QString text = tr("Cell %1, %2: the map from %3, %4 pixels")
                       .arg(column)
                       .arg(row)
                       .arg(encounters::cellPixels(column))
                       .arg(encounters::cellPixels(row));
    if (m_painted.contains(cell))
        text += tr(" (painted, not applied)");
    if (group == 0)
        return text + tr("\nNo encounters.");
    text += tr("\nEncounter group %1").arg(group);
    // The map can hold any 16-bit number, so it is checked before it is used as an index into the
    // groups.
    if (group >= m_image.groups.size())
        return text + tr(": there is no such group.");
    const encounters::EncounterGroup& e = m_image.groups[group];
    for (const std::string& line : encounters::chanceLines(e, m_image.lists, m_image.enemyNames))
        text += QLatin1Char('\n') + QString::fromStdString(line);
    if (e.damage.empty() && e.chance == 0 && e.alternativeChance == 0)
        text += tr("\nIts chances are 0: no battle starts here.");
    return text;
}

// Off the map the text is empty: the tooltip goes, but the panel keeps the last cell, and
// m_infoCell lets fillForm refresh it after a reload.
void frmEncounterMap::onHovered(int cell)
{
    const QString text = cellText(cell);
    if (!text.isEmpty()) {
        m_lblCell->setText(text);
        m_infoCell = cell;
    }
    m_view->setToolTip(text);
}

void frmEncounterMap::paintCell(int cell)
{
    if (cell < 0 || cell >= kCells)
        return;
    // The row's index is itself the group written, so the rows must run from group 0 without gaps.
    // With no row chosen this paints group 0.
    const auto group = static_cast<std::uint16_t>(std::max(0, m_cbPaintGroup->currentIndex()));
    // Without a map there is no stored group to compare with, and the index below would run past
    // the end.
    if (m_image.map.empty())
        return;
    // A cell painted back to its stored group is no longer an edit. One that holds 5, painted 9
    // and then 5 again, leaves nothing pending.
    if (m_image.map[static_cast<std::size_t>(cell)] == group)
        m_painted.remove(cell);
    else
        m_painted.insert(cell, group);
    m_txtPainted->setText(m_painted.isEmpty()
                              ? QString()
                              : tr("%n cell(s)", nullptr, static_cast<int>(m_painted.size())));
    rebuildPicture();
    onHovered(cell);
}

// Searches for an enemy, counted from 1, and lights its cells. Any number outside 1 to 230 ends
// the search, which is how the Clear button and Escape use it with 0. The old results go first,
// because rebuildPicture reads m_whereEnemy and m_highlighted.
void frmEncounterMap::showWhere(int enemy)
{
    m_whereEnemy = enemy;
    m_lstWhere->clear();
    m_highlighted.clear();
    if (enemy < 1 || enemy > 230) {
        m_whereEnemy = 0;
        m_cmdClearWhere->setEnabled(false);
        rebuildPicture();
        return;
    }
    m_cmdClearWhere->setEnabled(true);
    {
        const QSignalBlocker block(m_cbWhereEnemy);
        // After a reload this also puts the box back on the enemy searched for, whatever row the
        // user has picked since.
        m_cbWhereEnemy->setCurrentIndex(enemy - 1);
    }
    // Works on the data last read, so cells painted but not applied do not count yet.
    const encounters::Appearance where =
        encounters::whereEnemy(m_image.map, m_image.lists, m_image.groups, enemy);
    m_highlighted = where.cells;
    // The cell a row leads to is kept with it, for the activation handler; -1 means the row leads
    // nowhere.
    const auto add = [this](const QString& text, int cell) {
        auto* item = new QListWidgetItem(text, m_lstWhere);
        item->setData(Qt::UserRole, cell);
    };
    add(tr("%n map cell(s)", nullptr, static_cast<int>(where.cells.size())),
        where.cells.empty() ? -1 : where.cells.front());
    for (const encounters::Appearance::InGroup& in : where.battleGroups)
        add(tr("Battle group %1")
                .arg(QString::fromStdString(encounters::groupWords(
                    m_image.lists[static_cast<std::size_t>(in.group)], m_image.enemyNames))),
            -1);
    for (const encounters::Appearance::Start& s : where.starts) {
        // The row leads to the first cell, in map order, that has this encounter group. A group
        // that no cell uses is still listed, but keeps -1.
        int first = -1;
        for (std::size_t k = 0; k < m_image.map.size(); ++k) {
            if (m_image.map[k] == s.encounterGroup) {
                first = static_cast<int>(k);
                break;
            }
        }
        add(tr("Encounter group %1 list %2: battle group %3, %4 in 8 of %5%")
                .arg(s.encounterGroup)
                .arg(QLatin1Char(s.list))
                .arg(s.battleGroup)
                .arg(s.weight)
                .arg(s.chance),
            first);
    }
    if (where.battleGroups.empty())
        add(tr("No battle group holds this enemy."), -1);
    rebuildPicture();
}

// Writes all pending edits as one step, or nothing. With nothing pending it reports success; on a
// failed read, a refusal or a failed commit it returns false and the edits stay pending.
bool frmEncounterMap::applyEdits()
{
    if (m_painted.isEmpty() && m_placed.isEmpty())
        return true;
    // Read anew rather than taken from m_image, so the plans start from the bytes as they are at
    // this moment.
    const EncounterImage now = readEncounters(m_rom);
    if (!now.status.ok()) {
        reportReadFailure(now.status);
        return false;
    }
    // The painted cells and the edited lists, planned against the image as it is now: one step.
    WriteSet step;
    QStringList refusals;
    if (!m_painted.isEmpty()) {
        std::vector<encounters::Cell> cells;
        // The key is a cell number, split back into column and row: kMapColumns + 2 is column 2,
        // row 1.
        for (auto it = m_painted.constBegin(); it != m_painted.constEnd(); ++it)
            cells.push_back({it.key() % encounters::kMapColumns, it.key() / encounters::kMapColumns,
                             it.value()});
        encounters::Plan plan = encounters::planMapCells(now.game, cells);
        for (const std::string& r : plan.refusals)
            refusals.append(QString::fromStdString(r));
        // This replaces the whole step, so it has to come before the placements add their writes
        // to it.
        step = std::move(plan.step);
    }
    if (!m_placed.isEmpty()) {
        const std::vector<world::AreaList> lists = world::holdsPlacements(now.game)
                                                       ? world::readPlacements(now.game)
                                                       : std::vector<world::AreaList>{};
        std::vector<int> areas;
        for (auto it = m_placed.constBegin(); it != m_placed.constEnd(); ++it) {
            // Each changed area is planned on its own, with its full list, against the lists just
            // read. Refusals are gathered instead of stopping at the first, so the user sees them
            // all at once.
            world::Plan plan = world::planPlacements(lists, it.key(), it.value());
            for (const std::string& r : plan.refusals)
                refusals.append(QString::fromStdString(r));
            // Added to the same step as the painted cells, so that one commit covers both.
            for (PendingWrite& w : plan.step.writes)
                step.writes.push_back(std::move(w));
            areas.push_back(it.key());
        }
        // A step of the map and the placements together names no one set.
        if (m_painted.isEmpty()) {
            step.table = world::kPlacementsKey;
            step.records = areas;
        } else {
            step.table.clear();
            step.records.clear();
        }
    }
    if (!refusals.isEmpty()) {
        m_prompts.showError(this,
                            tr("Nothing was written:\n\n") + refusals.join(QLatin1Char('\n')));
        return false;
    }
    if (!commit(step))
        return false;
    // Cleared before the reload, or fillForm would draw the applied edits over the new data as if
    // they were still pending.
    m_painted.clear();
    m_txtPainted->clear();
    m_placed.clear();
    m_txtPlaced->clear();
    marks().loadedAll();
    reload();
    return true;
}

// Emptiness is enough of a test, because paintCell and setShownList drop an entry that matches the
// data read. An edit put back by hand no longer counts.
bool frmEncounterMap::isModified() const
{
    return !m_painted.isEmpty() || !m_placed.isEmpty();
}

// Nothing has to be read again: the edits lie over m_image and m_lists, which they do not change,
// so emptying both maps and redrawing brings the old state back.
void frmEncounterMap::discardEdits()
{
    m_painted.clear();
    m_txtPainted->clear();
    m_placed.clear();
    m_txtPlaced->clear();
    marks().loadedAll();
    rebuildPicture();
    rebuildMarkers();
}

// The field decides what number means: an area for "placement N", an NPC for "npc", and a cell for
// anything else.
void frmEncounterMap::showRecord(int number, const QString& field)
{
    // A placement: "placement 2" of an area (a Used By row), or an NPC's first placement.
    const bool ofArea = field.startsWith(QLatin1String("placement "));
    if (ofArea || field == QLatin1String("npc")) {
        showPeople(true);
        // The words count from 1 and entries from 0, so "placement 2" looks for entry 1; the 10
        // skips "placement " with its space. Text that is no number gives -1, which matches no
        // marker.
        const int entry = ofArea ? field.mid(10).toInt() - 1 : -1;
        const std::vector<world::Marker>& all = m_view->markers();
        for (std::size_t k = 0; k < all.size(); ++k) {
            const world::Marker& m = all[k];
            // The first match wins. For an NPC placed several times, that is the earliest
            // placement in the order of the areas and of their lists.
            if (ofArea ? (m.area == number && m.entry == entry) : m.npc == number) {
                selectMarker(static_cast<int>(k));
                const QPoint at = m_view->viewPoint(m.x, m.y);
                m_scroll->ensureVisible(at.x(), at.y(), 60, 60);
                m_lblCell->setText(markerText(static_cast<int>(k)));
                m_view->setFocus();
                return;
            }
        }
        // Just the search by NPC reports a miss; a placement that is no longer in its area is
        // passed over silently.
        if (!ofArea)
            m_prompts.showInformation(this, tr("NPC %1 is placed nowhere on the map.").arg(number));
        return;
    }
    if (number < 0 || number >= kCells)
        return;
    const QPoint centre = m_view->centreOf(number);
    m_scroll->ensureVisible(centre.x(), centre.y(), 40, 40);
    m_view->setMarkedCell(number);
    onHovered(number);
    m_view->setFocus();
}

void frmEncounterMap::showPeople(bool on)
{
    if (m_chkShowNpcs->isChecked() != on) {
        m_chkShowNpcs->setChecked(on); // comes back here through toggled
        return;
    }
    m_view->setShowMarkers(on);
    m_fraNpc->setVisible(on);
    // A hidden marker must not stay selected, or the panel's buttons would act on something the
    // user cannot see.
    if (!on)
        selectMarker(-1);
}

// The area's whole list as the user sees it: the edited one if there is one, else the one read. It
// is a copy, so callers change it and hand it back through setShownList. The index relies on
// m_lists being in order of area number.
std::vector<world::Placement> frmEncounterMap::shownList(int area) const
{
    if (const auto edited = m_placed.constFind(area); edited != m_placed.constEnd())
        return *edited;
    if (area >= 0 && static_cast<std::size_t>(area) < m_lists.size())
        return m_lists[static_cast<std::size_t>(area)].placements;
    return {};
}

// Builds the markers of all areas from the lists shown, edits included. A marker's index depends
// on all the lists before it, so the selection is held as area and entry and looked up again here.
void frmEncounterMap::rebuildMarkers()
{
    std::vector<world::Marker> all;
    for (const world::AreaList& l : m_lists) {
        const std::vector<world::Placement> list = shownList(l.area);
        for (std::size_t k = 0; k < list.size(); ++k) {
            const world::MapPoint at = world::mapPoint(l.area, list[k]);
            all.push_back({at.x, at.y, l.area, static_cast<int>(k), list[k].npc,
                           world::kindOf(m_image.game, list[k].npc)});
        }
    }
    m_view->setMarkers(std::move(all));
    // The selection follows its placement; one that is gone is no longer selected.
    const int marker = selectedMarker();
    m_view->setSelectedMarker(marker);
    if (marker < 0) {
        m_selectedArea = -1;
        m_selectedEntry = -1;
    }
    fillNpcPanel();
}

// Turns the selected area and entry into an index of the present markers. Nothing selected is -1
// for both, which matches no marker and so gives -1.
int frmEncounterMap::selectedMarker() const
{
    const std::vector<world::Marker>& all = m_view->markers();
    for (std::size_t k = 0; k < all.size(); ++k)
        if (all[k].area == m_selectedArea && all[k].entry == m_selectedEntry)
            return static_cast<int>(k);
    return -1;
}

// An index outside the markers clears the selection, so callers can pass -1 or an old index.
void frmEncounterMap::selectMarker(int marker)
{
    const std::vector<world::Marker>& all = m_view->markers();
    if (marker >= 0 && static_cast<std::size_t>(marker) < all.size()) {
        m_selectedArea = all[static_cast<std::size_t>(marker)].area;
        m_selectedEntry = all[static_cast<std::size_t>(marker)].entry;
    } else {
        m_selectedArea = -1;
        m_selectedEntry = -1;
        marker = -1;
    }
    m_view->setSelectedMarker(marker);
    fillNpcPanel();
}

QString frmEncounterMap::markerText(int marker) const
{
    const std::vector<world::Marker>& all = m_view->markers();
    if (marker < 0 || static_cast<std::size_t>(marker) >= all.size())
        return {};
    const world::Marker& m = all[static_cast<std::size_t>(marker)];
    const tables::TableDescription& npcs = *tables::findTable("npc_config");
    std::string name;
    const std::int64_t at = npcs.recordPosition(m.npc).value() - 513;
    // A record that does not lie wholly inside the image is not read, and the text then gives just
    // the number and the area.
    if (m.npc < npcs.count && at >= 0 &&
        at + npcs.recordSize <= static_cast<std::int64_t>(m_image.game.size()))
        name = npcs.recordName(
            m.npc,
            std::span<const Byte>(m_image.game)
                .subspan(static_cast<std::size_t>(at), static_cast<std::size_t>(npcs.recordSize)),
            m_names);
    QString text = tr("NPC %1").arg(m.npc);
    if (!name.empty())
        text += QStringLiteral(", ") + QString::fromStdString(name);
    return text + tr("; area %1").arg(m.area);
}

// Shows the selected placement, or switches the controls off when there is none. The marker's
// entry is used as an index into the list without a check: that holds because the markers are
// rebuilt whenever a list changes.
void frmEncounterMap::fillNpcPanel()
{
    const int marker = selectedMarker();
    const bool on = marker >= 0;
    m_txtNpcX->setEnabled(on);
    m_txtNpcY->setEnabled(on);
    m_cmdRemoveNpc->setEnabled(on);
    m_cmdNpcRecord->setEnabled(on);
    if (!on) {
        m_lblNpc->setText(tr("Click a marker to select it."));
        m_txtNpcX->clear();
        m_txtNpcY->clear();
        return;
    }
    const world::Marker& m = m_view->markers()[static_cast<std::size_t>(marker)];
    const std::vector<world::Placement> list = shownList(m.area);
    const world::Placement& p = list[static_cast<std::size_t>(m.entry)];
    // "NPC 1407, Item box: Bread roll", then where it stands.
    QString who = markerText(marker);
    // The area is cut off because whereWords follows on the next line. The last match is the right
    // one, since a name could hold the same words.
    who.truncate(who.lastIndexOf(QStringLiteral("; area ")));
    m_lblNpc->setText(who + QLatin1Char('\n') +
                      QString::fromStdString(world::whereWords(m.area, p)));
    // Not while the user types in them.
    if (!m_txtNpcX->hasFocus())
        m_txtNpcX->setText(QString::number(p.x));
    if (!m_txtNpcY->hasFocus())
        m_txtNpcY->setText(QString::number(p.y));
}

// The one way into m_placed. A list equal to the one read is dropped instead of kept, so a marker
// dragged away and back leaves no edit. It rebuilds the markers, so indexes and references into
// the old ones must not be used afterwards.
void frmEncounterMap::setShownList(int area, std::vector<world::Placement> list)
{
    if (area >= 0 && static_cast<std::size_t>(area) < m_lists.size() &&
        m_lists[static_cast<std::size_t>(area)].placements == list)
        m_placed.remove(area);
    else
        m_placed.insert(area, std::move(list));
    m_txtPlaced->setText(m_placed.isEmpty()
                             ? QString()
                             : tr("%n area(s)", nullptr, static_cast<int>(m_placed.size())));
    rebuildMarkers();
}

// A press on a marker selects it and leaves the remembered place alone. A press on free ground
// remembers the place for the next add.
void frmEncounterMap::onPressed(int marker, QPoint mapPixel)
{
    if (marker >= 0) {
        selectMarker(marker);
        return;
    }
    m_addAt = mapPixel;
    // Before the text below, not after: clearing the selection refills the panel and would
    // overwrite it.
    selectMarker(-1);
    m_lblNpc->setText(tr("Add NPC Here places the NPC at %1 x %2 (area %3).")
                          .arg(mapPixel.x())
                          .arg(mapPixel.y())
                          .arg(world::areaAt(mapPixel.x(), mapPixel.y())));
}

// Called for each move of a drag. The marker's index stays good from one move to the next, since
// moving a placement changes neither the length nor the order of its list.
void frmEncounterMap::onMarkerDragged(int marker, QPoint mapPixel)
{
    const std::vector<world::Marker>& all = m_view->markers();
    if (marker < 0 || static_cast<std::size_t>(marker) >= all.size())
        return;
    // A copy, because setShownList replaces the view's markers.
    const world::Marker m = all[static_cast<std::size_t>(marker)];
    // Within its own area: the placement's x and y are a byte each from the area's corner.
    const int left = (m.area % world::kAreaColumns) * world::kAreaPixels;
    const int top = (m.area / world::kAreaColumns) * world::kAreaPixels;
    std::vector<world::Placement> list = shownList(m.area);
    world::Placement& p = list[static_cast<std::size_t>(m.entry)];
    // A marker pulled over the area's border stops there: 300 pixels from the left edge becomes
    // 255, and -5 becomes 0. Without the clamp the cast would wrap it round to the other side.
    p.x = static_cast<Byte>(std::clamp(mapPixel.x() - left, 0, 255));
    p.y = static_cast<Byte>(std::clamp(mapPixel.y() - top, 0, 255));
    // Set before the list, because the rebuild finds the selected marker by these two.
    m_selectedArea = m.area;
    m_selectedEntry = m.entry;
    setShownList(m.area, std::move(list));
}

void frmEncounterMap::onNpcPositionEdited()
{
    const int marker = selectedMarker();
    // Both boxes must hold a number from 0 to 255. While one is empty or half typed, the placement
    // keeps its last good position.
    if (marker < 0 || !m_txtNpcX->hasAcceptableInput() || !m_txtNpcY->hasAcceptableInput())
        return;
    const world::Marker m = m_view->markers()[static_cast<std::size_t>(marker)];
    std::vector<world::Placement> list = shownList(m.area);
    world::Placement& p = list[static_cast<std::size_t>(m.entry)];
    p.x = static_cast<Byte>(m_txtNpcX->text().toInt());
    p.y = static_cast<Byte>(m_txtNpcY->text().toInt());
    setShownList(m.area, std::move(list));
}

// Adds the typed NPC at a map pixel as the last placement of the area there, as a pending edit. A
// place off the map, a missing number or a list with no room gives a message and changes nothing.
bool frmEncounterMap::addNpcAt(QPoint mapPixel)
{
    const int area = world::areaAt(mapPixel.x(), mapPixel.y());
    if (mapPixel.x() < 0 || mapPixel.y() < 0 || area < 0 ||
        static_cast<std::size_t>(area) >= m_lists.size()) {
        m_prompts.showError(this, tr("That place is not on the map."));
        return false;
    }
    if (!m_txtNpcNumber->hasAcceptableInput()) {
        m_prompts.showError(this, tr("Type the number of the NPC to add (0 to 1583) first."));
        m_txtNpcNumber->setFocus();
        return false;
    }
    std::vector<world::Placement> list = shownList(area);
    // The values go in the order NPC, y, x. The remainder is the distance from the area's corner,
    // and it fits a byte as long as kAreaPixels is no more than 256.
    list.push_back({static_cast<std::uint16_t>(m_txtNpcNumber->text().toInt()),
                    static_cast<Byte>(mapPixel.y() % world::kAreaPixels),
                    static_cast<Byte>(mapPixel.x() % world::kAreaPixels)});
    // The same rules as the apply: a list only grows within the bytes it owns.
    const world::Plan plan = world::planPlacements(m_lists, area, list);
    if (!plan.ok()) {
        QStringList refusals;
        for (const std::string& r : plan.refusals)
            refusals.append(QString::fromStdString(r));
        m_prompts.showError(this,
                            tr("The NPC was not added:\n\n") + refusals.join(QLatin1Char('\n')));
        return false;
    }
    // The new placement is the last entry. Selecting it before the rebuild lets its marker come up
    // selected.
    m_selectedArea = area;
    m_selectedEntry = static_cast<int>(list.size()) - 1;
    setShownList(area, std::move(list));
    return true;
}

void frmEncounterMap::removeSelected()
{
    const int marker = selectedMarker();
    if (marker < 0)
        return;
    const world::Marker m = m_view->markers()[static_cast<std::size_t>(marker)];
    std::vector<world::Placement> list = shownList(m.area);
    list.erase(list.begin() + m.entry);
    // Cleared before the rebuild, because the later entries move up by one: with entry 1 of three
    // removed, the old entry 2 becomes entry 1 and would be selected in its place.
    m_selectedArea = -1;
    m_selectedEntry = -1;
    setShownList(m.area, std::move(list));
}

} // namespace tervik
