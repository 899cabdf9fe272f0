#include "core/history/image_history.h"
#include "core/tables/field.h"
#include "desktop/desktop_session.h"
#include "fake_prompts.h"
#include "session/image_events.h"
#include "test_image.h"

#include <QSignalSpy>
#include <QTest>

using namespace tervik;
using namespace tervik::testing;

// The session of the open image, without any window: a write of the editors goes through its
// history and is told (the status bar's words, the step written, the table windows' reload);
// closing tells the windows first and then lets the file go.
class tst_DesktopSession : public QObject
{
    Q_OBJECT

private slots:
    void aWriteIsAStepAndIsTold();
    void closingTellsFirstAndLetsTheFileGo();
};

namespace {
std::unique_ptr<RomFile> opened(const TestImage& image)
{
    RomFile::Opened file = RomFile::open(image.path());
    if (!file.file)
        qFatal("%s", file.error.c_str());
    return std::move(file.file);
}
} // namespace

void tst_DesktopSession::aWriteIsAStepAndIsTold()
{
    TestImage image;
    FakePrompts prompts;
    DesktopSession session(prompts, nullptr);
    QSignalSpy opened_(&session, &DesktopSession::imageOpened);
    session.setImage(opened(image));
    QCOMPARE(opened_.count(), 1);
    QVERIFY(session.isOpen() && session.events());
    QVERIFY(session.startHistory().empty());
    session.buildLinks();

    QSignalSpy words(&session, &DesktopSession::statusMessage);
    QSignalSpy steps(&session, &DesktopSession::stepWritten);
    QSignalSpy changed(&session, &DesktopSession::stateChanged);
    QSignalSpy written(session.events(), &ImageEvents::recordsWritten);
    const tables::TableDescription& enemies = tables::enemyTable();
    const tables::Field& hp = enemies.field("hp");
    WriteSet set;
    set.table = "enemies";
    set.records = {1};
    set.writes.push_back(PendingWrite{enemies.recordPosition(1) + hp.offset, {0x78, 0x00}});
    QVERIFY(session.rom()->commit(set).ok());
    QCOMPARE(session.history()->undoable()->table, std::string("enemies"));
    QCOMPARE(steps.count(), 1);
    QVERIFY(changed.count() >= 1);
    QCOMPARE(words.count(), 1);
    QVERIFY2(words.first().first().toString().startsWith(QStringLiteral("Applied: Enemies 1")),
             qPrintable(words.first().first().toString()));
    QCOMPARE(written.count(), 1);
    QCOMPARE(written.first().at(0).toString(), QStringLiteral("enemies"));
    QVERIFY(prompts.errors.isEmpty());
}

void tst_DesktopSession::closingTellsFirstAndLetsTheFileGo()
{
    TestImage image;
    FakePrompts prompts;
    DesktopSession session(prompts, nullptr);
    session.setImage(opened(image));
    (void)session.startHistory();
    bool fileThereWhenTold = false;
    connect(&session, &DesktopSession::closing, this,
            [&] { fileThereWhenTold = session.rom() && session.history() && session.events(); });
    QSignalSpy changed(&session, &DesktopSession::stateChanged);
    session.close();
    QVERIFY(fileThereWhenTold);
    QVERIFY(!session.isOpen() && !session.history() && !session.events());
    QCOMPARE(changed.count(), 1);
    // The file is no longer held: it opens again, with its locks.
    QVERIFY(RomFile::open(image.path()).file);
    session.close(); // nothing open: nothing happens
    QCOMPARE(changed.count(), 1);
}

QTEST_GUILESS_MAIN(tst_DesktopSession)
#include "tst_desktop_session.moc"
