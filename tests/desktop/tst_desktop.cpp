/*
 * Drives the desktop window through its menu, its tree and its child windows, then checks which
 * windows exist and what the user was asked or told. A test body builds a DesktopFixture, presets
 * the answers in its prompts object, and usually opens a TestImage through the Open ROM item.
 * Editors are reached by tree keys such as root|psi, where the second click in a row on a node
 * opens its editor. The prompts keep their counts and texts for the life of the fixture, so
 * expected numbers add up over the steps of one test. QPointer appears where a test must see a
 * widget destroyed and not merely hidden.
 */
#include "desktop/frm_desktop.h"
#include "desktop/frm_main.h"
#include "window_test.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>

using namespace tervik;
using namespace tervik::testing;

// QtTest runs the private slots in the order declared here. A slot whose name ends in _data fills
// the table for the slot of the same name, which then runs once per row. The test bodies build
// their own fixture and images, so one test does not depend on windows left by another.
class tst_Desktop : public QObject
{
    Q_OBJECT

private slots:
    void startsWithNoImageOpen();
    void openAndCloseFollowTheStateTable();
    void cancelledOpenChangesNothing();
    void secondOpenReplacesTreeAndEditors();
    void identifiesTheImage_data();
    void identifiesTheImage();
    void unrecognisedFileOpensOnlyWhenConfirmed();
    void refusedFilesLeaveTheOpenImageAsItWas_data();
    void refusedFilesLeaveTheOpenImageAsItWas();
    void openingTheOpenImageAgainReopensIt();
    void anEditorDoesNotOpenOnAShortenedFile();
    void commandLinePathOpensLikeTheMenu();
    void treeHasItsNodes();
    void clickRules_data();
    void clickRules();
    void reopeningAnEditorReadsAfresh();
    void newOpenRebuildsTheTree();
    void enterOnANodeOpensItsEditor();
    void ctrlCClosesTheImageUnlessATextBoxHasFocus();
};

