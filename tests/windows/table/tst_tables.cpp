/*
 * Drives table export and import through the desktop's own menu actions and checks the results in
 * files, in prompt records and in the bytes of the image. Each test gets a fresh image with 230
 * named enemies and a desktop opened on it. A test first queues the file path and the answers the
 * prompts will give, then triggers the action, then reads back what the prompts recorded.
 * Whole-image comparisons prove that nothing beyond the expected bytes changed.
 */
#include "core/tables/field.h"
#include "window_test.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <fstream>
#include <sstream>

using namespace tervik;
using namespace tervik::testing;

class tst_Tables : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before every test function and before every data row, and cleanup() after
    // each, so no row sees another's edits or queued answers.
    void init();
    void cleanup();
    void exportWritesTheChosenTable_data();
    void exportWritesTheChosenTable();
    void importShowsTheChangesAndWritesThemAsOneStep();
    void aCancelledImportWritesNothing();
    void refusedCellsAreShownAndNothingIsWritten();
    void aHeaderOfSeveralTablesAsksWhichOfThem();
    void unknownColumnsAreIgnoredOnlyWhenTicked_data();
    void unknownColumnsAreIgnoredOnlyWhenTicked();

private:
    QString file(const char* name) const;
    void writeFile(const QString& path, const std::string& text) const;
    [[nodiscard]] std::string readFile(const QString& path) const;
    void trigger(const char* action);

    // Declared before the desktop so that, even without cleanup(), members are destroyed in
    // reverse order and the desktop goes first.
    std::unique_ptr<TestImage> m_image;
    std::unique_ptr<DesktopFixture> m_desktop;
};

void tst_Tables::init()
{
    m_image = std::make_unique<TestImage>();
    // Records are 94 bytes apart and the name starts one byte into the record. Enemy 3 has e = 2,
    // so its name goes to 1415144 + 188 + 1 = 1415333. The tests rely on these names in the change
    // lists.
    for (int e = 0; e < 230; ++e)
        m_image->putName(RomPosition(1415144 + 94 * e + 1), "Enemy" + std::to_string(e + 1));
    m_desktop = std::make_unique<DesktopFixture>();
    m_desktop->openThroughMenu(qPath(*m_image));
}

void tst_Tables::cleanup()
{
    // The desktop was opened on the image's path, so it is taken down before the image, the
    // reverse of init().
    m_desktop.reset();
    m_image.reset();
}

QString tst_Tables::file(const char* name) const
{
    return QString::fromStdString(m_image->folder()) + QLatin1Char('/') + QLatin1String(name);
}

void tst_Tables::writeFile(const QString& path, const std::string& text) const
{
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // an import reads the file. Binary mode keeps "\n" as one byte on every platform.
    std::ofstream(path.toStdString(), std::ios::binary) << text;
}

std::string tst_Tables::readFile(const QString& path) const
{
    // A file that can't be opened gives an empty string, which then fails the caller's check on
    // how the text starts.
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void tst_Tables::trigger(const char* action)
{
    // Looks the action up by object name. The name must exist, as the result is used at once, and
    // all prompt answers must be set beforehand.
    m_desktop->desktop->findChild<QAction*>(QLatin1String(action))->trigger();
}

void tst_Tables::exportWritesTheChosenTable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("table");
    // Only the start of the file is compared, so columns after the listed ones are free to change.
    // The table number counts from 0, and -1 stands for all tables.
    QTest::addColumn<QString>("starts");
    QTest::newRow("CSV, items") << "items.csv" << 1 << "number,name,type,cost,flags,effect";
    QTest::newRow("CSV, stores") << "stores.csv" << 2 << "number,slot_1,slot_2";
    QTest::newRow("JSON, every table") << "all.json" << -1 << "{\n\t\"format\": \"tervik-tables\"";
}

void tst_Tables::exportWritesTheChosenTable()
{
    QFETCH(QString, name);
    QFETCH(int, table);
    QFETCH(QString, starts);
    const QString path = file(qPrintable(name));
    m_desktop->prompts.files.enqueue(path);
    m_desktop->prompts.tableAnswer = table;
    trigger("mnuExport");
    QVERIFY(m_desktop->prompts.errors.isEmpty());
    const std::string text = readFile(path);
    // rfind with position 0 can match only at the very start, so this is a "starts with" test that
    // doesn't search the rest. A failure prints the first 80 characters.
    QVERIFY2(text.rfind(starts.toStdString(), 0) == 0, text.substr(0, 80).c_str());
}

void tst_Tables::importShowsTheChangesAndWritesThemAsOneStep()
{
    // Opened before the import, so that the later checks show an open editor following both the
    // import and the undo.
    QWidget* enemies = m_desktop->openEditor(QStringLiteral("root|enemies"));
    const std::vector<Byte> before = m_image->bytes();
    const QString path = file("edit.csv");
    // Four cells are given but only three differ: enemy 3 already has money 0, so that cell must
    // not appear among the changes.
    writeFile(path, "number,hp,money\n1,120,5\n3,9,0\n");
    m_desktop->prompts.files.enqueue(path);
    m_desktop->prompts.answerYes = true;
    trigger("mnuImport");
    QVERIFY2(m_desktop->prompts.errors.isEmpty(),
             qPrintable(m_desktop->prompts.errors.join(u'\n')));
    QCOMPARE(m_desktop->prompts.shownChanges,
             QStringList({QStringLiteral("enemies 1 \"Enemy1\": hp 0 -> 120"),
                          QStringLiteral("enemies 1 \"Enemy1\": money 0 -> 5"),
                          QStringLiteral("enemies 3 \"Enemy3\": hp 0 -> 9")}));
    QVERIFY2(m_desktop->prompts.questions.last().endsWith(
                 QStringLiteral(" changes 3 fields in 2 records.")),
             qPrintable(m_desktop->prompts.questions.last()));
    // Image positions count from 1, and hp lies 33 bytes after the base of record 1. The value 120
    // fits in one byte, so one byte is enough to check.
    QCOMPARE(m_image->at(RomPosition(1415144 + 33)), Byte{120});
    // The open editor shows the record as it now stands.
    QCOMPARE(child<QLineEdit>(enemies, QStringLiteral("txtHP"))->text(), QStringLiteral("120"));
    // One undo takes the whole import back.
    trigger("mnuUndo");
    QVERIFY(m_image->bytes() == before);
    QCOMPARE(child<QLineEdit>(enemies, QStringLiteral("txtHP"))->text(), QStringLiteral("0"));
}

