/*
 * Checks the window that edits the PSI names of a game image, from the boxes on screen down to the
 * stored bytes. Before a test runs, init() seeds the image with the sample names and opens the
 * editor; the test then types into the boxes, applies, and compares m_image with an expected or
 * earlier copy. Reopening fills the boxes from the image again, which separates what was stored
 * from what was merely typed. An entry is 25 bytes, padded with 0 when the name is shorter.
 */
#include "core/codec/md_main.h"
#include "core/data/label_tables.h"
#include "core/tables/psi/psi_names.h"
#include "window_test.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <cstring>

using namespace tervik;
using namespace tervik::testing;

class tst_frmPSINames : public EditorTestBase
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before and cleanup() after a test function, once per data row, so rows
    // do not share an open window.
    void init();
    void cleanup();
    void showsTheSeventeenNamesInTwoColumns();
    void applyWritesExactlyTheChangedEntry();
    void namesAreStoredExactly();
    // Qt Test finds this by its _data suffix and runs refusedNamesWriteNothing() once for each row
    // added here.
    void refusedNamesWriteNothing_data();
    void refusedNamesWriteNothing();
    void untouchedEntriesSurviveByteForByte();
    void appliedTextCountsAsShown();
    void aFailedWriteIsReported();

private:
    void typeName(int entry, const QString& text);
    QLineEdit* box(int entry) const;
};

void tst_frmPSINames::init()
{
    openEditorOn(QStringLiteral("root|psi"), [](TestImage& image) {
        // The names must be in the image before the window loads it, as the tests expect to see
        // them without a reopen.
        for (int i = 0; i < psi::kEntryCount; ++i)
            image.putName(psi::entryPosition(i), SamplePsiNames().at(i));
    });
}

void tst_frmPSINames::cleanup()
{
    closeEditor();
}

QLineEdit* tst_frmPSINames::box(int entry) const
{
    return child<QLineEdit>(m_window, QStringLiteral("txtNames_%1").arg(entry));
}

void tst_frmPSINames::typeName(int entry, const QString& text)
{
    setText(qPrintable(QStringLiteral("txtNames_%1").arg(entry)), text);
    // Reading the text back shows at once if the box cut or altered the input. The 26-byte rows
    // depend on this: the box has to accept a name that is too long for apply to be the one that
    // refuses it.
    QCOMPARE(box(entry)->text(), text);
}

void tst_frmPSINames::showsTheSeventeenNamesInTwoColumns()
{
    QCOMPARE(m_window->windowTitle(), QStringLiteral("PSI Names"));
    auto* strip = child<QTabWidget>(m_window, QStringLiteral("strpMain"));
    QVERIFY(strip);
    QCOMPARE(strip->count(), 1);
    QCOMPARE(strip->tabText(0), QStringLiteral("PSI Names"));
    QCOMPARE(child<QGroupBox>(m_window, QStringLiteral("frameMain"))->title(),
             QStringLiteral("PSI"));
    // The caption carries its own padding: 26 spaces, the 8 characters of the text and 26 spaces,
    // 60 characters in all.
    const QString padding(26, QLatin1Char(' '));
    QCOMPARE(child<QLabel>(m_window, QStringLiteral("Label1"))->text(),
             padding + QStringLiteral("PSI Name") + padding);
    QCOMPARE(child<QPushButton>(m_window, QStringLiteral("cmdApply"))->text(),
             QStringLiteral("Apply Changes"));

    for (int i = 0; i < psi::kEntryCount; ++i) {
        QVERIFY(box(i));
        // The expected text goes through FilterGameText, so the box is compared with the game's
        // form of the name and not with the raw label.
        QCOMPARE(box(i)->text(),
                 QString::fromStdString(mdMain::FilterGameText(SamplePsiNames().at(i))));
        // Boxes 0 to 7 form the left column and 8 to 16 the right one. Box 8 starts again at the
        // top, so it is not compared with box 7.
        if (i > 0 && i != 8)
            QVERIFY(box(i)->y() > box(i - 1)->y()); // down the column
    }
    QCOMPARE(box(7)->x(), box(0)->x());
    QVERIFY(box(8)->x() > box(0)->x());
    QCOMPARE(box(16)->x(), box(8)->x());
    QCOMPARE(box(8)->y(), box(0)->y());
}

void tst_frmPSINames::applyWritesExactlyTheChangedEntry()
{
    // Starting from a copy of the whole file lets the final comparison also catch a write outside
    // entry 3.
    std::vector<Byte> expected = m_image->bytes();
    const auto entry3 = static_cast<std::size_t>(m_image->offsetOf(psi::entryPosition(3)));
    // These codes are the ASCII codes plus 0x30: Z is 0x5A + 0x30 = 0x8A, a gives 0x91 and p gives
    // 0xA0.
    const std::vector<Byte> zap = {0x8A, 0x91, 0xA0}; // "Zap"
    // The whole entry is cleared first, because a shorter name must also wipe the old one's tail:
    // 3 codes, then 22 zeros.
    std::fill_n(expected.begin() + static_cast<std::ptrdiff_t>(entry3), 25, Byte{0});
    std::copy(zap.begin(), zap.end(), expected.begin() + static_cast<std::ptrdiff_t>(entry3));

    typeName(3, QStringLiteral("Zap"));
    apply();
    QVERIFY(m_desktop->prompts.errors.isEmpty());
    QVERIFY(m_image->bytes() == expected);

    reopen();
    QCOMPARE(box(3)->text(), QStringLiteral("Zap"));
}

