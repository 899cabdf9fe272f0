/*
 * Checks the desktop as a running program: what it stores between runs, how it opens, quits and
 * reports, and what it hands to an emulator, a checksum fix or a patch. Actions are triggered by
 * object name, and results are read back from the widgets, from the image file and from the
 * settings. Settings are shared by the desktops of the process and cleared by a DesktopFixture, so
 * a test writes its own after building the fixture, and plays a restart with a frmDesktop made by
 * hand. Answers to prompts are set or queued before the action that asks for them.
 */
#include "core/image/checksum.h"
#include "core/patch/patch_formats.h"
#include "core/sample/sample_image.h"
#include "desktop/frm_desktop.h"
#include "desktop/frm_main.h"
#include "session/settings_store.h"
#include "window_test.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

#include <filesystem>
#include <fstream>

using namespace tervik;
using namespace tervik::testing;

// The slots run in this order, so the test that holds back and releases the shared settings store
// comes before the others have opened an image.
class tst_DesktopProgram : public QObject
{
    Q_OBJECT

private slots:
    void settingsWaitWhileHeld();
    void recentImagesKeepTheLastEightMostRecentFirst();
    void aMissingRecentImageIsGreyedOut();
    void aNameInAnyByteEncodingOpens();
    void droppingAFileOpensItLikeOpenRom();
    void quitAsksAboutEditsLikeTheCloseBox();
    void tablesBringsBackTheTreeWindow();
    void theWindowMenuListsTheWindows();
    void placesAreRememberedAndOffScreenOnesIgnored();
    void imageInformationAndFixChecksum();
    void theEmulatorGetsTheImageAsOneArgument_data();
    void theEmulatorGetsTheImageAsOneArgument();
    void theEmulatorGetsTheImageByteForByte_data();
    void theEmulatorGetsTheImageByteForByte();
    void noEmulatorSaysWhereToSetOne();
    void theOpenDialogStartsInTheLastFolder();
    void theTreeWindowResizesAndKeepsItsSize();
    void ctrlCInAReportListCopiesItsRows();
    void anExpandedImageShowsTheHeaderThatCounts();
    void aPatchIsCreatedAndAppliedFromTheFileMenu();
    void quittingWhileAQuestionIsOpenNeverCrashes_data();
    void quittingWhileAQuestionIsOpenNeverCrashes();

private:
    // Finds a menu action by its object name, or gives null if the desktop has none of that name.
    static QAction* action(DesktopFixture& f, const char* name)
    {
        return f.desktop->findChild<QAction*>(QLatin1String(name));
    }
};

void tst_DesktopProgram::recentImagesKeepTheLastEightMostRecentFirst()
{
    DesktopFixture f;
    // The images are kept alive to the end of the test: destroying a TestImage takes its file
    // away, and a missing file's menu entry could not be triggered.
    std::vector<std::unique_ptr<TestImage>> images;
    for (int i = 0; i < 10; ++i) {
        images.push_back(std::make_unique<TestImage>());
        f.openThroughMenu(qPath(*images.back()));
    }
    const QList<QByteArray> recent = f.desktop->recentImages();
    QCOMPARE(recent.size(), frmDesktop::kRecentCount);
    QCOMPARE(recent.first(), QByteArray::fromStdString(images[9]->path()));
    // Images 0 to 9 were opened in turn and eight are kept, so the list runs from 9 down to 2, and
    // 0 and 1 have dropped out.
    QCOMPARE(recent.last(), QByteArray::fromStdString(images[2]->path()));
    // Opening one again moves it to the top, once.
    f.openThroughMenu(qPath(*images[5]));
    QCOMPARE(f.desktop->recentImages().first(), QByteArray::fromStdString(images[5]->path()));
    // The list is now 5, 9, 8, 7, 6, 4, 3, 2: the image was moved and not entered a second time.
    QCOMPARE(f.desktop->recentImages().count(QByteArray::fromStdString(images[5]->path())), 1);
    // The menu item opens it; Clear Menu empties the list.
    auto* menu = f.desktop->findChild<QMenu*>(QStringLiteral("mnuRecent"));
    // Emitting the signal does what opening the menu would do, which is when its entries are
    // brought up to date.
    emit menu->aboutToShow();
    // Entries count from 0, so number 3 in the order 5, 9, 8, 7 is image 7.
    f.desktop->findChild<QAction*>(QStringLiteral("mnuRecent_3"))->trigger();
    QCOMPARE(f.desktop->romFile()->path(), images[7]->path());
    f.desktop->findChild<QAction*>(QStringLiteral("mnuClearRecent"))->trigger();
    QVERIFY(f.desktop->recentImages().isEmpty());
}

