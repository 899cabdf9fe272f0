#include "editors/encounters/frm_encounter_map.h"

#include "core/encounters/encounter_changes.h"
#include "core/encounters/map_picture.h"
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
#include <QHBoxLayout>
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
constexpr int kZooms[] = {1, 2, 3, 4, 6, 8, 12, 16};
constexpr int kCells = encounters::kMapColumns * encounters::kMapRows;
} // namespace

EncounterMapView::EncounterMapView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("picMap"));
    setMouseTracking(true);
    setAccessibleName(tr("Encounter map"));
    setFixedSize(sizeHint());
}

void EncounterMapView::setPicture(const QImage& cells)
{
    m_cells = cells;
    update();
}

void EncounterMapView::setZoom(int pixels)
{
    m_zoom = std::clamp(pixels, 1, 16);
    setFixedSize(sizeHint());
    update();
}

QSize EncounterMapView::sizeHint() const
{
    return {encounters::kMapColumns * m_zoom, encounters::kMapRows * m_zoom};
}

int EncounterMapView::cellAt(QPoint point) const
{
    const int column = point.x() / m_zoom;
    const int row = point.y() / m_zoom;
    if (point.x() < 0 || point.y() < 0 || column >= encounters::kMapColumns ||
        row >= encounters::kMapRows)
        return -1;
    return row * encounters::kMapColumns + column;
}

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

void EncounterMapView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(rect(), m_cells);
    if (m_marked >= 0) {
        // A frame around the cell, white inside black so that it shows on every colour.
        const QRect cell((m_marked % encounters::kMapColumns) * m_zoom,
                         (m_marked / encounters::kMapColumns) * m_zoom, m_zoom, m_zoom);
        painter.setPen(QPen(Qt::black, 1));
        painter.drawRect(cell.adjusted(-2, -2, 1, 1));
        painter.setPen(QPen(Qt::white, 1));
        painter.drawRect(cell.adjusted(-1, -1, 0, 0));
    }
}

void EncounterMapView::mouseMoveEvent(QMouseEvent* event)
{
    const int cell = cellAt(event->position().toPoint());
    if (cell != m_lastHover) {
        m_lastHover = cell;
        emit hovered(cell);
    }
    if (m_painting && (event->buttons() & Qt::LeftButton) && cell >= 0)
        emit painted(cell);
}

void EncounterMapView::mousePressEvent(QMouseEvent* event)
{
    const int cell = cellAt(event->position().toPoint());
    if (cell >= 0 && event->button() == Qt::LeftButton) {
        emit hovered(cell);
        if (m_painting)
            emit painted(cell);
    }
}

void EncounterMapView::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QWidget::wheelEvent(event);
        return;
    }
    emit zoomRequested(event->angleDelta().y() > 0 ? 1 : -1, event->position().toPoint());
    event->accept();
}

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

    m_lblCell = new QLabel(tr("Point at a cell to see what can appear there."), this);
    m_lblCell->setObjectName(QStringLiteral("lblCell"));
    m_lblCell->setWordWrap(true);
    m_lblCell->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_lblCell->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A height of its own: the controls below stay put whatever the text holds.
    m_lblCell->setFixedHeight(m_lblCell->fontMetrics().lineSpacing() * 9 + 4);
    side->addWidget(m_lblCell);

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

    connect(m_view, &EncounterMapView::hovered, this, &frmEncounterMap::onHovered);
    connect(m_view, &EncounterMapView::painted, this, &frmEncounterMap::paintCell);
    connect(m_view, &EncounterMapView::zoomRequested, this, [this](int steps, QPoint at) {
        const int index = std::clamp(m_cbZoom->currentIndex() + steps, 0, m_cbZoom->count() - 1);
        const QSignalBlocker block(m_cbZoom);
        m_cbZoom->setCurrentIndex(index);
        zoomTo(m_cbZoom->itemData(index).toInt(), at);
    });
    connect(m_cbZoom, &QComboBox::currentIndexChanged, this,
            [this] { zoomTo(m_cbZoom->currentData().toInt()); });
    connect(m_cmdClearWhere, &QPushButton::clicked, this, [this] { showWhere(0); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        if (m_whereEnemy != 0)
            showWhere(0);
        else
            m_view->setMarkedCell(-1);
    });
    connect(m_chkPaint, &QCheckBox::toggled, this, [this](bool on) { m_view->setPaintMode(on); });
    connect(m_cmdWhere, &QPushButton::clicked, this,
            [this] { showWhere(shownValue(m_cbWhereEnemy) + 1); });
    connect(m_lstWhere, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        const int cell = item->data(Qt::UserRole).toInt();
        if (cell >= 0)
            showRecord(cell, QString());
    });
    const auto follow = [this](const QString& table, const QList<int>&) {
        if (table == QLatin1String("encounter_map") || table == QLatin1String("encounter_groups") ||
            table == QLatin1String("battle_entries") || table == QLatin1String("battle_members") ||
            table == QLatin1String("enemies") || table.isEmpty())
            reload();
    };
    followSteps(follow, true);

    m_cbZoom->setCurrentIndex(3); // 4 pixels a cell: the whole map in sight
    reload();
    marks().loadedAll();
}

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
    if (m_whereEnemy != 0)
        showWhere(m_whereEnemy);
    else
        rebuildPicture();
    // The panel tells of its cell as the map now holds it (after an apply, an undo).
    if (m_infoCell >= 0)
        onHovered(m_infoCell);
}

