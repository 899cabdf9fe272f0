// Picking another record while the form holds edits asks first, in every editor's every
// chooser: Apply writes them to the record on show, Discard drops them, Cancel keeps them.
#include "core/tables/field.h"
#include "window_test.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

using namespace tervik;
using namespace tervik::testing;

// Runs one test over a table of cases. The base class supplies the image, the desktop and the
// window of the editor under test.
class tst_Picks : public EditorTestBase
{
    Q_OBJECT

private slots:
    void cleanup() { closeEditor(); }
    void aPickWithEditsAsksFirst_data();
    void aPickWithEditsAsksFirst();
};

// Five choosers times three answers give fifteen rows. The enemy editor appears three times, once
// for a chooser on each of three tabs.
void tst_Picks::aPickWithEditsAsksFirst_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("page"); // the tab of the enemy editor, -1 elsewhere
    QTest::addColumn<QString>("chooser");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value"); // typed into a text box, or the row of a list
    QTest::addColumn<int>("answer");
    const struct
    {
        const char* editor;
        const char* table;
        int page;
        const char* chooser;
        const char* field;
        const char* value;
    } cases[] = {
        {"root|enemies", "enemies", 0, "cbEnemy", "hp", "4242"},
        {"root|enemies", "enemies", 1, "cbActEnemy", "max_call", "3"},
        {"root|enemies", "enemies", 2, "cbGfxEnemies", "movement", "12"},
        {"root|items", "items", -1, "cbItem", "cost", "777"},
        {"root|stores", "stores", -1, "cmbstores", "slot_1", "5"},
    };
    const struct
    {
        const char* name;
        UserPrompts::EditChoice choice;
    } answers[] = {{"Apply", UserPrompts::EditChoice::Apply},
                   {"Discard", UserPrompts::EditChoice::Discard},
                   {"Cancel", UserPrompts::EditChoice::Cancel}};
    for (const auto& c : cases) {
        for (const auto& a : answers) {
            // A row is named like "cbEnemy hp, Apply", so a failure tells the chooser, the field
            // and the answer. The answer travels as an int and is cast back in the test.
            QTest::addRow("%s %s, %s", c.chooser, c.field, a.name)
                << QString::fromLatin1(c.editor) << QString::fromLatin1(c.table) << c.page
                << QString::fromLatin1(c.chooser) << QString::fromLatin1(c.field)
                << QString::fromLatin1(c.value) << int(a.choice);
        }
    }
}

void tst_Picks::aPickWithEditsAsksFirst()
{
    QFETCH(QString, editor);
    QFETCH(QString, table);
    QFETCH(int, page);
    QFETCH(QString, chooser);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(int, answer);
    const auto choice = static_cast<UserPrompts::EditChoice>(answer);
    openEditorOn(editor);
    if (page >= 0)
        control<QTabWidget>("strpMain")->setCurrentIndex(page);
    const tables::TableDescription& description = *tables::findTable(table.toStdString());
    const tables::Field& f = description.field(field.toStdString());
    // The table description names the control that edits the field, so the cases need not repeat
    // it.
    const QByteArray name = QByteArray::fromStdString(f.control);
    auto* list = control<QComboBox>(chooser.toLatin1().constData());
    QCOMPARE(list->currentIndex(), 0);

    // What Apply should leave: the record on show (the first) with the value, nothing else.
    std::vector<Byte> expected = m_image->bytes();
    {
        const RomPosition first = description.recordPosition(description.firstNumber);
        // Positions in the image count from 1 and the vector from 0, hence the minus one. The span
        // writes straight into the copy.
        std::span<Byte> record(expected.data() + first.value() - 1,
                               static_cast<std::size_t>(description.recordSize));
        f.setValue(record, static_cast<std::uint32_t>(value.toUInt()));
    }
    const std::vector<Byte> before = m_image->bytes();
    // A field without a text box of that name is a list, and the value is then a row. The expected
    // bytes hold the same number, so a list case needs a row equal to its stored value: "5" is row
    // 5 and byte value 5.
    if (child<QLineEdit>(m_window, QString::fromLatin1(name)))
        setText(name.constData(), value);
    else
        control<QComboBox>(name.constData())->setCurrentIndex(value.toInt());

    // The answer is queued first because the question comes up inside setCurrentIndex, before it
    // returns.
    m_desktop->prompts.editAnswers.enqueue(choice);
    list->setCurrentIndex(3);
    QCOMPARE(m_desktop->prompts.editQuestions.size(), 1);
    QVERIFY2(m_desktop->prompts.editQuestions[0].contains(QStringLiteral("not applied yet")),
             qPrintable(m_desktop->prompts.editQuestions[0]));
    QVERIFY(m_desktop->prompts.errors.isEmpty());
    switch (choice) {
    // The edit lands in the first record although the chooser ends on row 3: it is written before
    // the form moves on.
    case UserPrompts::EditChoice::Apply:
        QVERIFY(m_image->bytes() == expected);
        QCOMPARE(list->currentIndex(), 3);
        QVERIFY(!m_window->windowTitle().endsWith(QLatin1String(" *")));
        break;
    case UserPrompts::EditChoice::Discard:
        QVERIFY(m_image->bytes() == before);
        QCOMPARE(list->currentIndex(), 3);
        QVERIFY(!m_window->windowTitle().endsWith(QLatin1String(" *")));
        break;
    case UserPrompts::EditChoice::Cancel:
        // Back on the record on show, the edit kept and marked.
        QVERIFY(m_image->bytes() == before);
        QCOMPARE(list->currentIndex(), 0);
        QVERIFY(m_window->windowTitle().endsWith(QLatin1String(" *")));
        break;
    }
    // A pick without edits asks nothing.
    m_desktop->prompts.editAnswers.enqueue(UserPrompts::EditChoice::Discard);
    list->setCurrentIndex(5);
    QCOMPARE(m_desktop->prompts.editQuestions.size(),
             choice == UserPrompts::EditChoice::Cancel ? 2 : 1);
    QCOMPARE(list->currentIndex(), 5);
}

QTEST_MAIN(tst_Picks)
#include "tst_picks.moc"
