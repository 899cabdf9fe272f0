/*
 * Edits two program settings, the emulator's command line and the path of the clean image. The
 * constructor fills the text boxes from programSettings, and from then on they are drafts: only
 * Save writes them back, so Browse, Cancel and Escape change nothing that is stored. Save, Cancel
 * and Escape share one closing step.
 */
#include "windows/settings/frm_settings.h"

#include "session/program_settings.h"
#include "widgets/art.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace tervik {

frmSettings::frmSettings(QWidget* parent)
    : QWidget(parent), m_txtEmulator(new QLineEdit(this)), m_txtCleanImage(new QLineEdit(this)),
      m_cmdSave(new QPushButton(tr("Save"), this))
{
    setObjectName(QStringLiteral("frmSettings"));
    setWindowTitle(tr("Settings"));
    setWindowIcon(programIcon());
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_txtEmulator->setObjectName(QStringLiteral("txtEmulator"));
    m_txtEmulator->setPlaceholderText(tr("mednafen %f"));
    m_txtEmulator->setText(programSettings::emulatorCommand());
    auto* label = new QLabel(tr("&Emulator:"), this);
    label->setBuddy(m_txtEmulator);
    form->addRow(label, m_txtEmulator);
    auto* hint = new QLabel(tr("%f stands for the image's path, passed as one argument; no shell "
                               "reads the line."),
                            this);
    hint->setWordWrap(true);
    form->addRow(QString(), hint);
    // The clean image: read only, never written; patches are made against it.
    m_txtCleanImage->setObjectName(QStringLiteral("txtCleanImage"));
    m_txtCleanImage->setText(programSettings::cleanImage());
    auto* browse = new QPushButton(tr("Browse..."), this);
    browse->setObjectName(QStringLiteral("cmdBrowseClean"));
    auto* cleanRow = new QHBoxLayout;
    cleanRow->addWidget(m_txtCleanImage, 1);
    cleanRow->addWidget(browse);
    auto* cleanLabel = new QLabel(tr("&Clean image:"), this);
    cleanLabel->setBuddy(m_txtCleanImage);
    form->addRow(cleanLabel, cleanRow);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(
            this, tr("Clean Image"), QString(),
            tr("Earthbound ROMs (*.smc);;Images without a copier header (*.sfc);;All files (*)"));
        // A cancelled dialog returns an empty path, which must not wipe the one already in the
        // box.
        if (!path.isEmpty())
            m_txtCleanImage->setText(path);
    });
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cmdSave->setObjectName(QStringLiteral("cmdSave"));
    buttons->addWidget(m_cmdSave);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // The form may sit inside a frame widget, and closing just the form would leave that frame
    // open. Without a parent it is a window of its own and closes itself. The lambda is a local,
    // so the Save handler captures it by value.
    const auto closeWindow = [this] {
        if (QWidget* frame = parentWidget())
            frame->close();
        else
            close();
    };
    connect(m_cmdSave, &QPushButton::clicked, this, [this, closeWindow] {
        // Spaces around the text are cut off before it is stored. Neither value is checked here; a
        // clean image that cannot be opened is reported by frmImageInfo::refresh().
        programSettings::setEmulatorCommand(m_txtEmulator->text().trimmed());
        programSettings::setCleanImage(m_txtCleanImage->text().trimmed());
        closeWindow();
    });
    // Cancel and Escape close the window and keep the settings as they were.
    connect(cancel, &QPushButton::clicked, this, closeWindow);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Limits Escape to when the focus is in this form or a child of it. The default context would
    // react anywhere in the active window.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, closeWindow);
}

} // namespace tervik