void tst_DesktopProgram::aMissingRecentImageIsGreyedOut()
{
    DesktopFixture f;
    auto gone = std::make_unique<TestImage>();
    const std::string path = gone->path();
    f.openThroughMenu(qPath(*gone));
    // Closed first, so that the entry is judged as a file in the list and not as the image in use.
    f.desktop->closeRom();
    // Destroying the TestImage removes its file while the path stays in the recent list.
    gone.reset();
    auto* menu = f.desktop->findChild<QMenu*>(QStringLiteral("mnuRecent"));
    // Whether the file exists is shown as of this moment, when the menu opens.
    emit menu->aboutToShow();
    QAction* entry = f.desktop->findChild<QAction*>(QStringLiteral("mnuRecent_0"));
    QVERIFY(entry);
    QVERIFY(!entry->isEnabled());
    QVERIFY(entry->text().endsWith(QStringLiteral("(missing)")));
}

void tst_DesktopProgram::aNameInAnyByteEncodingOpens()
{
    DesktopFixture f;
    TestImage image;
    // "café.smc" with its é in Latin-1: a name that is not UTF-8.
    const std::string latin1 = image.folder() + "/caf\xE9.smc";
    std::filesystem::copy_file(image.path(), latin1);
    // openRomFile() takes the name as bytes; openRom(), which takes a QString, could not carry
    // this one.
    QVERIFY(f.desktop->openRomFile(latin1));
    QCOMPARE(f.desktop->romFile()->path(), latin1);
    QVERIFY(f.prompts.errors.isEmpty());
    // And from the list of recent images, byte for byte.
    f.desktop->closeRom();
    // The list holds byte arrays and not strings, which is what lets the entry below find the file
    // again.
    QCOMPARE(f.desktop->recentImages().first(), QByteArray::fromStdString(latin1));
    auto* menu = f.desktop->findChild<QMenu*>(QStringLiteral("mnuRecent"));
    emit menu->aboutToShow();
    f.desktop->findChild<QAction*>(QStringLiteral("mnuRecent_0"))->trigger();
    QVERIFY(f.desktop->isImageOpen());
    QCOMPARE(f.desktop->romFile()->path(), latin1);
}

void tst_DesktopProgram::droppingAFileOpensItLikeOpenRom()
{
    DesktopFixture f;
    TestImage first;
    TestImage dropped;
    TestImage tooShort(TestImage::Kind::CopierHeader, 1000);
    f.openThroughMenu(qPath(first));
    // Sends the two events a drop consists of. Both keep just a pointer to the mime data, so it is
    // declared first and outlives them.
    const auto drop = [&f](const TestImage& image) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(qPath(image))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(f.desktop.get(), &enter);
        // The drop below is sent by hand and would arrive anyway. In real use Qt delivers no drop
        // to a widget that turned the drag away, so acceptance is checked by itself.
        QVERIFY(enter.isAccepted());
        QDropEvent dropEvent(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(f.desktop.get(), &dropEvent);
    };
    // The path of the first image after this shows that a refused drop is checked before anything
    // is closed, as with the menu.
    drop(tooShort); // refused: the open image stays
    QCOMPARE(f.desktop->romFile()->path(), first.path());
    QCOMPARE(f.prompts.errors.size(), 1);
    drop(dropped);
    QCOMPARE(f.desktop->romFile()->path(), dropped.path());
}

