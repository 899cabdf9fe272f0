/*
 * Drives the item editor window through its widgets and checks the bytes its apply leaves in a
 * test image. A typical test puts bytes into the image, picks an item so that the form loads them,
 * types into boxes, applies, and then compares image bytes, box texts and list rows. The image and
 * the window are shared through members of the base class and set up afresh for each run, so the
 * order within a test matters: bytes first, then the pick, then the edits. Both directions are
 * covered, bytes to form and form to bytes, along with refused input and failing writes.
 */
#include "core/codec/ascii_control.h"
#include "core/tables/items/item_record.h"
#include "editors/items/frm_items.h"
#include "window_test.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <random>

using namespace tervik;
using namespace tervik::items;
using namespace tervik::testing;

// Qt Test runs the private slots as tests, apart from the special names: init and cleanup surround
// each test function and each data row, and a slot ending in _data supplies the rows for its
// namesake. The helpers stay outside the slots section so that they are not run as tests.
class tst_frmItems : public EditorTestBase
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void listsTheItemsAndShowsItemOne();
    void tabWalksTheFormInReadingOrder();
    void flags_data();
    void flags();
    void permanentIsPartlyTickedForOneBitAndKeepsIt();
    void typeIsRefusedUnlessAWholeByte_data();
    void typeIsRefusedUnlessAWholeByte();
    void effectCostHelpAndType();
    void names_data();
    void names();
    void refusedNamesWriteNothing_data();
    void refusedNamesWriteNothing();
    void untouchedNameKeepsItsBytes();
    void refusedFieldsWriteNothing_data();
    void refusedFieldsWriteNothing();
    void unlistedEffectSurvives();
    void applyTouchesOnlyBytes0To37();
    void applyWithoutEditsChangesNothing();
    void aFailedWriteIsReported();

private:
    void pick(int item);
    // Reads from the image on each call, so a call after an apply sees what was written, not what
    // the form shows.
    Byte recordByte(int item, int offset) const
    {
        return m_image->at(recordPosition(item) + offset);
    }
};

// Gives each item a distinct name, "Item1" to "Item253", so that a row or box showing the wrong
// record is noticed. Later tests rely on these names, such as "Item9" still standing in row 8
// after a refusal.
void tst_frmItems::init()
{
    openEditorOn(QStringLiteral("root|items"), [](TestImage& image) {
        for (int k = 1; k <= kLastItem; ++k)
            image.putName(namePosition(k), "Item" + std::to_string(k));
    });
}

void tst_frmItems::cleanup()
{
    closeEditor();
}

// Items count from 1 and rows from 0, so item 5 is row 4. Bytes put into the image beforehand
// appear only because the row changes: Qt emits no change signal when the current row is set
// again, so picking the item already shown would not reload it.
void tst_frmItems::pick(int item)
{
    control<QComboBox>("cbItem")->setCurrentIndex(item - 1);
}

void tst_frmItems::listsTheItemsAndShowsItemOne()
{
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Item Editing"));
    QCOMPARE(control<QTabWidget>("strpMain")->tabText(0), QStringLiteral("Stats"));
    QCOMPARE(control<QGroupBox>("frameItem")->title(), QStringLiteral("Item Stats: "));
    QCOMPARE(control<QGroupBox>("frameWho")->title(), QStringLiteral(" Who can use?"));
    QCOMPARE(control<QGroupBox>("frameMisc")->title(), QStringLiteral("Misc. Options"));
    QCOMPARE(control<QCheckBox>("chkInfinate")->text(), QStringLiteral("Infinite Use"));
    auto* list = control<QComboBox>("cbItem");
    QCOMPARE(list->count(), 253);
    QCOMPARE(list->itemText(0), QStringLiteral("Item1"));
    QCOMPARE(list->itemText(252), QStringLiteral("Item253"));
    QCOMPARE(list->currentIndex(), 0);
    QCOMPARE(control<QLineEdit>("txtName")->text(), QStringLiteral("Item1"));
    auto* effects = control<QComboBox>("cbEffect");
    // Rows are effect numbers, 0 to 318, so 319 is the first number without a row.
    // unlistedEffectSurvives depends on that.
    QCOMPARE(effects->count(), 319);
    QCOMPARE(effects->itemText(318), QStringLiteral("You can't use the"));
}