void tst_Desktop::startsWithNoImageOpen()
{
    DesktopFixture f;
    QCOMPARE(f.desktop->windowTitle(), QStringLiteral("Tervik .3 Desktop"));
    QVERIFY(!f.desktop->isImageOpen());
    // The tree is itself a window of the MDI area, so an empty list rules out a tree as well as
    // editors.
    QVERIFY(f.desktop->mdiArea()->subWindowList().isEmpty());
    // Menus and actions are found by object name. findChild() returns null for an unknown name,
    // hence the checks before the pointers are used.
    auto* menu = f.desktop->findChild<QMenu*>(QStringLiteral("mnuFile"));
    QVERIFY(menu);
    QCOMPARE(menu->title(), QStringLiteral("&File"));
    auto* open = f.desktop->findChild<QAction*>(QStringLiteral("mnuOpen"));
    auto* close = f.desktop->findChild<QAction*>(QStringLiteral("mnuClose"));
    QVERIFY(open && close);
    QCOMPARE(open->text(), QStringLiteral("Open ROM"));
    QCOMPARE(open->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    QCOMPARE(close->text(), QStringLiteral("Close ROM"));
    // Close ROM shares its key with copying text; ctrlCClosesTheImageUnlessATextBoxHasFocus checks
    // who wins.
    QCOMPARE(close->shortcut(), QKeySequence(QStringLiteral("Ctrl+C")));
    QVERIFY(f.desktop->findChild<QWidget*>(QStringLiteral("Line1")));
    QVERIFY(!f.desktop->windowIcon().isNull());
}

void tst_Desktop::openAndCloseFollowTheStateTable()
{
    DesktopFixture f;
    TestImage image;
    auto* close = f.desktop->findChild<QAction*>(QStringLiteral("mnuClose"));

    QVERIFY(!close->isEnabled()); // nothing to close
    // Triggered in spite of being greyed out: the desktop must stay closed and not fail for want
    // of an image.
    close->trigger();
    QVERIFY(!f.desktop->isImageOpen());

    f.openThroughMenu(qPath(image));
    QVERIFY(f.desktop->isImageOpen());
    QVERIFY(close->isEnabled());
    QVERIFY(f.desktop->treeWindow());
    QCOMPARE(f.desktop->treeWindow()->windowTitle(), QStringLiteral("Tervik .3"));
    QVERIFY(f.prompts.errors.isEmpty());
    // An editor is opened as well, so that the close below has more than the tree to take down.
    QVERIFY(f.openEditor(QStringLiteral("root|psi")));

    close->trigger();
    QVERIFY(!f.desktop->isImageOpen());
    // Checked straight after the trigger, without waiting: the desktop has to forget its windows
    // as part of closing, not at some later turn of the event loop.
    QVERIFY(!f.desktop->treeWindow());
    QVERIFY(!f.desktop->editorWindow(QStringLiteral("root|psi")));
    QVERIFY(f.desktop->mdiArea()->subWindowList().isEmpty());
    QVERIFY(!close->isEnabled());

    close->trigger(); // a second close does nothing
    QVERIFY(!f.desktop->isImageOpen());
    QVERIFY(f.prompts.errors.isEmpty());
}

void tst_Desktop::cancelledOpenChangesNothing()
{
    DesktopFixture f;
    TestImage image;
    auto* open = f.desktop->findChild<QAction*>(QStringLiteral("mnuOpen"));
    // No file was handed to the prompts, so the dialog ends as cancelled.
    open->trigger(); // cancelled with nothing open
    QVERIFY(!f.desktop->isImageOpen());

    f.openThroughMenu(qPath(image));
    QPointer<QWidget> tree = f.desktop->treeWindow();
    QPointer<QWidget> editor = f.openEditor(QStringLiteral("root|psi"));
    // Kept to compare identity later: closing and opening the same file again would leave a path
    // that looks right, but the RomFile, the tree and the editor would be other objects.
    RomFile* rom = f.desktop->romFile();
    open->trigger(); // cancelled with an image open
    // One dialog for the first cancel, one for openThroughMenu() and one for the second cancel
    // make three, which also proves that the cancelled opens did reach the dialog.
    QCOMPARE(f.prompts.fileDialogs, 3);
    QCOMPARE(f.desktop->romFile(), rom);
    QCOMPARE(f.desktop->treeWindow(), tree.data());
    // Needed before the comparison below: had the editor been destroyed, both sides would be null
    // and would compare equal.
    QVERIFY(editor);
    QCOMPARE(f.desktop->editorWindow(QStringLiteral("root|psi")), editor.data());
}

void tst_Desktop::secondOpenReplacesTreeAndEditors()
{
    DesktopFixture f;
    TestImage first;
    TestImage second;
    f.openThroughMenu(qPath(first));
    QPointer<QWidget> tree = f.desktop->treeWindow();
    QPointer<QWidget> editor = f.openEditor(QStringLiteral("root|psi"));
    QVERIFY(editor);

    f.openThroughMenu(qPath(second));
    // A QPointer turns null when its object is destroyed, so windows that were just hidden or
    // detached would fail here.
    QVERIFY(tree.isNull());
    QVERIFY(editor.isNull());
    QVERIFY(f.desktop->treeWindow());
    QCOMPARE(f.desktop->romFile()->path(), second.path());
    // The new tree alone: the PSI editor of the first image is not opened again for the second.
    QCOMPARE(f.desktop->mdiArea()->subWindowList().size(), 1);
    // The first file was closed: its lock is gone, so it opens again.
    QVERIFY(RomFile::open(first.path()).file);
}

void tst_Desktop::identifiesTheImage_data()
{
    // The kind travels through the table as an int and is cast back to the enum in the test body.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("panel");
    QTest::newRow("copier header")
        << int(TestImage::Kind::CopierHeader) << QStringLiteral("image.smc");
    QTest::newRow("no copier header")
        << int(TestImage::Kind::NoCopierHeader) << QStringLiteral("image.smc (no copier header)");
}

void tst_Desktop::identifiesTheImage()
{
    QFETCH(int, kind);
    QFETCH(QString, panel);
    DesktopFixture f;
    TestImage image(static_cast<TestImage::Kind>(kind));
    f.openThroughMenu(qPath(image));
    QVERIFY(f.desktop->isImageOpen());
    // Both kinds are recognised, with or without the copier header, so opening them asks nothing.
    QVERIFY(f.prompts.questions.isEmpty());
    auto* status = f.desktop->treeWindow()->findChild<QStatusBar*>(QStringLiteral("StatusBar1"));
    QVERIFY(status);
    QCOMPARE(status->findChild<QLabel*>(QStringLiteral("StatusBar1_1"))->text(),
             QStringLiteral("Hello"));
    // The second panel gives the file name, with a remark added when the copier header is absent.
    QCOMPARE(status->findChild<QLabel*>(QStringLiteral("StatusBar1_2"))->text(), panel);
}

void tst_Desktop::unrecognisedFileOpensOnlyWhenConfirmed()
{
    DesktopFixture f;
    TestImage image(TestImage::Kind::NoTitle);
    // The whole wording is compared, including the file name at its start, so a change of text in
    // the desktop needs the same change here.
    const QString question =
        QStringLiteral("image.smc does not look like an EarthBound image. Apply "
                       "Changes would overwrite its bytes at fixed positions. "
                       "Open it anyway?");
    f.prompts.answerYes = false;
    f.openThroughMenu(qPath(image));
    QCOMPARE(f.prompts.questions, QStringList{question});
    // Answered No, the open must leave neither a RomFile nor a tree window behind.
    QVERIFY(!f.desktop->isImageOpen());
    QVERIFY(f.desktop->mdiArea()->subWindowList().isEmpty());

    f.prompts.answerYes = true;
    f.openThroughMenu(qPath(image));
    // The first attempt's question is still in the list, so two means that the second attempt
    // asked again and the earlier No was not remembered.
    QCOMPARE(f.prompts.questions.size(), 2);
    QVERIFY(f.desktop->isImageOpen());
    QCOMPARE(f.desktop->romFile()->layout(), ImageLayout::Unrecognised);
    // Positions count from 1 while file offsets count from 0. An unrecognised file is addressed
    // with no further shift, so position 513 is offset 513 - 1 = 512.
    QCOMPARE(f.desktop->romFile()->fileOffset(RomPosition(513)), 512);
}

void tst_Desktop::refusedFilesLeaveTheOpenImageAsItWas_data()
{
    // The rows name a case and not a path, because the files exist only once the test body has
    // built its images.
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("expected"); // in the message; empty: a question answered No
    // The message has to give the file's actual size; the body builds this image with a length of
    // 1000.
    QTest::newRow("too short") << QStringLiteral("short") << QStringLiteral("1000 bytes");
    // This text and the one in the next row are the wording of the POSIX system errors, passed on
    // in the message.
    QTest::newRow("missing") << QStringLiteral("missing") << QStringLiteral("No such file");
    QTest::newRow("folder") << QStringLiteral("folder") << QStringLiteral("Is a directory");
    QTest::newRow("unrecognised, answered No") << QStringLiteral("unrecognised") << QString();
}

// The new file is checked before the open image is closed: a refusal keeps the image, its windows
// and their unapplied edits.
void tst_Desktop::refusedFilesLeaveTheOpenImageAsItWas()
{
    QFETCH(QString, which);
    QFETCH(QString, expected);
    DesktopFixture f;
    TestImage good;
    TestImage shortImage(TestImage::Kind::CopierHeader, 1000);
    TestImage unrecognised(TestImage::Kind::NoTitle);
    // The missing file is the good image's path with an ending added, so its folder exists and the
    // name alone does not. The folder case is the last branch: the directory that holds the good
    // image.
    const QString path = which == QLatin1String("short")     ? qPath(shortImage)
                         : which == QLatin1String("missing") ? qPath(good) + QStringLiteral(".gone")
                         : which == QLatin1String("unrecognised")
                             ? qPath(unrecognised)
                             : QString::fromStdString(good.folder());
    f.openThroughMenu(qPath(good));
    RomFile* rom = f.desktop->romFile();
    QPointer<QWidget> tree = f.desktop->treeWindow();
    QPointer<QWidget> editor = f.openEditor(QStringLiteral("root|psi"));
    auto* box = child<QLineEdit>(editor, QStringLiteral("txtNames_2"));
    // Typed but not applied, so the text lives in the widget alone. It is lost if the editor is
    // rebuilt or read again from the image.
    box->setText(QStringLiteral("Unapplied"));

    // Matters for the unrecognised row, the one that ends in a question; the other rows are
    // expected to end in an error.
    f.prompts.answerYes = false;
    f.openThroughMenu(path);
    QCOMPARE(f.desktop->romFile(), rom);
    QVERIFY(tree);
    QVERIFY(editor);
    QCOMPARE(box->text(), QStringLiteral("Unapplied"));
    // Two windows: the tree and the PSI editor.
    QCOMPARE(f.desktop->mdiArea()->subWindowList().size(), 2);
    if (expected.isEmpty()) {
        QCOMPARE(f.prompts.questions.size(), 1);
        QVERIFY(f.prompts.errors.isEmpty());
    } else {
        QCOMPARE(f.prompts.errors.size(), 1);
        // The path is looked for in the message too, so the user can tell which file was refused
        // while another one stays open.
        QVERIFY2(f.prompts.errors.first().contains(path), qPrintable(f.prompts.errors.first()));
        QVERIFY2(f.prompts.errors.first().contains(expected), qPrintable(f.prompts.errors.first()));
    }
    // The image open all along still writes.
    QVERIFY(rom->WriteRomByte(RomPosition(1412987), 0x71).ok());
}

// The file is checked while the open image still holds it, so the desktop meets its own lock. The
// destroyed editor at the end shows that the image really was opened again and that the request
// was not passed over.
void tst_Desktop::openingTheOpenImageAgainReopensIt()
{
    DesktopFixture f;
    TestImage image;
    f.openThroughMenu(qPath(image));
    QPointer<QWidget> editor = f.openEditor(QStringLiteral("root|psi"));
    f.openThroughMenu(qPath(image)); // its own locks do not refuse it
    QVERIFY(f.prompts.errors.isEmpty());
    QVERIFY(f.desktop->isImageOpen());
    QVERIFY(editor.isNull());
}

void tst_Desktop::anEditorDoesNotOpenOnAShortenedFile()
{
    DesktopFixture f;
    TestImage image;
    f.openThroughMenu(qPath(image));
    // Cut short behind the program's back, after the desktop opened it and noted its size.
    std::filesystem::resize_file(image.path(), 1420000);
    f.clickNode(QStringLiteral("root|enemies"));
    // The first click just selects; this second one tries to open the editor and meets the shorter
    // file. That is why one error is expected, not two.
    f.clickNode(QStringLiteral("root|enemies"));
    QVERIFY(!f.desktop->editorWindow(QStringLiteral("root|enemies")));
    QCOMPARE(f.prompts.errors.size(), 1);
    QVERIFY2(f.prompts.errors.first().contains(
                 QStringLiteral("is now 1420000 bytes, shorter than when it was opened")),
             qPrintable(f.prompts.errors.first()));
}

// openRom() takes the path directly and so shows no file dialog, yet it asks the same question
// about an unrecognised file. Its result tells whether an image was opened: false after the No,
// true for the good image.
void tst_Desktop::commandLinePathOpensLikeTheMenu()
{
    DesktopFixture f;
    TestImage image(TestImage::Kind::NoTitle);
    f.prompts.answerYes = false;
    QVERIFY(!f.desktop->openRom(qPath(image)));
    QCOMPARE(f.prompts.questions.size(), 1);
    TestImage good;
    QVERIFY(f.desktop->openRom(qPath(good)));
    QVERIFY(f.desktop->treeWindow());
    QCOMPARE(f.prompts.fileDialogs, 0);
}

void tst_Desktop::treeHasItsNodes()
{
    DesktopFixture f;
    TestImage image;
    f.openThroughMenu(qPath(image));
    QTreeWidget* tree = f.tree();
    QVERIFY(tree);
    QCOMPARE(tree->objectName(), QStringLiteral("tvMain"));
    QCOMPARE(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    QCOMPARE(root->text(0), QStringLiteral("Tervik .3"));
    // A node carries its key in Qt::UserRole. The keys spell out the way from the root, joined by
    // a bar, and are what editorWindow(), LastNodeKey() and the fixture's clicks go by.
    QCOMPARE(root->data(0, Qt::UserRole).toString(), QStringLiteral("root"));
    QVERIFY(root->isExpanded());
    const QStringList keys = {QStringLiteral("root|enemies"), QStringLiteral("root|items"),
                              QStringLiteral("root|stores"), QStringLiteral("root|psi")};
    const QStringList texts = {QStringLiteral("Enemies"), QStringLiteral("Items"),
                               QStringLiteral("Stores"), QStringLiteral("PSI")};
    // Four editor nodes, then the three groups More Tables, Encounters and The World: 4 + 3 = 7.
    // The indexes 4, 5 and 6 below rest on this order.
    QCOMPARE(root->childCount(), 7);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(root->child(i)->data(0, Qt::UserRole).toString(), keys[i]);
        QCOMPARE(root->child(i)->text(0), texts[i]);
        QVERIFY(!root->child(i)->icon(0).isNull());
    }
    // "More Tables" after "PSI": one child per further table, in the order of tables.json.
    QTreeWidgetItem* more = root->child(4);
    QCOMPARE(more->text(0), QStringLiteral("More Tables"));
    QCOMPARE(more->data(0, Qt::UserRole).toString(), QStringLiteral("root|more"));
    // A table added to or removed from the description changes this count, and may move the child
    // at index 11 checked below.
    QCOMPARE(more->childCount(), 17);
    QCOMPARE(more->child(0)->text(0), QStringLiteral("Battle Actions"));
    QCOMPARE(more->child(0)->data(0, Qt::UserRole).toString(),
             QStringLiteral("root|more|battle_actions"));
    // Told apart from the Encounters window of the same name.
    QCOMPARE(more->child(11)->text(0), QStringLiteral("Battle Groups (table)"));
    // "Encounters" after "More Tables", with its three windows.
    QTreeWidgetItem* encounters = root->child(5);
    QCOMPARE(encounters->text(0), QStringLiteral("Encounters"));
    QCOMPARE(encounters->childCount(), 3);
    const QStringList encounterTexts = {QStringLiteral("Battle Groups"),
                                        QStringLiteral("Encounter Groups"),
                                        QStringLiteral("Encounter Map")};
    const QStringList encounterKeys = {QStringLiteral("root|encounters|battle_groups"),
                                       QStringLiteral("root|encounters|encounter_groups"),
                                       QStringLiteral("root|encounters|encounter_map")};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(encounters->child(i)->text(0), encounterTexts[i]);
        QCOMPARE(encounters->child(i)->data(0, Qt::UserRole).toString(), encounterKeys[i]);
        // isEditorKey() must say yes for a node that has a window and no for a group such as
        // root|encounters, which merely holds others.
        QVERIFY(frmMain::isEditorKey(encounterKeys[i]));
    }
    QVERIFY(!frmMain::isEditorKey(QStringLiteral("root|encounters")));
    // "The World" after "Encounters": the present boxes and the map of who stands where.
    QTreeWidgetItem* world = root->child(6);
    QCOMPARE(world->text(0), QStringLiteral("The World"));
    QCOMPARE(world->childCount(), 2);
    QCOMPARE(world->child(0)->text(0), QStringLiteral("Present Boxes"));
    QCOMPARE(world->child(1)->text(0), QStringLiteral("Map"));
    for (const char* key : {"root|world|present_boxes", "root|world|map"})
        QVERIFY(frmMain::isEditorKey(QLatin1String(key)));
    QVERIFY(!frmMain::isEditorKey(QStringLiteral("root|world")));
    QVERIFY(f.desktop->treeWindow()->findChild<QObject*>(QStringLiteral("imglstMain")));
    // Building and expanding the tree must not count as a click. Otherwise the user's first click
    // on that node would pass for the second and open an editor at once.
    QVERIFY(f.desktop->treeWindow()->LastNodeKey().isEmpty());
    QVERIFY(!f.desktop->treeWindow()->windowIcon().isNull());
}