void tst_DesktopProgram::quitAsksAboutEditsLikeTheCloseBox()
{
    DesktopFixture f;
    TestImage image;
    f.openThroughMenu(qPath(image));
    QWidget* psi = f.openEditor(QStringLiteral("root|psi"));
    // Leaves one unapplied edit, the thing that makes quitting ask.
    child<QLineEdit>(psi, QStringLiteral("txtNames_0"))->setText(QStringLiteral("Zap"));
    QAction* quit = action(f, "mnuQuit");
    QCOMPARE(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    // One answer is queued for each quit. After Cancel both the window and the image must stay, so
    // the second quit finds the same edit and asks again.
    f.prompts.editAnswers.enqueue(UserPrompts::EditChoice::Cancel);
    quit->trigger();
    QVERIFY(f.desktop->isVisible());
    QVERIFY(f.desktop->isImageOpen());
    f.prompts.editAnswers.enqueue(UserPrompts::EditChoice::Apply);
    quit->trigger();
    QVERIFY(!f.desktop->isVisible());
    QVERIFY(!f.desktop->isImageOpen());
    // The game's text is stored as the ASCII code plus 0x30: 'Z' is 0x5A, so the first byte of the
    // name becomes 0x8A. Finding it in the file proves that Apply wrote before the image was
    // closed.
    QCOMPARE(image.at(RomPosition(1412987)), Byte{'Z' + 0x30});
}

void tst_DesktopProgram::tablesBringsBackTheTreeWindow()
{
    DesktopFixture f;
    TestImage image;
    f.openThroughMenu(qPath(image));
    QAction* tables = action(f, "mnuTables");
    QVERIFY(tables);
    QPointer<frmMain> tree = f.desktop->treeWindow();
    // Closes the subwindow around the tree, as its close box would. The image remains open.
    tree->parentWidget()->close();
    QTRY_VERIFY(tree.isNull());
    // The desktop must let go of the destroyed tree too, or it would hand out a dangling pointer
    // here.
    QVERIFY(!f.desktop->treeWindow());
    emit f.desktop->findChild<QMenu*>(QStringLiteral("mnuWindow"))->aboutToShow();
    action(f, "mnuTables")->trigger();
    QVERIFY(f.desktop->treeWindow());
    // Goes beyond the window's existence: the rebuilt tree has to take clicks and open an editor
    // from them.
    QVERIFY(f.openEditor(QStringLiteral("root|items")));
}

void tst_DesktopProgram::theWindowMenuListsTheWindows()
{
    DesktopFixture f;
    TestImage image;
    f.openThroughMenu(qPath(image));
    f.openEditor(QStringLiteral("root|psi"));
    auto* menu = f.desktop->findChild<QMenu*>(QStringLiteral("mnuWindow"));
    // The list of windows is made up when the menu is about to show, so the signal has to come
    // before the actions are read.
    emit menu->aboutToShow();
    QStringList names;
    QString checked;
    for (QAction* a : menu->actions()) {
        names.append(a->text());
        if (a->isChecked())
            checked = a->text();
    }
    for (const char* item : {"Tables", "Cascade", "Tile", "Next", "Previous"})
        QVERIFY2(names.contains(QLatin1String(item)), item);
    // Windows are numbered in the order they were opened, with the digit as the access key: the
    // tree is 1, the PSI editor 2.
    QVERIFY(names.contains(QStringLiteral("&1 Tervik .3")));
    QCOMPARE(checked, QStringLiteral("&2 PSI Names")); // the active window
    // The shortcuts are the platform's own for the next child window, so they are compared with
    // Qt's list and not with fixed keys.
    QCOMPARE(action(f, "mnuNext")->shortcuts(), QKeySequence::keyBindings(QKeySequence::NextChild));
}

void tst_DesktopProgram::placesAreRememberedAndOffScreenOnesIgnored()
{
    TestImage image;
    {
        // This inner scope is the first run of the program. What it leaves in the settings is the
        // input of the second desktop below.
        DesktopFixture f;
        f.openThroughMenu(qPath(image));
        QWidget* psi = f.openEditor(QStringLiteral("root|psi"));
        // The place belongs to the MDI subwindow, so the editor's parent is moved, not the editor.
        psi->parentWidget()->move(333, 77);
        // Brought out of the maximised state first, since a maximised window has no free geometry
        // of its own to set and save.
        f.desktop->showNormal();
        f.desktop->setGeometry(120, 90, 900, 650);
        f.desktop->close();
    }
    // The saved places come back (the fixture clears them, so this desktop is made by hand).
    FakePrompts prompts;
    {
        frmDesktop desktop(prompts);
        // Set before showAtStart() so that the saved rectangle is what gets compared and not a
        // maximised window.
        QSettings().setValue(QStringLiteral("desktop/maximized"), false);
        desktop.showAtStart();
        QCOMPARE(desktop.geometry(), QRect(120, 90, 900, 650));
        QVERIFY(desktop.openRom(qPath(image)));
        desktop.openEditor(QStringLiteral("root|psi"));
        QCOMPARE(desktop.editorWindow(QStringLiteral("root|psi"))->parentWidget()->pos(),
                 QPoint(333, 77));
        desktop.closeRom();
    }
    // Off every screen: ignored, the window fills the screen as at a first start.
    QSettings().setValue(QStringLiteral("desktop/geometry"), QRect(-50000, -50000, 800, 600));
    QSettings().setValue(QStringLiteral("windows/frmPSINames"), QPoint(90000, 90000));
    frmDesktop desktop(prompts);
    desktop.showAtStart();
    // A loose bound: where the window ends up depends on the screen, so the test merely requires
    // that the saved -50000 was not used. The editor's bound of 2000 against 90000 works the same
    // way.
    QVERIFY(desktop.geometry().x() > -1000);
    QVERIFY(desktop.openRom(qPath(image)));
    desktop.openEditor(QStringLiteral("root|psi"));
    QVERIFY(desktop.editorWindow(QStringLiteral("root|psi"))->parentWidget()->pos().x() < 2000);
}

void tst_DesktopProgram::imageInformationAndFixChecksum()
{
    // A built image with a known sum: every game byte 0 but two, and a wrong stored checksum.
    TestImage image;
    // Position 513 is the first game byte: 512 header bytes, and positions count from 1. This sets
    // game offset 100.
    image.put(RomPosition(513 + 100), {0x10});
    // A sum over 3 MiB takes the last 1 MiB twice to fill 4 MiB. This byte lies 5 bytes into that
    // part, so its value 1 adds 2.
    image.put(RomPosition(513 + 2 * 1024 * 1024 + 5), {0x01}); // counted twice: 3 MiB image
    // The complement comes first and both are stored low byte first: 34 12 is 1234 and CB ED is
    // EDCB. The two add up to FFFF, so the pair is consistent in itself and still wrong for this
    // image.
    image.put(kChecksumComplementPosition, {0x34, 0x12, 0xCB, 0xED});
    // The title's bytes count too: 'E','A','R',... at game offset 0xFFC0.
    std::uint32_t title = 0;
    for (const char c : RomFile::kTitle)
        title += static_cast<Byte>(c);
    // A checksum and its complement together add 0x1FE whatever their value: each byte and its
    // inverse make 0xFF, and there are two such pairs. The rest is 0x10 once, 1 twice and the
    // title; the cast keeps the low 16 bits.
    const std::uint16_t expected = static_cast<std::uint16_t>(0x10 + 2 + title + 0x1FE);
    DesktopFixture f;
    f.openThroughMenu(qPath(image));
    action(f, "mnuInfo")->trigger();
    QWidget* info = f.desktop->imageInfoWindow();
    QVERIFY(info);
    QCOMPARE(child<QLabel>(info, QStringLiteral("lblTitle"))->text(),
             QStringLiteral("EARTH BOUND"));
    QCOMPARE(child<QLabel>(info, QStringLiteral("lblHeader"))->text(),
             QStringLiteral("yes, 512 bytes"));
    QCOMPARE(child<QLabel>(info, QStringLiteral("lblStoredChecksum"))->text(),
             QStringLiteral("EDCB, complement 1234 (wrong)"));
    // Both numbers are padded to four hex digits. toUpper() also catches the word between them,
    // which is then put back in lower case.
    QCOMPARE(child<QLabel>(info, QStringLiteral("lblComputedChecksum"))->text(),
             QStringLiteral("%1, complement %2")
                 .arg(expected, 4, 16, QLatin1Char('0'))
                 .arg(expected ^ 0xFFFF, 4, 16, QLatin1Char('0'))
                 .toUpper()
                 .replace(QStringLiteral("COMPLEMENT"), QStringLiteral("complement")));
    auto* fix = child<QPushButton>(info, QStringLiteral("cmdFixChecksum"));
    QVERIFY(fix->isEnabled());
    const std::vector<Byte> before = image.bytes();
    QTest::mouseClick(fix, Qt::LeftButton);
    // The same layout as above, complement before checksum and low byte first.
    QCOMPARE(
        image.bytesAt(kChecksumComplementPosition, 4),
        (std::vector<Byte>{static_cast<Byte>((expected ^ 0xFFFF) & 0xFF),
                           static_cast<Byte>((expected ^ 0xFFFF) >> 8),
                           static_cast<Byte>(expected & 0xFF), static_cast<Byte>(expected >> 8)}));
    // Four changed bytes in the whole file: the fix touches the pair and nothing else.
    QCOMPARE(image.changedPositions(before, image.bytes()).size(), 4u);
    QVERIFY(!fix->isEnabled());
    // One step of the history: undo puts the old bytes back.
    action(f, "mnuUndo")->trigger();
    QVERIFY(image.bytes() == before);

    // A pair that does not add up (every image that needs a fix has one): one Fix is enough.
    f.desktop->closeRom();
    // 0000 and 0000 do not make FFFF, and their four bytes add 0 where a proper pair adds 0x1FE.
    // Summing the file as it stands would give a checksum that is wrong as soon as it is written,
    // and a second fix would be needed.
    image.put(kChecksumComplementPosition, {0x00, 0x00, 0x00, 0x00});
    f.openThroughMenu(qPath(image));
    action(f, "mnuInfo")->trigger();
    // Closing and opening may have replaced the window, so the window and its button are looked up
    // again and the old pointers are not reused.
    info = f.desktop->imageInfoWindow();
    fix = child<QPushButton>(info, QStringLiteral("cmdFixChecksum"));
    QVERIFY(fix->isEnabled());
    QTest::mouseClick(fix, Qt::LeftButton);
    QVERIFY(!fix->isEnabled()); // stored and computed agree once written
    QCOMPARE(child<QLabel>(info, QStringLiteral("lblStoredChecksum"))->text(),
             child<QLabel>(info, QStringLiteral("lblComputedChecksum"))->text());
}

void tst_DesktopProgram::theEmulatorGetsTheImageAsOneArgument_data()
{
    // The command has %1 for the script's path and the expected text has %2 for the image's path,
    // both filled in by the test body. The %f is left for the desktop to replace. For the first
    // row the script must receive two arguments, --fast and the whole path, with its spaces and
    // its % intact.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("image"); // the image's file name
    QTest::addColumn<QString>("arguments");
    QTest::newRow("a path with spaces and a %") << "%1 --fast %f"
                                                << "my hack 100%.smc"
                                                << "--fast\n%2\n";
    QTest::newRow("%f inside an argument") << "%1 --rom=%f"
                                           << "a b.smc"
                                           << "--rom=%2\n";
    // Without %f in the command the path is added as a last argument of its own.
    QTest::newRow("no %f: the path goes last") << "%1"
                                               << "x.smc"
                                               << "%2\n";
}

void tst_DesktopProgram::theEmulatorGetsTheImageAsOneArgument()
{
    QFETCH(QString, command);
    QFETCH(QString, image);
    QFETCH(QString, arguments);
    TestImage source;
    const QString folder = QString::fromStdString(source.folder());
    const QString path = folder + QLatin1Char('/') + image;
    std::filesystem::copy_file(source.path(), path.toStdString());
    // A stand-in emulator that writes down each argument on a line of its own.
    const QString record = folder + QStringLiteral("/arguments.txt");
    const QString script = folder + QStringLiteral("/emulator.sh");
    {
        std::ofstream out(script.toStdString());
        // Quoting "$@" keeps an argument with spaces on one line. The output goes to a .part file
        // and is renamed when complete, so the test, which waits for the final name, cannot read a
        // half-written record.
        out << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
            << record.toStdString() << ".part' && mv '" << record.toStdString() << ".part' '"
            << record.toStdString() << "'\n";
    }
    // Without the execute permission the script could not be started as a program.
    std::filesystem::permissions(script.toStdString(), std::filesystem::perms::owner_all);
    DesktopFixture f;
    // After the fixture, which clears the settings. arg() replaces %1 and leaves %f as it is.
    QSettings().setValue(QStringLiteral("emulator/command"), command.arg(script));
    QVERIFY(f.desktop->openRom(path));
    QVERIFY(f.desktop->playInEmulator());
    // playInEmulator() returns once the program is started, so the record has to be waited for.
    QTRY_VERIFY(QFile::exists(record));
    QFile file(record);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // arg() fills the lowest numbered marker present, here %2, with the image's path.
    QCOMPARE(QString::fromUtf8(file.readAll()), arguments.arg(path));
    QCOMPARE(action(f, "mnuPlay")->shortcut(), QKeySequence(Qt::Key_F5));
}

void tst_DesktopProgram::theEmulatorGetsTheImageByteForByte_data()
{
    // The name is held as bytes because the first row's is not valid UTF-8.
    QTest::addColumn<QByteArray>("name"); // as the file system holds it
    QTest::addColumn<bool>("relative");   // opened by a name relative to the working folder
    QTest::newRow("a Latin-1 name") << QByteArray("caf\xE9.smc") << false;
    QTest::newRow("a name starting with a dash") << QByteArray("-dash.smc") << true;
}

// The emulator gets the absolute path with the name's own bytes, never replacement characters,
// never a relative name an emulator would read as an option.
void tst_DesktopProgram::theEmulatorGetsTheImageByteForByte()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, relative);
    TestImage source;
    const std::string folder = source.folder();
    const std::string path = folder + "/" + name.toStdString();
    std::filesystem::copy_file(source.path(), path);
    const std::string record = folder + "/arguments.txt";
    const std::string script = folder + "/emulator.sh";
    // The unnamed stream is destroyed at the end of the statement, so the script is written out
    // and closed before anything runs it.
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                          << record << ".part' && mv '" << record << ".part' '" << record << "'\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    // The working folder belongs to the whole process, so it is noted here and put back once the
    // emulator has been started.
    const QString working = QDir::currentPath();
    DesktopFixture f;
    QSettings().setValue(QStringLiteral("emulator/command"),
                         QString::fromStdString(script) + QStringLiteral(" %f"));
    if (relative)
        QDir::setCurrent(QString::fromStdString(folder));
    // The relative row opens the bare name -dash.smc, which the desktop finds through the working
    // folder set just above.
    QVERIFY(f.desktop->openRomFile(relative ? name.toStdString() : path));
    QVERIFY(f.desktop->playInEmulator());
    QDir::setCurrent(working);
    QTRY_VERIFY(std::filesystem::exists(record));
    std::ifstream in(record, std::ios::binary);
    const std::string arguments((std::istreambuf_iterator<char>(in)), {});
    // The full path is expected in both rows. With -dash.smc it begins with the folder, so the
    // argument does not start with a dash.
    QCOMPARE(QByteArray::fromStdString(arguments), QByteArray::fromStdString(path + "\n"));
}