void tst_frmItems::tabWalksTheFormInReadingOrder()
{
    // The walk is compared name by name, so a control added to or moved in the form's tab order
    // needs the same change here.
    const QStringList order =
        controlNames({"cbItem", "txtName", "cbEffect", "txtCost", "txtType", "txtStrength",
                      "txtPower", "txtEP", "txtSpecial", "txtHelp", "chkNess", "chkPaula",
                      "chkJeff", "chkPoo", "chkPerm", "chkChicken", "chkInfinate", "cmdApply"});
    QCOMPARE(tabOrder(order), order);
}

// The top bit works in reverse: 0x80 clear means chkInfinate is ticked, so 0x00 ticks that box and
// 0x80 ticks none. Bits 0x20 and 0x40 share chkPerm, and either one alone must come back as it
// was, not as 0x60.
void tst_frmItems::flags_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("checked"); // the check boxes ticked, in window order
    QTest::addColumn<int>("written");
    QTest::newRow("0x00") << 0x00 << "chkInfinate" << 0x00;
    QTest::newRow("0x80") << 0x80 << "" << 0x80;
    QTest::newRow("0x08") << 0x08 << "chkPoo chkInfinate" << 0x08;
    QTest::newRow("0x20, one of the two") << 0x20 << "chkPerm chkInfinate" << 0x20;
    QTest::newRow("0x40, the other") << 0x40 << "chkPerm chkInfinate" << 0x40;
    QTest::newRow("0x60, both") << 0x60 << "chkPerm chkInfinate" << 0x60;
    QTest::newRow("0x9F") << 0x9F << "chkNess chkPaula chkJeff chkPoo chkChicken" << 0x9F;
}

void tst_frmItems::flags()
{
    QFETCH(int, stored);
    QFETCH(QString, checked);
    QFETCH(int, written);
    m_image->put(recordPosition(5) + kFlagsOffset, {static_cast<Byte>(stored)});
    pick(5);
    // Skipping empty parts turns the "" row into an empty list. Splitting into whole names also
    // keeps the lookup from matching part of a name.
    const QStringList ticked = checked.split(u' ', Qt::SkipEmptyParts);
    for (const char* box :
         {"chkNess", "chkPaula", "chkJeff", "chkPoo", "chkChicken", "chkPerm", "chkInfinate"}) {
        QCOMPARE(control<QCheckBox>(box)->isChecked(), ticked.contains(QLatin1String(box)));
    }
    auto* window = qobject_cast<frmItems*>(m_window);
    // Checks the byte built from the boxes before the apply, which separates a wrong build from a
    // wrong write.
    QCOMPARE(int(window->BuildByte8()), written);
    apply();
    QCOMPARE(int(recordByte(5, kFlagsOffset)), written);
}

void tst_frmItems::permanentIsPartlyTickedForOneBitAndKeepsIt()
{
    m_image->put(recordPosition(5) + kFlagsOffset, {0x40});
    pick(5);
    auto* perm = control<QCheckBox>("chkPerm");
    QCOMPARE(perm->checkState(), Qt::PartiallyChecked);
    // An edit elsewhere in the record makes the apply store a real change, and the single bit must
    // survive it.
    setText("txtCost", QStringLiteral("3"));
    apply();
    QCOMPARE(recordByte(5, kFlagsOffset), Byte{0x40});
    // A click sets both; a second one clears both.
    QTest::mouseClick(perm, Qt::LeftButton);
    // A three-state box steps from partly checked to checked and then to unchecked, which gives
    // 0x60 and then 0x00. If it stayed three-state after that, a further click would stop at the
    // partial state, with no stored bit to say which of the two it stands for.
    QCOMPARE(perm->checkState(), Qt::Checked);
    apply();
    QCOMPARE(recordByte(5, kFlagsOffset), Byte{0x60});
    QTest::mouseClick(perm, Qt::LeftButton);
    QCOMPARE(perm->checkState(), Qt::Unchecked);
    apply();
    QCOMPARE(recordByte(5, kFlagsOffset), Byte{0x00});
    // Both or neither: an ordinary two-state box.
    QVERIFY(!perm->isTristate());
}

