// Every field of every form editor, by a loop over the field descriptions: a field the user
// changes is marked and its apply writes its bytes and nothing else; a field another program
// changed is asked about; a number one past its range is refused; an apply without edits
// writes nothing. A new field or editor in the descriptions is covered without a new test.
#include "core/tables/field.h"
#include "window_test.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <set>

using namespace tervik;
using namespace tervik::testing;

namespace {

// The editors of the four form tables, by the tree's keys.
const struct
{
    const char* editor;
    const char* table;
} kEditors[] = {
    {"root|enemies", "enemies"},
    {"root|items", "items"},
    {"root|stores", "stores"},
    {"root|psi", "psi"},
};

// The objectName of a field's control as the window has it: a control array's first element.
QString controlOf(const tables::Field& field)
{
    const QString name = QString::fromStdString(field.control);
    return name == QLatin1String("txtNames") ? QStringLiteral("txtNames_0") : name;
}

// The tab of the enemy editor that shows a field; -1 for editors without pages.
int pageOf(const tables::Field& field)
{
    static const std::vector<std::string> pages = {"Stats", "Actions", "Gfx / Sound"};
    const auto found = std::find(pages.begin(), pages.end(), field.page);
    return found == pages.end() ? -1 : static_cast<int>(found - pages.begin());
}

// A value the field takes that is not what a zero-filled image holds, typed or picked into its
// control; the value it stores, or -1 where the control decides (a check box).
std::int64_t changeControl(QWidget* control, const tables::Field& field)
{
    if (auto* box = qobject_cast<QLineEdit*>(control)) {
        box->selectAll();
        switch (field.kind) {
        case tables::FieldKind::Name:
            QTest::keyClicks(box, QStringLiteral("Zed"));
            return -1;
        case tables::FieldKind::Address:
            QTest::keyClicks(box,
                             QString(field.width * 2 - 1, QLatin1Char('0')) + QLatin1Char('7'));
            return 7;
        default:
            QTest::keyClicks(box, QStringLiteral("7"));
            return 7;
        }
    }
    if (auto* list = qobject_cast<QComboBox*>(control)) {
        list->setCurrentIndex(list->currentIndex() == 2 ? 1 : 2);
        return list->currentIndex(); // the row is the value stored
    }
    if (auto* check = qobject_cast<QCheckBox*>(control)) {
        check->click();
        return -1;
    }
    qFatal("no way to change %s", qPrintable(control->objectName()));
}

// Whether a control shows its unapplied edit: its label's text ends in " *" and is bold, or,
// without a label, the control itself is bold.
bool isMarked(QWidget* window, QWidget* control)
{
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (label->buddy() == control)
            return label->text().endsWith(QLatin1String(" *")) && label->font().bold();
    }
    return control->font().bold();
}

} // namespace

class tst_EveryField : public EditorTestBase
{
    Q_OBJECT

private slots:
    void cleanup() { closeEditor(); }
    void everyFieldIsMarkedAndWritesOnlyItsBytes_data() { fieldRows(false); }
    void everyFieldIsMarkedAndWritesOnlyItsBytes();
    void everyFieldChangedByAnotherProgramIsAskedAbout_data() { fieldRows(false); }
    void everyFieldChangedByAnotherProgramIsAskedAbout();
    void everyNumberOnePastItsRangeIsRefused_data() { fieldRows(true); }
    void everyNumberOnePastItsRangeIsRefused();
    void anApplyWithoutEditsWritesNothing_data();
    void anApplyWithoutEditsWritesNothing();

private:
    // A row per field with a control of every form editor (numbers typed in a box only).
    static void fieldRows(bool numbersOnly);
    // Opens the field's editor on its page; the field's control.
    QWidget* openOn(const QString& editor, const tables::Field& field);
    [[nodiscard]] static const tables::Field& fieldOf(const QString& table, const QString& key)
    {
        return tables::findTable(table.toStdString())->field(key.toStdString());
    }
};

