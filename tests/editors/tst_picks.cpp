// Picking another record while the form holds edits asks first, in every editor's every
// chooser: Apply writes them to the record on show, Discard drops them, Cancel keeps them.
#include "core/tables/field.h"
#include "window_test.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <optional>

using namespace tervik;
using namespace tervik::testing;

namespace {
// Apply chosen at the question, and the apply fails, by each way an apply can fail.
constexpr int kRefusedValue = 100;
constexpr int kOtherProgram = 101;
constexpr int kFailedWrite = 102;
} // namespace

class tst_Picks : public EditorTestBase
{
    Q_OBJECT

private slots:
    void cleanup() { closeEditor(); }
    void aPickWithEditsAsksFirst_data();
    void aPickWithEditsAsksFirst();
};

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
        // A table of tables.json names no control: the window's own name of it.
        {"root|encounters|battle_groups", "battle_entries", -1, "cbGroup",
         "run_away_flag:txtRunAwayFlag", "7"},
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
            QTest::addRow("%s %s, %s", c.chooser, c.field, a.name)
                << QString::fromLatin1(c.editor) << QString::fromLatin1(c.table) << c.page
                << QString::fromLatin1(c.chooser) << QString::fromLatin1(c.field)
                << QString::fromLatin1(c.value) << int(a.choice);
        }
        // Apply chosen, and the apply fails: nothing written, the chooser back on the record on
        // show, the edits still there and marked.
        for (const auto& [name, failure] :
             {std::pair{"a value out of range", kRefusedValue},
              std::pair{"Cancel at another program's change", kOtherProgram},
              std::pair{"a failed write", kFailedWrite}}) {
            if (failure == kRefusedValue && QLatin1String(c.table) == QLatin1String("stores"))
                continue; // a list holds no value out of range
            QTest::addRow("%s %s, Apply refused by %s", c.chooser, c.field, name)
                << QString::fromLatin1(c.editor) << QString::fromLatin1(c.table) << c.page
                << QString::fromLatin1(c.chooser) << QString::fromLatin1(c.field)
                << QString::fromLatin1(c.value) << failure;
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
    const bool failing = answer >= kRefusedValue;
    const auto choice =
        failing ? UserPrompts::EditChoice::Apply : static_cast<UserPrompts::EditChoice>(answer);
    if (answer == kRefusedValue)
        value = QStringLiteral("x1");
    openEditorOn(editor);
    if (page >= 0)
        control<QTabWidget>("strpMain")->setCurrentIndex(page);
    const tables::TableDescription& description = *tables::findTable(table.toStdString());
    const QStringList fieldAndControl = field.split(QLatin1Char(':'));
    const tables::Field& f = description.field(fieldAndControl.front().toStdString());
    const QByteArray name = fieldAndControl.size() > 1 ? fieldAndControl.back().toLatin1()
                                                       : QByteArray::fromStdString(f.control);
    auto* list = control<QComboBox>(chooser.toLatin1().constData());
    QCOMPARE(list->currentIndex(), 0);

    // What Apply should leave: the record on show (the first) with the value, nothing else.
    std::vector<Byte> expected = m_image->bytes();
    {
        const RomPosition first = description.recordPosition(description.firstNumber);
        std::span<Byte> record(expected.data() + first.value() - 1,
                               static_cast<std::size_t>(description.recordSize));
        f.setValue(record, static_cast<std::uint32_t>(value.toUInt()));
    }
    const std::vector<Byte> before = m_image->bytes();
    if (child<QLineEdit>(m_window, QString::fromLatin1(name)))
        setText(name.constData(), value);
    else
        control<QComboBox>(name.constData())->setCurrentIndex(value.toInt());

    m_desktop->prompts.editAnswers.enqueue(choice);
    if (failing) {
        std::vector<Byte> now = before;
        if (answer == kOtherProgram) {
            // Another program writes the field in the file meanwhile; the question about it is
            // answered Cancel.
            const RomPosition at = description.recordPosition(description.firstNumber) + f.offset;
            m_image->put(at, {static_cast<Byte>(m_image->at(at) ^ 0x21)});
            now = m_image->bytes();
            m_desktop->prompts.overwriteAnswer = UserPrompts::OverwriteChoice::Cancel;
        }
        {
            std::optional<WriteFailure> full;
            if (answer == kFailedWrite)
                full.emplace();
            list->setCurrentIndex(3);
        }
        QCOMPARE(m_desktop->prompts.editQuestions.size(), 1);
        QVERIFY(m_image->bytes() == now);
        QCOMPARE(list->currentIndex(), 0);
        QVERIFY(m_window->windowTitle().endsWith(QLatin1String(" *")));
        if (answer == kOtherProgram)
            QCOMPARE(m_desktop->prompts.overwriteQuestions.size(), 1);
        else
            QCOMPARE(m_desktop->prompts.errors.size(), 1);
        if (auto* box = child<QLineEdit>(m_window, QString::fromLatin1(name)))
            QCOMPARE(box->text(), value);
        else
            QCOMPARE(control<QComboBox>(name.constData())->currentIndex(), value.toInt());
        return;
    }
    list->setCurrentIndex(3);
    QCOMPARE(m_desktop->prompts.editQuestions.size(), 1);
    QVERIFY2(m_desktop->prompts.editQuestions[0].contains(QStringLiteral("not applied yet")),
             qPrintable(m_desktop->prompts.editQuestions[0]));
    QVERIFY(m_desktop->prompts.errors.isEmpty());
    switch (choice) {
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