void tst_DesktopProgram::noEmulatorSaysWhereToSetOne()
{
    DesktopFixture f;
    TestImage image;
    f.openThroughMenu(qPath(image));
    QSettings().setValue(QStringLiteral("emulator/command"), QString());
    QVERIFY(!f.desktop->playInEmulator());
    QVERIFY(f.prompts.errors.last().startsWith(QStringLiteral("Set an emulator in Settings")));
    // A command is set this time, but its program does not exist, so the message has to name the
    // program and not send the user to Settings.
    QSettings().setValue(QStringLiteral("emulator/command"),
                         QStringLiteral("/no/such/emulator %f"));
    QVERIFY(!f.desktop->playInEmulator());
    QVERIFY2(
        f.prompts.errors.last().startsWith(QStringLiteral("Could not start /no/such/emulator")),
        qPrintable(f.prompts.errors.last()));
    // The Settings window keeps the command line.
    action(f, "mnuSettings")->trigger();
    auto* box = f.desktop->findChild<QLineEdit*>(QStringLiteral("txtEmulator"));
    QVERIFY(box);
    box->setText(QStringLiteral("mednafen %f"));
    QTest::mouseClick(f.desktop->findChild<QPushButton*>(QStringLiteral("cmdSave")),
                      Qt::LeftButton);
    QCOMPARE(QSettings().value(QStringLiteral("emulator/command")).toString(),
             QStringLiteral("mednafen %f"));
    QApplication::processEvents(); // the closed window goes
    // processEvents() outside a running event loop does not carry out deferred deletions, while
    // qWait() does. Without this, findChild() below could return the text box of the window just
    // closed.
    QTest::qWait(0);
    // Cancel, and Escape, close the window and keep what was saved.
    for (const bool escape : {false, true}) {
        action(f, "mnuSettings")->trigger();
        box = f.desktop->findChild<QLineEdit*>(QStringLiteral("txtEmulator"));
        QVERIFY(box && box->isVisible());
        QCOMPARE(box->text(), QStringLiteral("mednafen %f"));
        // A different text from the saved one, so that a save by mistake would show in the
        // settings.
        box->setText(QStringLiteral("snes9x %f"));
        if (escape) {
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Escape);
        } else {
            QTest::mouseClick(f.desktop->findChild<QPushButton*>(QStringLiteral("cmdCancel")),
                              Qt::LeftButton);
        }
        // Asked before the events are processed, because afterwards the window and this box may be
        // deleted.
        QVERIFY(!box->isVisible());
        QApplication::processEvents();
        QTest::qWait(0);
        QCOMPARE(QSettings().value(QStringLiteral("emulator/command")).toString(),
                 QStringLiteral("mednafen %f"));
    }
}