void tst_frmPSINames::namesAreStoredExactly()
{
    const RomPosition after = psi::entryPosition(16) + psi::kEntrySize;
    m_image->put(after, {0xEE}); // a sentinel right after the last entry
    // Taken after the sentinel is placed, so that byte does not count as a change.
    const std::vector<Byte> before = m_image->bytes();
    // The bracketed 90 is an escape for the single byte 0x90.
    typeName(3, QStringLiteral("Rock'n-roll![90]"));
    typeName(16, QStringLiteral("abcdefghijklmnopqrstuvwxy")); // 25 bytes: no 0
    apply();
    QVERIFY(m_desktop->prompts.errors.isEmpty());

    // 12 character codes and the escaped byte make 13, so 12 zeros fill the entry up to 25.
    std::vector<Byte> entry3 = TestImage::gameCodes("Rock'n-roll!");
    entry3.push_back(0x90);
    entry3.resize(25, 0);
    QVERIFY(m_image->bytesAt(psi::entryPosition(3), 25) == entry3);
    QVERIFY(m_image->bytesAt(psi::entryPosition(16), 25) ==
            TestImage::gameCodes("abcdefghijklmnopqrstuvwxy"));
    QCOMPARE(m_image->at(after), Byte{0xEE});
    for (const std::int32_t p : m_image->changedPositions(before, m_image->bytes())) {
        const bool inEntry3 =
            p >= psi::entryPosition(3).value() && p < psi::entryPosition(4).value();
        const bool inEntry16 = p >= psi::entryPosition(16).value() && p < after.value();
        QVERIFY2(inEntry3 || inEntry16, qPrintable(QString::number(p)));
    }
    reopen();
    QCOMPARE(box(3)->text(), QStringLiteral("Rock'n-roll![90]"));
}

void tst_frmPSINames::refusedNamesWriteNothing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a character outside the game's text")
        << QStringLiteral("Caf\u00e9") << QStringLiteral("\"\u00e9\" is not a character");
    QTest::newRow("26 bytes") << QStringLiteral("abcdefghijklmnopqrstuvwxyz")
                              << QStringLiteral("it takes 26 bytes");
    // The limit counts stored bytes, not typed characters: 25 letters and one byte for the escape
    // make 26, though 29 characters are typed.
    QTest::newRow("25 characters and an escape")
        << QStringLiteral("abcdefghijklmnopqrstuvwxy[90]") << QStringLiteral("it takes 26 bytes");
}

void tst_frmPSINames::refusedNamesWriteNothing()
{
    QFETCH(QString, text);
    QFETCH(QString, reason);
    typeName(1, QStringLiteral("Blaze")); // a good change beside the refused one is not written
    typeName(7, text);
    // Control names count from 0 and the message counts from 1, so txtNames_7 is reported as PSI
    // name 8.
    applyExpectingRefusal(QStringLiteral("txtNames_7"), QStringLiteral("PSI name 8"));
    QVERIFY2(m_desktop->prompts.errors.first().contains(reason),
             qPrintable(m_desktop->prompts.errors.first()));
    QCOMPARE(box(7)->text(), text); // left as typed, to be mended
}

void tst_frmPSINames::untouchedEntriesSurviveByteForByte()
{
    // "Zap", a byte without a character, a 0, then an older name's leftover letters.
    std::vector<Byte> entry = TestImage::gameCodes("Zap_z");
    // The finished entry is 8A 91 A0 8F AA 00 99 A2 95 followed by 16 zeros.
    entry.push_back(0);
    const std::vector<Byte> leftover = TestImage::gameCodes("ire");
    entry.insert(entry.end(), leftover.begin(), leftover.end());
    entry.resize(25, 0);
    m_image->put(psi::entryPosition(9), entry);
    reopen();
    QCOMPARE(box(9)->text(), QStringLiteral("Zap[8F]z")); // the leftovers after the 0 are not shown

    const std::vector<Byte> before = m_image->bytes();
    // Changing another entry gives apply something to write. If entry 9 were stored again from its
    // shown text, the letters after its 0 would become zeros and the last check would fail.
    typeName(2, QStringLiteral("Chill"));
    apply();
    for (const std::int32_t p : m_image->changedPositions(before, m_image->bytes())) {
        QVERIFY(p >= psi::entryPosition(2).value());
        QVERIFY(p < psi::entryPosition(3).value());
    }
    QVERIFY(m_image->bytesAt(psi::entryPosition(9), 25) == entry);
}

void tst_frmPSINames::appliedTextCountsAsShown()
{
    typeName(4, QStringLiteral("Big-bang"));
    apply();
    const std::vector<Byte> afterFirst = m_image->bytes();
    // The hyphen is the fourth character, hence + 3, and its code is 0x2D + 0x30 = 0x5D.
    QCOMPARE(m_image->at(psi::entryPosition(4) + 3), Byte{0x5D}); // the hyphen
    apply(); // nothing typed since: nothing is written again
    QVERIFY(m_image->bytes() == afterFirst);
    QCOMPARE(box(4)->text(), QStringLiteral("Big-bang"));
}

void tst_frmPSINames::aFailedWriteIsReported()
{
    typeName(1, QStringLiteral("Blaze"));
    typeName(5, QStringLiteral("Storm"));
    applyWhileWritesFail();

    apply(); // the failed entries still count as changed, so a retry writes them
    // This one error is left over from the failed apply; the retry must add none.
    QVERIFY(m_desktop->prompts.errors.size() == 1);
    // The names are read from the open file, since the boxes would show the typed text whether or
    // not it was stored.
    const psi::PsiNameTexts names = psi::LoadNames(*m_desktop->desktop->romFile());
    QCOMPARE(names[1], std::string("Blaze"));
    QCOMPARE(names[5], std::string("Storm"));
}

// A Q_OBJECT class defined in a .cpp file needs its generated .moc included after the class.
QTEST_MAIN(tst_frmPSINames)
#include "tst_frm_psi_names.moc"