// A click opens an editor when its key equals the key of the click before. For psi, items, psi the
// remembered key goes from empty to psi to items to psi, no two neighbours match, and nothing
// opens. With psi four times the second click opens the window and the later ones find it there.
void tst_Desktop::clickRules_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<bool>("psiOpens");
    const QString psi = QStringLiteral("root|psi");
    const QString items = QStringLiteral("root|items");
    const QString root = QStringLiteral("root");
    QTest::newRow("one click selects only") << QStringList{psi} << false;
    QTest::newRow("second click opens") << QStringList{psi, psi} << true;
    QTest::newRow("a click between resets") << QStringList{psi, items, psi} << false;
    QTest::newRow("items, psi, items") << QStringList{items, psi, items} << false;
    QTest::newRow("root never opens") << QStringList{root, root, root} << false;
    QTest::newRow("further clicks keep one window") << QStringList{psi, psi, psi, psi} << true;
}

void tst_Desktop::clickRules()
{
    QFETCH(QStringList, clicks);
    QFETCH(bool, psiOpens);
    DesktopFixture f;
    TestImage image;
    f.openThroughMenu(qPath(image));
    for (const QString& key : clicks)
        f.clickNode(key);
    QCOMPARE(f.desktop->editorWindow(QStringLiteral("root|psi")) != nullptr, psiOpens);
    // The tree counts as one window and the PSI editor as the second. The count also catches an
    // Items window opened by mistake in the rows that click that node.
    QCOMPARE(f.desktop->mdiArea()->subWindowList().size(), psiOpens ? 2 : 1);
    QCOMPARE(f.desktop->treeWindow()->LastNodeKey(), clicks.last());
}