void tst_DesktopProgram::theOpenDialogStartsInTheLastFolder()
{
    DesktopFixture f;
    TestImage image;
    f.openThroughMenu(qPath(image));
    QCOMPARE(f.prompts.startFolder(), QString::fromStdString(image.folder()));
    // Also after a restart.
    FakePrompts prompts;
    // A second desktop on the same settings plays the restart. Another DesktopFixture would clear
    // the folder it is meant to find.
    frmDesktop desktop(prompts);
    desktop.showAtStart();
    QCOMPARE(prompts.startFolder(), QString::fromStdString(image.folder()));
}

void tst_DesktopProgram::theTreeWindowResizesAndKeepsItsSize()
{
    TestImage image;
    {
        DesktopFixture f;
        f.openThroughMenu(qPath(image));
        auto* tree = f.desktop->findChild<QWidget*>(QStringLiteral("frmMain"));
        QVERIFY(tree);
        QWidget* sub = tree->parentWidget();
        // A window of fixed size has equal minimum and maximum sizes.
        QVERIFY(sub->minimumSize() != sub->maximumSize()); // not fixed
        sub->resize(420, 640);
        QApplication::processEvents();
        // The tree fills the window: it grew with it.
        QVERIFY2(f.tree()->height() > 640 - 120, qPrintable(QString::number(f.tree()->height())));
        QVERIFY(f.tree()->width() > 420 - frmMain::kPictureWidth - 60);
        // The size has to be stored by now, since the second desktop reads it from the settings.
        f.desktop->closeRom();
    }
    FakePrompts prompts;
    frmDesktop desktop(prompts);
    // The saved size is applied when the tree window is made, so opening an image is enough and
    // showAtStart() is not called.
    QVERIFY(desktop.openRom(qPath(image)));
    auto* tree = desktop.findChild<QWidget*>(QStringLiteral("frmMain"));
    QCOMPARE(tree->parentWidget()->size(), QSize(420, 640));
    desktop.closeRom();
}