void tst_EveryField::fieldRows(bool numbersOnly)
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    for (const auto& e : kEditors) {
        for (const tables::Field& f : tables::findTable(e.table)->fields) {
            if (f.control.empty())
                continue;
            if (numbersOnly &&
                (f.kind != tables::FieldKind::Number || !f.control.starts_with("txt")))
                continue;
            QTest::addRow("%s %s", e.table, f.key.c_str())
                << QString::fromLatin1(e.editor) << QString::fromLatin1(e.table)
                << QString::fromStdString(f.key);
        }
    }
}

QWidget* tst_EveryField::openOn(const QString& editor, const tables::Field& field)
{
    openEditorOn(editor);
    if (const int page = pageOf(field); page >= 0)
        control<QTabWidget>("strpMain")->setCurrentIndex(page);
    QWidget* widget = child<QWidget>(m_window, controlOf(field));
    if (!widget)
        qFatal("no control %s", qPrintable(controlOf(field)));
    return widget;
}

void tst_EveryField::everyFieldIsMarkedAndWritesOnlyItsBytes()
{
    QFETCH(QString, editor);
    QFETCH(QString, table);
    QFETCH(QString, field);
    const tables::TableDescription& t = *tables::findTable(table.toStdString());
    const tables::Field& f = fieldOf(table, field);
    QWidget* widget = openOn(editor, f);
    QVERIFY(!m_window->windowTitle().endsWith(QLatin1String(" *")));
    const std::vector<Byte> before = m_image->bytes();

    const std::int64_t stored = changeControl(widget, f);
    QVERIFY2(isMarked(m_window, widget), qPrintable(controlOf(f)));
    QVERIFY(m_window->windowTitle().endsWith(QLatin1String(" *")));
    apply();
    QVERIFY2(m_desktop->prompts.errors.isEmpty(),
             qPrintable(m_desktop->prompts.errors.join(u'\n')));

    // Its bytes changed, and no others: the whole file compared.
    const std::int32_t first = t.recordPosition(t.firstNumber).value() + f.offset;
    const std::vector<std::int32_t> changed = m_image->changedPositions(before, m_image->bytes());
    QVERIFY2(!changed.empty(), "nothing was written");
    for (const std::int32_t p : changed)
        QVERIFY2(p >= first && p < first + f.width, qPrintable(QString::number(p - first)));
    if (stored >= 0) {
        const std::vector<Byte> record = m_image->bytesAt(t.recordPosition(t.firstNumber),
                                                          static_cast<std::size_t>(t.recordSize));
        QCOMPARE(static_cast<std::int64_t>(f.value(record)), stored);
    }
    QVERIFY(!isMarked(m_window, widget));
    QVERIFY(!m_window->windowTitle().endsWith(QLatin1String(" *")));
}