void tst_frmItems::typeIsRefusedUnlessAWholeByte_data()
{
    QTest::addColumn<QString>("text");
    // "1000" and "2555" would pass as 100 and 255 if the text were cut to three characters, so the
    // whole text has to be judged. The others cover an inner space, a sign and an empty box.
    for (const char* text : {"1000", "2555", "12 3", "-1", ""})
        QTest::newRow(text) << QString::fromLatin1(text);
}

void tst_frmItems::typeIsRefusedUnlessAWholeByte()
{
    QFETCH(QString, text);
    pick(7);
    setText("txtType", text);
    applyExpectingRefusal(QStringLiteral("txtType"), QStringLiteral("Type"));
}

void tst_frmItems::effectCostHelpAndType()
{
    // Multi-byte fields are stored low byte first: 05 01 is 0x0105, or 261; E8 03 is 0x03E8, or
    // 1000; and 0A 00 C5 reads as C5000A.
    m_image->put(recordPosition(7) + kEffectOffset, {0x05, 0x01});
    m_image->put(recordPosition(7) + kCostOffset, {0xE8, 0x03});
    m_image->put(recordPosition(7) + kHelpOffset, {0x0A, 0x00, 0xC5});
    pick(7);
    QCOMPARE(control<QComboBox>("cbEffect")->currentIndex(), 261);
    QCOMPARE(control<QLineEdit>("txtCost")->text(), QStringLiteral("1000"));
    QCOMPARE(control<QLineEdit>("txtHelp")->text(), QStringLiteral("C5000A"));
    // Loading and applying without an edit has to be an exact round trip over the whole image, not
    // just this record.
    const std::vector<Byte> before = m_image->bytes();
    apply();
    QVERIFY(m_image->bytes() == before);

    // 65535 is the largest cost two bytes hold, FF FF. The help address is typed in lower case and
    // must be shown again in upper case.
    setText("txtCost", QStringLiteral("65535"));
    setText("txtHelp", QStringLiteral("c5000a"));
    setText("txtType", QStringLiteral("123"));
    apply();
    QCOMPARE(recordByte(7, kTypeOffset), Byte{123});
    QCOMPARE(recordByte(7, kCostOffset), Byte{0xFF});
    QCOMPARE(recordByte(7, kCostOffset + 1), Byte{0xFF});
    QCOMPARE(m_image->bytesAt(recordPosition(7) + kHelpOffset, 3),
             (std::vector<Byte>{0x0A, 0x00, 0xC5}));
    QCOMPARE(recordByte(7, kTypeOffset), Byte{123});
    QCOMPARE(recordByte(7, kEffectOffset), Byte{0x05});
    QCOMPARE(recordByte(7, kEffectOffset + 1), Byte{0x01});
    // The record is shown again as it now stands.
    QCOMPARE(control<QLineEdit>("txtType")->text(), QStringLiteral("123"));
    QCOMPARE(control<QLineEdit>("txtHelp")->text(), QStringLiteral("C5000A"));
}

void tst_frmItems::names_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown"); // the name box and the list row after the apply
    QTest::addColumn<int>("zeros");     // 0 bytes in the field
    // Exactly fills the 25-byte field, leaving no room for a closing 0. Shorter names are padded:
    // "Chef's fry-pan!" takes 15 bytes and leaves 10 zeros, while "Yo[8f]yo" takes 5, the escape
    // being a single byte, and leaves 20.
    const QString twentyFive = QStringLiteral("abcdefghijklmnopqrstuvwxy");
    QTest::newRow("25 characters") << twentyFive << twentyFive << 0;
    QTest::newRow("Chef's fry-pan!") << "Chef's fry-pan!"
                                     << "Chef's fry-pan!" << 10;
    QTest::newRow("an escape, typed in lower case") << "Yo[8f]yo"
                                                    << "Yo[8F]yo" << 20;
}