void tst_DesktopProgram::ctrlCInAReportListCopiesItsRows()
{
    TestImage image;
    DesktopFixture f;
    f.openThroughMenu(qPath(image));
    // Two separate commits to the same byte make two steps of history: HP from 0 to 5, then from 5
    // to 6.
    for (const Byte hp : {Byte{5}, Byte{6}}) {
        WriteSet set;
        set.table = "enemies";
        set.records = {1};
        set.writes.push_back(PendingWrite{RomPosition(1415144 + 33), {hp}});
        QVERIFY(f.desktop->romFile()->commit(set).ok());
    }
    action(f, "mnuHistory")->trigger();
    auto* list = f.desktop->findChild<QAbstractItemView*>(QStringLiteral("lstHistory"));
    QVERIFY(list);
    list->setFocus();
    list->selectAll();
    // Emptied first, so that text left from before cannot pass for the copied rows.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    QVERIFY(f.desktop->isImageOpen()); // not Close ROM
    const QStringList lines = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    // The newest step comes first, with columns parted by tabs. Just the end of the line is
    // compared, because the test does not fix what stands before it.
    QVERIFY2(lines[0].endsWith(QStringLiteral("\tEnemies\t1\thp 5 -> 6")), qPrintable(lines[0]));
    QVERIFY2(lines[1].endsWith(QStringLiteral("\thp 0 -> 5")), qPrintable(lines[1]));
    // Elsewhere Ctrl+C stays Close ROM.
    f.tree()->setFocus();
    QTest::keyClick(f.tree(), Qt::Key_C, Qt::ControlModifier);
    QVERIFY(!f.desktop->isImageOpen());
}

