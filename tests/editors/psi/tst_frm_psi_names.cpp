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

#include <csignal>
#include <cstring>
#include <sys/resource.h>

using namespace tervik;
using namespace tervik::testing;

class tst_frmPSINames : public QObject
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
    void apply();
    QLineEdit* box(int entry) const;

    std::unique_ptr<TestImage> m_image;
    std::unique_ptr<DesktopFixture> m_desktop;
    QWidget* m_window = nullptr;
};

void tst_frmPSINames::init()
{
    m_image = std::make_unique<TestImage>();
    for (int i = 0; i < psi::kEntryCount; ++i)
        m_image->putName(psi::entryPosition(i), SamplePsiNames().at(i));
    m_desktop = std::make_unique<DesktopFixture>();
    m_desktop->openThroughMenu(qPath(*m_image));
    m_window = m_desktop->openEditor(QStringLiteral("root|psi"));
    QVERIFY(m_window);
}

void tst_frmPSINames::cleanup()
{
    m_desktop.reset();
    m_image.reset();
}

QLineEdit* tst_frmPSINames::box(int entry) const
{
    return child<QLineEdit>(m_window, QStringLiteral("txtNames_%1").arg(entry));
}

void tst_frmPSINames::typeName(int entry, const QString& text)
{
    QLineEdit* edit = box(entry);
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QCOMPARE(edit->text(), text);
}

void tst_frmPSINames::apply()
{
    QTest::mouseClick(child<QPushButton>(m_window, QStringLiteral("cmdApply")), Qt::LeftButton);
}

void tst_frmPSINames::showsTheSeventeenNamesInTwoColumns()
{
    QCOMPARE(m_window->windowTitle(), QStringLiteral("PSI Names"));
    auto* strip = child<QTabWidget>(m_window, QStringLiteral("strpMain"));
    QVERIFY(strip);
    QCOMPARE(strip->count(), 1);
    QCOMPARE(strip->tabText(0), QStringLiteral("PSI Names"));
    QCOMPARE(child<QGroupBox>(m_window, QStringLiteral("frameMain"))->title(), QStringLiteral("PSI"));
    const QString padding(26, QLatin1Char(' '));
    QCOMPARE(child<QLabel>(m_window, QStringLiteral("Label1"))->text(),
             padding + QStringLiteral("PSI Name") + padding);
    QCOMPARE(child<QPushButton>(m_window, QStringLiteral("cmdApply"))->text(),
             QStringLiteral("Apply Changes"));

    for (int i = 0; i < psi::kEntryCount; ++i) {
        QVERIFY(box(i));
        QCOMPARE(box(i)->text(), QString::fromStdString(mdMain::FilterGameText(SamplePsiNames().at(i))));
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

    m_window->parentWidget()->close();
    m_window = m_desktop->openEditor(QStringLiteral("root|psi"));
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
    m_window->parentWidget()->close();
    m_window = m_desktop->openEditor(QStringLiteral("root|psi"));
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

// The file size limit makes the write fail with EFBIG, as a full disk would.
void tst_frmPSINames::aFailedWriteIsReported()
{
    const std::vector<Byte> before = m_image->bytes();
    typeName(1, QStringLiteral("Blaze"));
    typeName(5, QStringLiteral("Storm"));

    rlimit saved{};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = saved;
    tight.rlim_cur = 4096;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    apply();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    QCOMPARE(m_desktop->prompts.errors.size(), 1);
    const QString message = m_desktop->prompts.errors.first();
    QVERIFY2(message.contains(qPath(*m_image)), qPrintable(message));
    QVERIFY2(message.contains(QString::fromLocal8Bit(std::strerror(EFBIG))), qPrintable(message));
    QVERIFY(m_image->bytes() == before);

    apply(); // the failed entries still count as changed, so a retry writes them
    QVERIFY(m_desktop->prompts.errors.size() == 1);
    const psi::PsiNameTexts names = psi::LoadNames(*m_desktop->desktop->romFile());
    QCOMPARE(names[1], std::string("Blaze"));
    QCOMPARE(names[5], std::string("Storm"));
}

QTEST_MAIN(tst_frmPSINames)
#include "tst_frm_psi_names.moc"