void frmEncounterMap::zoomTo(int pixels, std::optional<QPoint> at)
{
    QScrollBar* h = m_scroll->horizontalScrollBar();
    QScrollBar* v = m_scroll->verticalScrollBar();
    const QSize shown = m_scroll->viewport()->size();
    // The point of the view to keep, and where it stands in what is shown.
    const QPoint point =
        at.value_or(QPoint(h->value() + shown.width() / 2, v->value() + shown.height() / 2));
    const QPoint onScreen(point.x() - h->value(), point.y() - v->value());
    const double scale = static_cast<double>(pixels) / m_view->zoom();
    m_view->setZoom(pixels);
    m_scroll->widget()->adjustSize();
    h->setValue(static_cast<int>(point.x() * scale) - onScreen.x());
    v->setValue(static_cast<int>(point.y() * scale) - onScreen.y());
}

std::vector<Byte> frmEncounterMap::pictureFile(std::string& error) const
{
    std::vector<int> lit;
    if (m_whereEnemy != 0)
        lit = m_highlighted;
    return encounters::encodePng(
        encounters::drawMap(m_image.map, m_view->zoom(), m_whereEnemy != 0 ? &lit : nullptr),
        error);
}

QString frmEncounterMap::pictureWords() const
{
    return tr("the Encounter Map at %1 pixels a cell").arg(m_view->zoom());
}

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
        lit.assign(kCells, false);
        for (const int cell : m_highlighted)
            lit[static_cast<std::size_t>(cell)] = true;
    }
    for (int cell = 0; cell < kCells; ++cell) {
        std::uint32_t colour = encounters::groupColour(shownGroup(cell));
        if (!lit.empty() && !lit[static_cast<std::size_t>(cell)])
            colour = encounters::dimmed(colour);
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
    if (group >= m_image.groups.size())
        return text + tr(": there is no such group.");
    const encounters::EncounterGroup& e = m_image.groups[group];
    for (const std::string& line : encounters::chanceLines(e, m_image.lists, m_image.enemyNames))
        text += QLatin1Char('\n') + QString::fromStdString(line);
    if (e.damage.empty() && e.chance == 0 && e.alternativeChance == 0)
        text += tr("\nIts chances are 0: no battle starts here.");
    return text;
}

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
    const auto group = static_cast<std::uint16_t>(std::max(0, m_cbPaintGroup->currentIndex()));
    if (m_image.map.empty())
        return;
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
        m_cbWhereEnemy->setCurrentIndex(enemy - 1);
    }
    const encounters::Appearance where =
        encounters::whereEnemy(m_image.map, m_image.lists, m_image.groups, enemy);
    m_highlighted = where.cells;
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

bool frmEncounterMap::applyEdits()
{
    if (m_painted.isEmpty())
        return true;
    std::vector<encounters::Cell> cells;
    for (auto it = m_painted.constBegin(); it != m_painted.constEnd(); ++it)
        cells.push_back(
            {it.key() % encounters::kMapColumns, it.key() / encounters::kMapColumns, it.value()});
    const EncounterImage now = readEncounters(m_rom);
    if (!now.status.ok()) {
        reportReadFailure(now.status);
        return false;
    }
    const encounters::Plan plan = encounters::planMapCells(now.game, cells);
    if (!plan.ok()) {
        QStringList refusals;
        for (const std::string& r : plan.refusals)
            refusals.append(QString::fromStdString(r));
        m_prompts.showError(this,
                            tr("Nothing was written:\n\n") + refusals.join(QLatin1Char('\n')));
        return false;
    }
    if (!commit(plan.step))
        return false;
    m_painted.clear();
    m_txtPainted->clear();
    marks().loadedAll();
    reload();
    return true;
}

bool frmEncounterMap::isModified() const
{
    return !m_painted.isEmpty();
}

void frmEncounterMap::discardEdits()
{
    m_painted.clear();
    m_txtPainted->clear();
    marks().loadedAll();
    rebuildPicture();
}

void frmEncounterMap::showRecord(int number, const QString&)
{
    if (number < 0 || number >= kCells)
        return;
    const QPoint centre = m_view->centreOf(number);
    m_scroll->ensureVisible(centre.x(), centre.y(), 40, 40);
    m_view->setMarkedCell(number);
    onHovered(number);
    m_view->setFocus();
}

} // namespace tervik