// A 6 MiB (ExHiROM) image: Image Information shows the mapping, the header that counts and the
// stale copy; Fix Checksum writes the header that counts and says it left the copy alone.
void tst_DesktopProgram::anExpandedImageShowsTheHeaderThatCounts()
{
    std::vector<Byte> built = sample::buildSampleImage(6);
    for (int k = 0; k < 4; ++k)
        built[static_cast<std::size_t>(512 + 0x40FFC0 + 0x1C + k)] = 0;
    TestImage image(built);
    DesktopFixture f;
    f.openThroughMenu(qPath(image));
    QVERIFY(f.desktop->isImageOpen());
    QVERIFY(f.prompts.questions.isEmpty()); // a size of the game's images
    action(f, "mnuInfo")->trigger();
    QWidget* info = f.desktop->imageInfoWindow();
    QVERIFY(info);
    const auto label = [info](const char* name) {
        return child<QLabel>(info, QLatin1String(name))->text();
    };
    QCOMPARE(label("lblMapping"), QStringLiteral("ExHiROM"));
    QVERIFY2(label("lblCountingHeader").startsWith(QStringLiteral("at game-image offset 0x40FFC0")),
             qPrintable(label("lblCountingHeader")));
    QVERIFY2(label("lblStaleHeader").contains(QStringLiteral("stale copy")),
             qPrintable(label("lblStaleHeader")));
    QVERIFY(label("lblSize").contains(QStringLiteral("6 MiB")));
    // A CRC-32 written as eight hex digits, leading zeros included.
    QCOMPARE(label("lblCrc").size(), 8);
    const std::vector<Byte> before = image.bytes();
    QTest::mouseClick(child<QPushButton>(info, QStringLiteral("cmdFixChecksum")), Qt::LeftButton);
    // Each changed byte must lie in the four-byte pair, from 0x40FFDC up to but not including
    // 0x40FFE0 of the game. The loop would also pass if nothing had changed; the disabled button
    // at the end covers that.
    for (const std::int32_t p : image.changedPositions(before, image.bytes())) {
        QVERIFY(image.offsetOf(RomPosition(p)) >= 512 + 0x40FFC0 + 0x1C);
        QVERIFY(image.offsetOf(RomPosition(p)) < 512 + 0x40FFC0 + 0x20);
    }
    QVERIFY2(f.desktop->statusBar()->currentMessage().contains(QStringLiteral("left alone")),
             qPrintable(f.desktop->statusBar()->currentMessage()));
    QVERIFY(!child<QPushButton>(info, QStringLiteral("cmdFixChecksum"))->isEnabled());
}

// Create Patch against the clean image of the settings, then Apply Patch on a copy of that clean
// image: the changes shown, one step written, the hack's bytes exactly; undo takes it back.
void tst_DesktopProgram::aPatchIsCreatedAndAppliedFromTheFileMenu()
{
    TestImage clean;
    // Both images start from the same bytes, so the one change below is the whole content of the
    // patch.
    TestImage hack(clean.bytes());
    // Low byte first: 0x012C is 300.
    hack.put(RomPosition(1415144 + 33), {0x2C, 0x01}); // enemy 1's HP 300
    const QString patchPath = QString::fromStdString(clean.folder()) + QStringLiteral("/hack.bps");
    {
        DesktopFixture f; // which clears the settings
        QSettings().setValue(QStringLiteral("patch/cleanImage"), qPath(clean));
        f.openThroughMenu(qPath(hack));
        // Queued for the file dialog of Create Patch: the name to write to.
        f.prompts.files.enqueue(patchPath);
        f.prompts.answerYes = true; // the clean image is not the retail one: write anyway
        action(f, "mnuCreatePatch")->trigger();
        QVERIFY2(f.prompts.errors.isEmpty(), qPrintable(f.prompts.errors.join(u'\n')));
        QVERIFY(QFile::exists(patchPath));
        QVERIFY2(f.desktop->statusBar()->currentMessage().startsWith(
                     QStringLiteral("Wrote hack.bps: BPS")),
                 qPrintable(f.desktop->statusBar()->currentMessage()));
        // Image Information says how far the image is from the clean one.
        action(f, "mnuInfo")->trigger();
        // HP goes from 00 00 to 2C 01, so both of its bytes differ.
        QCOMPARE(child<QLabel>(f.desktop->imageInfoWindow(), QStringLiteral("lblClean"))->text(),
                 QStringLiteral("changed: 2 bytes differ from the clean image"));
    }
    TestImage target(clean.bytes());
    DesktopFixture f;
    f.openThroughMenu(qPath(target));
    f.prompts.files.enqueue(patchPath);
    f.prompts.answerYes = true;
    action(f, "mnuApplyPatch")->trigger();
    QVERIFY2(f.prompts.errors.isEmpty(), qPrintable(f.prompts.errors.join(u'\n')));
    // In the words of the windows: the table's title and the field's label.
    QCOMPARE(f.prompts.shownChanges, QStringList{QStringLiteral("Enemies 1 \"\": HP 0 -> 300")});
    QVERIFY(target.bytes() == hack.bytes());
    // Applied again: said so, nothing written.
    f.prompts.files.enqueue(patchPath);
    action(f, "mnuApplyPatch")->trigger();
    // Information, not an error.
    QVERIFY(f.prompts.errors.isEmpty());
    QCOMPARE(f.prompts.informations.size(), 1);
    QVERIFY(f.prompts.informations[0].contains(QStringLiteral("applied already")));
    // One undo must lead back to the clean bytes. Had the second run added a step, the hack's
    // bytes would still be there after it.
    action(f, "mnuUndo")->trigger(); // one step
    QVERIFY(target.bytes() == clean.bytes());
    // Taken out so that the path to this test's image does not stay in the shared settings.
    QSettings().remove(QStringLiteral("patch/cleanImage"));
}