void tst_Tables::aCancelledImportWritesNothing()
{
    const std::vector<Byte> before = m_image->bytes();
    const QString path = file("edit.json");
    writeFile(path, R"({"tables": {"items": [{"number": 4, "cost": 300}]}})");
    m_desktop->prompts.files.enqueue(path);
    m_desktop->prompts.answerYes = false;
    trigger("mnuImport");
    // The changes are listed even though the answer is no, because they are shown before the
    // question. The name is empty since init() names only enemies.
    QCOMPARE(m_desktop->prompts.shownChanges,
             QStringList({QStringLiteral("items 4 \"\": cost 0 -> 300")}));
    QVERIFY(m_image->bytes() == before);
}

void tst_Tables::refusedCellsAreShownAndNothingIsWritten()
{
    const std::vector<Byte> before = m_image->bytes();
    const QString path = file("bad.csv");
    writeFile(path, "number,hp,music\n12,70000,1\n13,1,999\n");
    m_desktop->prompts.files.enqueue(path);
    // The answer is yes, so an unchanged image can only come from the refusal and not from a
    // cancelled import.
    m_desktop->prompts.answerYes = true;
    trigger("mnuImport");
    QCOMPARE(m_desktop->prompts.errors.size(), 1);
    const QString message = m_desktop->prompts.errors.first();
    QVERIFY2(message.contains(QStringLiteral(
                 "enemies line 2 (number 12) hp: \"70000\" is not a whole number from 0 to 65535")),
             qPrintable(message));
    QVERIFY(message.contains(QStringLiteral("enemies line 3 (number 13) music: \"999\"")));
    QVERIFY(m_desktop->prompts.shownChanges.isEmpty());
    QVERIFY(m_image->bytes() == before);
}

// Items cut to number and name fit the PSI names, the items and the enemies: the program asks
// which, among those, and writes where the user says.
void tst_Tables::aHeaderOfSeveralTablesAsksWhichOfThem()
{
    const QString path = file("names.csv");
    writeFile(path, "number,name\n2,Bike\n");
    m_desktop->prompts.files.enqueue(path);
    m_desktop->prompts.answerYes = true;
    m_desktop->prompts.tableAnswer = 1; // the second table it fits: items
    std::vector<Byte> expected = m_image->bytes();
    const tables::TableDescription& items = tables::itemTable();
    std::vector<Byte> name = TestImage::gameCodes("Bike");
    // The rest of the 25-byte name is filled with zeros, so the comparison also covers the bytes
    // after "Bike".
    name.resize(25, 0);
    // recordPosition() counts from 1 and the vector from 0, hence the minus one.
    std::copy(name.begin(), name.end(), expected.begin() + (items.recordPosition(2).value() - 1));
    trigger("mnuImport");
    QVERIFY2(m_desktop->prompts.questions.first().startsWith(QStringLiteral("Which table")),
             qPrintable(m_desktop->prompts.questions.join(u'\n')));
    QVERIFY(m_desktop->prompts.errors.isEmpty());
    QVERIFY(m_image->bytes() == expected);
}

void tst_Tables::unknownColumnsAreIgnoredOnlyWhenTicked_data()
{
    QTest::addColumn<bool>("ticked");
    QTest::newRow("ticked") << true;
    QTest::newRow("not ticked") << false;
}

void tst_Tables::unknownColumnsAreIgnoredOnlyWhenTicked()
{
    QFETCH(bool, ticked);
    const QString path = file("notes.csv");
    writeFile(path, "number,hp,notes\n1,120,tough one\n");
    m_desktop->prompts.files.enqueue(path);
    m_desktop->prompts.answerYes = true;
    m_desktop->prompts.ignoreUnknownAnswer = ticked;
    std::vector<Byte> expected = m_image->bytes();
    // The same hp byte as position 1415144 + 33, less one for the vector index: 1415176. When not
    // ticked, the expected image stays as it was, although the question is answered yes.
    if (ticked)
        expected[static_cast<std::size_t>(1415144 + 33 - 1)] = 120;
    trigger("mnuImport");
    QVERIFY(m_desktop->prompts.errors.isEmpty());
    // The unknown column and the valid hp change are shown in both rows, without an error. Only
    // the written bytes depend on the tick.
    QCOMPARE(m_desktop->prompts.shownIgnored, QStringList{QStringLiteral("notes")});
    QCOMPARE(m_desktop->prompts.shownChanges,
             QStringList{QStringLiteral("enemies 1 \"Enemy1\": hp 0 -> 120")});
    QVERIFY(m_image->bytes() == expected);
}

// Supplies main(). The moc output is included below because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_MAIN(tst_Tables)
#include "tst_tables.moc"