void tst_Desktop::reopeningAnEditorReadsAfresh()
{
    DesktopFixture f;
    TestImage image;
    // Written straight into the file, not through the desktop. This position is where the first
    // PSI name starts, shown in txtNames_0.
    image.putName(RomPosition(1412987), "Rockin");
    f.openThroughMenu(qPath(image));
    QPointer<QWidget> editor = f.openEditor(QStringLiteral("root|psi"));
    QVERIFY(editor);
    QCOMPARE(child<QLineEdit>(editor, QStringLiteral("txtNames_0"))->text(),
             QStringLiteral("Rockin"));

    // Changed in the file while the image is open, so the new text can reach an editor only by a
    // fresh read.
    image.putName(RomPosition(1412987), "Starstorm");
    // The editor sits inside an MDI subwindow, its parent widget, and that is the window with the
    // close box.
    editor->parentWidget()->close();         // its close box
    // One click is enough here: closing the editor does not clear the remembered key, so this
    // counts as the second click in a row.
    f.clickNode(QStringLiteral("root|psi")); // the remembered key is still PSI
    QWidget* again = f.desktop->editorWindow(QStringLiteral("root|psi"));
    QVERIFY(again);
    QVERIFY(again != editor.data());
    QCOMPARE(child<QLineEdit>(again, QStringLiteral("txtNames_0"))->text(),
             QStringLiteral("Starstorm"));
    // The closed editor may be deleted later, through the event loop, so this waits. The new
    // editor must work before the old one is gone.
    QTRY_VERIFY(editor.isNull());
    QCOMPARE(f.desktop->mdiArea()->subWindowList().size(), 2);
}

