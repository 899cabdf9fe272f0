#include "shell/frm_desktop.h"

#include "shell/frm_changes.h"
#include "shell/frm_main.h"
#include "shell/image_events.h"
#include "shell/record_editor.h"
#include "shell/shell_art.h"
#include "shell/user_prompts.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QVBoxLayout>

namespace tervik {

namespace {
constexpr int kCascadeStep = 24;
} // namespace

frmDesktop::frmDesktop(UserPrompts& prompts, QWidget* parent)
    : QMainWindow(parent), m_prompts(prompts), m_mdiArea(new QMdiArea(this)),
      m_editorSpecs(editorSpecs())
{
    setObjectName(QStringLiteral("frmDesktop"));
    setWindowTitle(tr("Tervik .3 Desktop"));
    setWindowIcon(programIcon());
    resize(1024, 768);

    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* line = new QFrame(client);
    line->setObjectName(QStringLiteral("Line1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    m_mdiArea->setObjectName(QStringLiteral("mdiDesktop"));
    layout->addWidget(m_mdiArea, 1);
    setCentralWidget(client);

    QMenu* fileMenu = menuBar()->addMenu(tr("&File"));
    fileMenu->setObjectName(QStringLiteral("mnuFile"));
    m_openAction = fileMenu->addAction(tr("Open ROM"));
    m_openAction->setObjectName(QStringLiteral("mnuOpen"));
    m_openAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    m_closeAction = fileMenu->addAction(tr("Close ROM"));
    m_closeAction->setObjectName(QStringLiteral("mnuClose"));
    // Ctrl+C closes the image; a focused text box keeps Ctrl+C for copying.
    m_closeAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));

    m_compareAction = fileMenu->addAction(tr("Compare With..."));
    m_compareAction->setObjectName(QStringLiteral("mnuCompare"));
    m_compareAction->setEnabled(false);

    connect(m_openAction, &QAction::triggered, this, &frmDesktop::onOpenRom);
    connect(m_compareAction, &QAction::triggered, this, &frmDesktop::onCompare);
    connect(m_closeAction, &QAction::triggered, this, &frmDesktop::closeRom);
}

frmDesktop::~frmDesktop()
{
    closeRom();
}

frmMain* frmDesktop::treeWindow() const
{
    return m_tree ? qobject_cast<frmMain*>(m_tree->widget()) : nullptr;
}

QWidget* frmDesktop::editorWindow(const QString& key) const
{
    const QPointer<QMdiSubWindow> sub = m_editors.value(key);
    return sub ? sub->widget() : nullptr;
}

void frmDesktop::onOpenRom()
{
    const QString path = m_prompts.chooseImageFile(this);
    if (path.isEmpty())
        return;
    openRom(path);
}

bool frmDesktop::openRom(const QString& path)
{
    const std::string filePath = QFile::encodeName(path).toStdString();
    // The open image holds locks that would refuse a second open of its own file: reopening it
    // closes it first.
    if (m_rom && m_rom->isFileAt(filePath))
        closeRom();

    RomFile::Opened opened = RomFile::open(filePath);
    if (!opened.file) {
        m_prompts.showError(this, QString::fromLocal8Bit(opened.error));
        return false;
    }
    const QString name = QFileInfo(path).fileName();
    if (opened.file->layout() == ImageLayout::Unrecognised &&
        !m_prompts.confirm(this, tr("%1 does not look like an EarthBound image. Apply Changes "
                                    "would overwrite its bytes at fixed positions. Open it "
                                    "anyway?")
                                     .arg(name))) {
        return false;
    }
    closeRom();
    m_rom = std::move(opened.file);
    m_events = std::make_unique<ImageEvents>();

    auto* tree = new frmMain;
    tree->setImageDescription(m_rom->layout() == ImageLayout::NoCopierHeader
                                  ? tr("%1 (no copier header)").arg(name)
                                  : name);
    connect(tree, &frmMain::editorRequested, this, &frmDesktop::openEditor);
    m_tree = host(tree, QSize(), WindowBorder::FixedSingle, QPoint(0, 0));
    m_compareAction->setEnabled(true);
    return true;
}

void frmDesktop::closeRom()
{
    if (!m_rom)
        return;
    // Windows go before the file they read from; unapplied edits are dropped.
    for (const QPointer<QMdiSubWindow>& sub : std::as_const(m_editors))
        delete sub.data();
    m_editors.clear();
    delete m_changes.data();
    delete m_tree.data();
    m_compareAction->setEnabled(false);
    m_events.reset();
    m_rom.reset();
}

void frmDesktop::openEditor(const QString& key)
{
    if (!m_rom)
        return;
    // A window closed with its close box leaves the desktop at once and is deleted a moment later.
    QMdiSubWindow* open = m_editors.value(key);
    if (open && m_mdiArea->subWindowList().contains(open)) {
        open->showNormal();
        m_mdiArea->setActiveSubWindow(open);
        return;
    }
    const auto spec = m_editorSpecs.constFind(key);
    if (spec == m_editorSpecs.constEnd())
        return; // a table whose editor does not exist opens nothing
    // A file shortened since it was opened no longer holds the tables the editor reads.
    if (const RomStatus length = m_rom->checkLength(); !length.ok()) {
        m_prompts.showError(
            this,
            tr("%1.\n\nThe editor was not opened.").arg(QString::fromLocal8Bit(length.reason())));
        return;
    }
    QWidget* window = spec->create(*m_rom, m_prompts, *m_events);
    // New editors stand beside the tree window rather than over it, each a step down and to the
    // right of the last so that every title bar stays in sight.
    int openCount = 0;
    for (const QPointer<QMdiSubWindow>& sub : std::as_const(m_editors))
        openCount += sub && m_mdiArea->subWindowList().contains(sub.data()) ? 1 : 0;
    const int left = m_tree && m_mdiArea->subWindowList().contains(m_tree.data())
                         ? m_tree->frameGeometry().right() + 4
                         : 0;
    const QPoint position(left + kCascadeStep * openCount, kCascadeStep * openCount);
    m_editors.insert(key, host(window, spec->size, spec->border, position));
}

QWidget* frmDesktop::changesWindow() const
{
    return m_changes && m_mdiArea->subWindowList().contains(m_changes.data()) ? m_changes->widget()
                                                                              : nullptr;
}

void frmDesktop::onCompare()
{
    if (!m_rom)
        return;
    const QString path = m_prompts.chooseReferenceFile(this);
    if (!path.isEmpty())
        compareWith(path);
}

void frmDesktop::compareWith(const QString& referencePath)
{
    if (!m_rom)
        return;
    if (auto* open = qobject_cast<frmChanges*>(changesWindow())) {
        if (open->setReference(referencePath)) {
            m_changes->showNormal();
            m_mdiArea->setActiveSubWindow(m_changes);
        }
        return;
    }
    auto* window = new frmChanges(*m_rom, m_prompts);
    if (!window->setReference(referencePath)) {
        delete window;
        return;
    }
    connect(window, &frmChanges::recordRequested, this, &frmDesktop::openRecord);
    m_changes = host(window, frmChanges::kWindowSize, WindowBorder::Sizable, QPoint(40, 40));
}

void frmDesktop::openRecord(const QString& table, int number, const QString& field)
{
    const QString key = QStringLiteral("root|") + table;
    openEditor(key);
    if (auto* editor = dynamic_cast<RecordEditor*>(editorWindow(key)))
        editor->showRecord(number, field);
}

QMdiSubWindow* frmDesktop::host(QWidget* window, QSize size, WindowBorder border, QPoint position)
{
    QMdiSubWindow* sub = m_mdiArea->addSubWindow(window);
    Qt::WindowFlags flags = Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (border != WindowBorder::FixedDialog)
        flags |= Qt::WindowMinimizeButtonHint;
    if (border == WindowBorder::Sizable)
        flags |= Qt::WindowMaximizeButtonHint;
    sub->setWindowFlags(flags);
    sub->setWindowIcon(window->windowIcon());
    if (size.isValid())
        sub->resize(size.expandedTo(sub->minimumSizeHint()));
    else
        sub->adjustSize();
    if (border != WindowBorder::Sizable)
        sub->setFixedSize(sub->size());
    sub->move(position);
    sub->show();
    m_mdiArea->setActiveSubWindow(sub);
    return sub;
}

} // namespace tervik