void tst_frmItems::names()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, zeros);
    pick(9);
    // A known type value exposes a name that runs past its field, for instance by a closing 0
    // after 25 characters.
    setText("txtType", QStringLiteral("77"));
    setText("txtName", typed);
    apply();
    QVERIFY(m_desktop->prompts.errors.isEmpty());
    const std::vector<Byte> field = m_image->bytesAt(namePosition(9), 25);
    QCOMPARE(int(std::count(field.begin(), field.end(), Byte{0})), zeros);
    QCOMPARE(ASCIIControl::DecodeName(field), shown.toStdString());
    QCOMPARE(recordByte(9, kTypeOffset), Byte{77}); // the name stops at byte 24
    QCOMPARE(control<QLineEdit>("txtName")->text(), shown);
    QCOMPARE(control<QComboBox>("cbItem")->itemText(8), shown);
    QCOMPARE(control<QComboBox>("cbItem")->currentIndex(), 8);
}

void tst_frmItems::refusedNamesWriteNothing_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("a character outside the game's text") << QStringLiteral("Yo_yo");
    QTest::newRow("26 bytes") << QStringLiteral("abcdefghijklmnopqrstuvwxyz");
}

void tst_frmItems::refusedNamesWriteNothing()
{
    QFETCH(QString, text);
    pick(9);
    // A valid edit goes along with the bad name, so an apply that stored fields one at a time
    // would have something to write before the refusal.
    setText("txtCost", QStringLiteral("5"));
    setText("txtName", text);
    applyExpectingRefusal(QStringLiteral("txtName"), QStringLiteral("Name"));
    QCOMPARE(control<QComboBox>("cbItem")->itemText(8), QStringLiteral("Item9"));
}

void tst_frmItems::untouchedNameKeepsItsBytes()
{
    // "Yo-yo", its 0, and the leftovers of an older name.
    m_image->putName(namePosition(49), "Yo-yo");
    // The name takes bytes 0 to 4 and its 0 is byte 5, so the leftovers begin at byte 6.
    // Rebuilding the field from the text box would clear them, which is why an unedited name must
    // not be encoded again.
    m_image->put(namePosition(49) + 6, TestImage::gameCodes("old"));
    const std::vector<Byte> stored = m_image->bytesAt(namePosition(49), 25);
    pick(49);
    QCOMPARE(control<QLineEdit>("txtName")->text(), QStringLiteral("Yo-yo"));
    setText("txtCost", QStringLiteral("5"));
    apply();
    QVERIFY(m_image->bytesAt(namePosition(49), 25) == stored);
}

// Each row breaks one field: 65536 and 256 are one past the largest two-byte and one-byte values,
// and "C500" has four digits where the address is shown with six.
void tst_frmItems::refusedFieldsWriteNothing_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("label");
    QTest::newRow("cost") << "txtCost"
                          << "65536"
                          << "Cost";
    QTest::newRow("type") << "txtType"
                          << "x12"
                          << "Type";
    QTest::newRow("strength") << "txtStrength"
                              << "256"
                              << "Strength";
    QTest::newRow("extra power") << "txtPower"
                                 << "-1"
                                 << "Extra Power";
    QTest::newRow("E.P.") << "txtEP"
                          << ""
                          << "E.P. Increase";
    QTest::newRow("special") << "txtSpecial"
                             << "1.5"
                             << "Special";
    QTest::newRow("help") << "txtHelp"
                          << "C500"
                          << "Help Text Address";
}