void tst_Desktop::newOpenRebuildsTheTree()
{
    DesktopFixture f;
    TestImage image;
    f.openThroughMenu(qPath(image));
    f.clickNode(QStringLiteral("root|psi"));
    QCOMPARE(f.desktop->treeWindow()->LastNodeKey(), QStringLiteral("root|psi"));
    f.desktop->findChild<QAction*>(QStringLiteral("mnuClose"))->trigger();
    f.openThroughMenu(qPath(image));
    QVERIFY(f.desktop->treeWindow()->LastNodeKey().isEmpty());
    QVERIFY(f.tree()->topLevelItem(0)->isExpanded());
    // PSI was the last key before the image was closed. Had it outlived the tree, this single
    // click would open the editor.
    f.clickNode(QStringLiteral("root|psi"));
    QVERIFY(!f.desktop->editorWindow(QStringLiteral("root|psi"))); // first click again
}

void tst_Desktop::enterOnANodeOpensItsEditor()
{
    DesktopFixture f;
    TestImage image;
    f.openThroughMenu(qPath(image));
    QTreeWidget* tree = f.tree();
    tree->setCurrentItem(f.node(QStringLiteral("root|psi")));
    tree->setFocus();
    // Enter opens the editor at once; no earlier click on the node is needed.
    QTest::keyClick(tree, Qt::Key_Return);
    QVERIFY(f.desktop->editorWindow(QStringLiteral("root|psi")));
    tree->setCurrentItem(f.node(QStringLiteral("root")));
    QTest::keyClick(tree, Qt::Key_Return);
    // Still the tree and the PSI editor: Enter on the root, which has no editor, adds no window.
    QCOMPARE(f.desktop->mdiArea()->subWindowList().size(), 2);
}

void tst_Desktop::ctrlCClosesTheImageUnlessATextBoxHasFocus()
{
    DesktopFixture f;
    TestImage image;
    f.openThroughMenu(qPath(image));
    QWidget* editor = f.openEditor(QStringLiteral("root|psi"));
    QVERIFY(editor);
    // Keyboard focus goes to a widget of the active window, so the desktop is activated before
    // setFocus() is relied upon.
    f.desktop->activateWindow();
    auto* box = child<QLineEdit>(editor, QStringLiteral("txtNames_1"));
    box->setFocus();
    // A focused QLineEdit claims the copy key before it can act as a menu shortcut, so mnuClose is
    // not triggered. The tree below makes no such claim, and the same key closes the image.
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    QVERIFY(f.desktop->isImageOpen()); // the text box copied instead

    f.tree()->setFocus();
    QTest::keyClick(f.tree(), Qt::Key_C, Qt::ControlModifier);
    QVERIFY(!f.desktop->isImageOpen());
}

QTEST_MAIN(tst_Desktop)
#include "tst_desktop.moc"
