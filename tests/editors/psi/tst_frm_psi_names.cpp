#include "codec/md_main.h"
#include "data/label_tables.h"
#include "editors/psi/psi_names.h"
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
    void init();
    void cleanup();
    void showsTheSeventeenNamesInTwoColumns();
    void applyWritesExactlyTheChangedEntry();
    void longNamesStayInsideTheirEntry_data();
    void longNamesStayInsideTheirEntry();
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
    const QString padding(26, QLatin1Char(' '));
    QCOMPARE(child<QLabel>(m_window, QStringLiteral("Label1"))->text(),
             padding + QStringLiteral("PSI Name") + padding);
    QCOMPARE(child<QPushButton>(m_window, QStringLiteral("cmdApply"))->text(),
             QStringLiteral("Apply Changes"));

    for (int i = 0; i < psi::kEntryCount; ++i) {
        QVERIFY(box(i));
        QCOMPARE(box(i)->text(),
                 QString::fromStdString(mdMain::FilterGameText(SamplePsiNames().at(i))));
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
    std::vector<Byte> expected = m_image->bytes();
    const auto entry3 = static_cast<std::size_t>(m_image->offsetOf(psi::entryPosition(3)));
    const std::vector<Byte> zap = {0x8A, 0x91, 0xA0}; // "Zap"
    std::fill_n(expected.begin() + static_cast<std::ptrdiff_t>(entry3), 25, Byte{0});
    std::copy(zap.begin(), zap.end(), expected.begin() + static_cast<std::ptrdiff_t>(entry3));

    typeName(3, QStringLiteral("Zap"));
    apply();
    QVERIFY(m_desktop->prompts.errors.isEmpty());
    QVERIFY(m_image->bytes() == expected);

    reopen();
    QCOMPARE(box(3)->text(), QStringLiteral("Zap"));
}

void tst_frmPSINames::longNamesStayInsideTheirEntry_data()
{
    QTest::addColumn<int>("entry");
    QTest::newRow("entry 3") << 3;
    QTest::newRow("entry 16, the last") << 16;
}

void tst_frmPSINames::longNamesStayInsideTheirEntry()
{
    QFETCH(int, entry);
    const RomPosition after = psi::entryPosition(entry) + psi::kEntrySize;
    m_image->put(after, {0xEE}); // a sentinel right after the entry
    const std::vector<Byte> before = m_image->bytes();
    typeName(entry, QStringLiteral("abcdefghijklmnopqrstuvwxyzABCD"));
    apply();
    std::vector<std::int32_t> changed = m_image->changedPositions(before, m_image->bytes());
    QVERIFY(!changed.empty());
    QVERIFY(changed.front() >= psi::entryPosition(entry).value());
    QVERIFY(changed.back() < after.value());
    const std::vector<Byte> field = m_image->bytesAt(psi::entryPosition(entry), 25);
    QCOMPARE(std::count(field.begin(), field.end(), Byte{0}), 0);
    QCOMPARE(field.back(), Byte{'y' + 0x30});
    QCOMPARE(m_image->at(after), Byte{0xEE});
    if (entry == 16)
        QCOMPARE(psi::entryPosition(entry).value() + 24, 1413411);
    QCOMPARE(box(entry)->text(), QStringLiteral("abcdefghijklmnopqrstuvwxyzABCD")); // as typed
}

void tst_frmPSINames::untouchedEntriesSurviveByteForByte()
{
    // "Zap", a hyphen and a 0 the editor cannot show, then an older name's leftover letters.
    std::vector<Byte> entry = TestImage::gameCodes("Zap-z");
    entry.push_back(0);
    const std::vector<Byte> leftover = TestImage::gameCodes("ire");
    entry.insert(entry.end(), leftover.begin(), leftover.end());
    entry.resize(25, 0);
    m_image->put(psi::entryPosition(9), entry);
    reopen();
    QCOMPARE(box(9)->text(), QStringLiteral("Zapzire"));

    const std::vector<Byte> before = m_image->bytes();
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
    QCOMPARE(m_image->at(psi::entryPosition(4) + 3), Byte{0}); // the hyphen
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
    QVERIFY(m_desktop->prompts.errors.size() == 1);
    const psi::PsiNameTexts names = psi::LoadNames(*m_desktop->desktop->romFile());
    QCOMPARE(names[1], std::string("Blaze"));
    QCOMPARE(names[5], std::string("Storm"));
}

QTEST_MAIN(tst_frmPSINames)
#include "tst_frm_psi_names.moc"