void tst_frmItems::refusedFieldsWriteNothing()
{
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QString, label);
    pick(3);
    // The name and the check box hold valid changes, so the refusal of one field must hold back
    // the others too, including the new name in the list.
    setText("txtName", QStringLiteral("Changed"));
    control<QCheckBox>("chkNess")->setChecked(true);
    setText(qPrintable(box), text);
    applyExpectingRefusal(box, label);
    QCOMPARE(control<QComboBox>("cbItem")->itemText(2), QStringLiteral("Item3"));
}

void tst_frmItems::unlistedEffectSurvives()
{
    m_image->put(recordPosition(11) + kEffectOffset, {0x3F, 0x01}); // 319
    pick(11);
    QCOMPARE(control<QComboBox>("cbEffect")->currentText(), QStringLiteral("(value 319)"));
    const std::vector<Byte> before = m_image->bytes();
    apply();
    QVERIFY(m_image->bytes() == before);
    control<QComboBox>("cbEffect")->setCurrentIndex(4);
    apply();
    QCOMPARE(recordByte(11, kEffectOffset), Byte{4});
    QCOMPARE(recordByte(11, kEffectOffset + 1), Byte{0});
    QCOMPARE(control<QComboBox>("cbEffect")->count(), 319);
}

void tst_frmItems::applyTouchesOnlyBytes0To37()
{
    // Fills items 19, 20 and 21 with 0xFF, so a write straying to either side of item 20 shows up.
    // The values typed below matter: none of them may encode to 0xFF, or that byte would not count
    // as changed. Cost 1 becomes 01 00, and the rest of the name "A" becomes zeros.
    std::vector<Byte> full(kRecordSize * 3, 0xFF);
    m_image->put(recordPosition(19), full);
    reopen();
    pick(20);
    setText("txtName", QStringLiteral("A"));
    for (const char* box : {"txtCost", "txtType", "txtStrength", "txtPower", "txtEP", "txtSpecial"})
        setText(box, QStringLiteral("1"));
    setText("txtHelp", QStringLiteral("010101"));
    control<QComboBox>("cbEffect")->setCurrentIndex(1);
    control<QCheckBox>("chkInfinate")->setChecked(true); // flags 0xFF become 0x7F
    const std::vector<Byte> before = m_image->bytes();
    apply();
    std::vector<std::int32_t> expected;
    for (int k = 0; k < 38; ++k)
        expected.push_back(recordPosition(20).value() + k);
    QCOMPARE(m_image->changedPositions(before, m_image->bytes()), expected);
}

// Random records: an apply of each without edits changes nothing.
void tst_frmItems::applyWithoutEditsChangesNothing()
{
    // The fixed seed repeats the same records on each run of a given build, so a failure can be
    // reproduced. Random bytes bring in unlisted effects, single permanent bits and leftovers
    // after a name's 0.
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<Byte> table(static_cast<std::size_t>(kRecordSize * (kLastItem + 1)));
    for (Byte& b : table)
        b = static_cast<Byte>(byte(random));
    m_image->put(kTablePosition, table);
    reopen();
    std::vector<Byte> expected = m_image->bytes();
    // Steps of 3 from 1 end exactly on 253, so 85 items are tried, the first and last among them.
    for (int item = 1; item <= kLastItem; item += 3) {
        pick(item);
        apply();
    }
    // Checked before the bytes, because a refused apply would also leave the image unchanged and
    // pass the comparison.
    QVERIFY2(m_desktop->prompts.errors.isEmpty(),
             qPrintable(m_desktop->prompts.errors.join(u'\n')));
    QVERIFY(m_image->bytes() == expected);
}

void tst_frmItems::aFailedWriteIsReported()
{
    // No pick is needed, as opening shows item 1. The list row may take the new name only once the
    // write has succeeded, or it would disagree with the image.
    setText("txtName", QStringLiteral("Renamed"));
    setText("txtCost", QStringLiteral("9"));
    applyWhileWritesFail();
    QCOMPARE(control<QComboBox>("cbItem")->itemText(0), QStringLiteral("Item1")); // not renamed
}

QTEST_MAIN(tst_frmItems)
#include "tst_frm_items.moc"