void tst_EveryField::everyFieldChangedByAnotherProgramIsAskedAbout()
{
    QFETCH(QString, editor);
    QFETCH(QString, table);
    QFETCH(QString, field);
    const tables::TableDescription& t = *tables::findTable(table.toStdString());
    const tables::Field& f = fieldOf(table, field);
    openOn(editor, f);
    // Another field of the same page for the user to change.
    const tables::Field* other = nullptr;
    for (const tables::Field& g : t.fields) {
        if (&g != &f && !g.control.empty() && g.page == f.page &&
            g.kind != tables::FieldKind::Bits && controlOf(g) != controlOf(f) &&
            child<QWidget>(m_window, controlOf(g)) &&
            (g.control.starts_with("txt") || g.control.starts_with("cmb"))) {
            other = &g;
            break;
        }
    }
    if (t.key == "psi")
        other = nullptr; // one description for the 17 boxes: the next box below it
    // Another program writes the field behind the form.
    const RomPosition record = t.recordPosition(t.firstNumber);
    std::vector<Byte> bytes = m_image->bytesAt(record, static_cast<std::size_t>(t.recordSize));
    if (f.kind == tables::FieldKind::Name)
        std::copy_n(TestImage::gameCodes("Qz").begin(), 2, bytes.begin() + f.offset);
    else
        f.setValue(bytes, 1);
    m_image->put(record, bytes);
    const std::vector<Byte> behind = m_image->bytes();
    if (other) {
        changeControl(child<QWidget>(m_window, controlOf(*other)), *other);
    } else {
        auto* next = child<QLineEdit>(m_window, QStringLiteral("txtNames_1"));
        QVERIFY(next);
        next->setText(QStringLiteral("Zed"));
    }
    m_desktop->prompts.overwriteAnswer = UserPrompts::OverwriteChoice::Cancel;
    apply();
    if (f.kind == tables::FieldKind::Name) {
        // A name is written only when it was changed in the form: nothing to ask, and the
        // other program's name stays.
        QVERIFY(m_desktop->prompts.overwriteQuestions.isEmpty());
        const std::vector<Byte> now =
            m_image->bytesAt(record, static_cast<std::size_t>(t.recordSize));
        QVERIFY(std::equal(now.begin() + f.offset, now.begin() + f.offset + f.width,
                           bytes.begin() + f.offset));
        return;
    }
    QCOMPARE(m_desktop->prompts.overwriteQuestions.size(), 1);
    QVERIFY2(m_desktop->prompts.overwriteQuestions[0].contains(
                 QString::fromStdString(f.label) + QStringLiteral(": the file now holds")),
             qPrintable(m_desktop->prompts.overwriteQuestions[0]));
    QVERIFY(m_image->bytes() == behind); // Cancel writes nothing
}

void tst_EveryField::everyNumberOnePastItsRangeIsRefused()
{
    QFETCH(QString, editor);
    QFETCH(QString, table);
    QFETCH(QString, field);
    const tables::Field& f = fieldOf(table, field);
    auto* box = qobject_cast<QLineEdit*>(openOn(editor, f));
    QVERIFY(box);
    box->setText(QString::number(std::uint64_t{f.max} + 1));
    applyExpectingRefusal(controlOf(f), QString::fromStdString(f.label));
    // The last value it takes is written.
    m_desktop->prompts.errors.clear();
    box->setText(QString::number(f.max));
    apply();
    QVERIFY2(m_desktop->prompts.errors.isEmpty(),
             qPrintable(m_desktop->prompts.errors.join(u'\n')));
}

void tst_EveryField::anApplyWithoutEditsWritesNothing_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<int>("page");
    for (const auto& e : kEditors) {
        std::set<int> pages;
        for (const tables::Field& f : tables::findTable(e.table)->fields)
            pages.insert(pageOf(f));
        for (const int page : pages)
            QTest::addRow("%s page %d", e.table, page) << QString::fromLatin1(e.editor) << page;
    }
}

void tst_EveryField::anApplyWithoutEditsWritesNothing()
{
    QFETCH(QString, editor);
    QFETCH(int, page);
    // Names and values in place, so that nothing reads as zero by chance.
    openEditorOn(editor, [](TestImage& image) {
        for (const tables::TableDescription* t : tables::allTables()) {
            if (t->key != "enemies" && t->key != "items" && t->key != "stores" && t->key != "psi")
                continue;
            std::vector<Byte> bytes(static_cast<std::size_t>(t->recordSize * t->count));
            for (std::size_t k = 0; k < bytes.size(); ++k)
                bytes[k] = static_cast<Byte>((k * 7 + 3) % 64 + 0x41);
            image.put(t->recordPosition(t->firstNumber), bytes);
        }
    });
    if (page >= 0)
        control<QTabWidget>("strpMain")->setCurrentIndex(page);
    const std::vector<Byte> before = m_image->bytes();
    apply();
    QVERIFY(m_image->bytes() == before);
    QVERIFY(m_desktop->prompts.overwriteQuestions.isEmpty());
}

QTEST_MAIN(tst_EveryField)
#include "tst_every_field.moc"