void tst_DesktopProgram::quittingWhileAQuestionIsOpenNeverCrashes_data()
{
    QTest::addColumn<int>("question"); // the quit comes during the first, or the second
    QTest::newRow("whether the IPS was made against a headered file") << 1;
    QTest::newRow("the changes it would make") << 2;
}

// A quit that arrives while a question is open (in the question's own event loop) does not
// close the image under the code that asked: that code finishes, then the program quits.
void tst_DesktopProgram::quittingWhileAQuestionIsOpenNeverCrashes()
{
    QFETCH(int, question);
    TestImage clean;
    TestImage hack(clean.bytes());
    hack.put(RomPosition(1415144 + 33), {0x2C, 0x01});
    std::string error;
    std::vector<Byte> game = clean.bytes();
    // The copier header is cut off both byte sets, so the offsets in the IPS count from the start
    // of the game's data.
    game.erase(game.begin(), game.begin() + 512);
    std::vector<Byte> changed = hack.bytes();
    changed.erase(changed.begin(), changed.begin() + 512);
    const std::vector<Byte> ips = patch::createIps(game, changed, error);
    const QString patchPath = QString::fromStdString(clean.folder()) + QStringLiteral("/hack.ips");
    {
        QFile file(patchPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(ips.data()), static_cast<qint64>(ips.size()));
    }
    TestImage target(clean.bytes());
    DesktopFixture f;
    f.openThroughMenu(qPath(target));
    f.prompts.files.enqueue(patchPath);
    // The same No serves both questions: the patch was not made against a headered file, and the
    // previewed changes are not to be applied.
    f.prompts.answerYes = false; // not made against a headered file
    int asked = 0;
    // Runs while a prompt is open and counts the prompts. In row 1 the close comes during the
    // first, in row 2 during the second.
    f.prompts.whileAsking = [&] {
        if (++asked == question)
            f.desktop->close();
        QVERIFY(f.desktop->isImageOpen()); // the image stays under the code that asked
    };
    action(f, "mnuApplyPatch")->trigger();
    // The action has returned and the image is still open: the quit waits for the event loop,
    // which the next line lets run.
    QVERIFY(f.desktop->isImageOpen());
    QTRY_VERIFY(!f.desktop->isVisible());
    QVERIFY(!f.desktop->isImageOpen());
    // The preview was answered No: nothing was written.
    QVERIFY(target.bytes() == clean.bytes());
}

// While the program starts, what it sets is held back from the settings file (an image opened
// goes into the recent images in memory only); released, it reaches the file.
void tst_DesktopProgram::settingsWaitWhileHeld()
{
    QSettings& stored = settings::store();
    // Writes out what is still pending, so that the file on disk starts level with the memory.
    stored.sync();
    const QString file = stored.fileName();
    // Reads the settings file itself, past the store, and gives an empty array if it cannot be
    // opened.
    const auto onDisk = [&file] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    TestImage image;
    // The name of the image's folder serves as the mark to look for, in memory and in the file,
    // since the recent path contains it.
    const QByteArray folder = QFileInfo(qPath(image)).dir().dirName().toUtf8();
    // Held before the desktop is built, so that what it sets from the start is held back as well.
    settings::holdWrites();
    {
        DesktopFixture f;
        f.openThroughMenu(qPath(image));
        QVERIFY(f.desktop->isImageOpen());
        QTest::qWait(50); // the event loop runs: nothing is written all the same
        QVERIFY(stored.value(QStringLiteral("recentImages"))
                    .toStringList()
                    .join(QLatin1Char(' '))
                    .contains(QString::fromUtf8(folder)));
        QVERIFY(!onDisk().contains(folder));
    }
    // Checked again after the desktop is gone: closing it must not push the settings to the file
    // either.
    QVERIFY(!onDisk().contains(folder));
    settings::releaseWrites();
    QVERIFY(!settings::writesHeld());
    // The write follows the release with some delay, through the event loop, so it is waited for.
    QTRY_VERIFY(onDisk().contains(folder));
}

// Gives this file its own main() with a QApplication, so it runs as a separate test program. The
// moc file is included after it because the Q_OBJECT class is declared in a source file and not in
// a header.
QTEST_MAIN(tst_DesktopProgram)
#include "tst_desktop_program.moc"
