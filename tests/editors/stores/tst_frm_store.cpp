/*
 * Drives the store editor through its combo boxes on a test image and checks the image's bytes
 * after each apply. init opens the editor on an image whose store 0 holds known item numbers, and
 * cleanup closes it, so no test sees another's edits. slot() and stores() search m_window for the
 * controls. A test that puts new bytes where the form has already read must make it read again, by
 * picking another store or by reopening.
 */
#include "core/tables/stores/store_table.h"
#include "window_test.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <random>

using namespace tervik;
using namespace tervik::stores;
using namespace tervik::testing;

// In a slot's list the row is the item number and also the byte stored, so the tests compare
// currentIndex() with image bytes directly.
class tst_frmStore : public EditorTestBase
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void opensOnStoreZero();
    void slotListsHoldEveryItemNumber();
    void lastStoreReadsAndWritesItsSevenBytes();
    void applyRightAfterOpeningChangesNothing();
    void pickingAnotherStoreDropsUnappliedChoices();
    void duplicateLabelsKeepTheirOwnNumbers();
    void roundTripOnRandomStores();
    void aFailedWriteIsReported();
    void slotsShowTheImagesItemNames();

private:
    // k runs from 1 to 7 while bytes count from 0: slot k is the byte at the store's position + k
    // - 1.
    QComboBox* slot(int k) const
    {
        return child<QComboBox>(m_window, QStringLiteral("cmbitem%1").arg(k));
    }
    QComboBox* stores() const { return control<QComboBox>("cmbstores"); }
};

void tst_frmStore::init()
{
    openEditorOn(QStringLiteral("root|stores"), [](TestImage& image) {
        // The numbers take in both ends of a byte, 0 and 255, and 88, whose label starts with a
        // space, so a shifted or trimmed list would show.
        image.put(storePosition(0), {1, 2, 3, 0, 254, 255, 88});
    });
}

void tst_frmStore::cleanup()
{
    closeEditor();
}

void tst_frmStore::opensOnStoreZero()
{
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Stores"));
    QCOMPARE(child<QTabWidget>(m_window, QStringLiteral("strpMain"))->tabText(0),
             QStringLiteral("Stores"));
    QCOMPARE(child<QGroupBox>(m_window, QStringLiteral("frameMain"))->title(),
             QStringLiteral("Stores"));
    QCOMPARE(stores()->count(), 65);
    QCOMPARE(stores()->currentIndex(), 0);
    QCOMPARE(stores()->currentText(), QStringLiteral("Onett Drugstore 1"));
    QCOMPARE(stores()->itemText(64), QStringLiteral("Dr. Andonut's Caveman Store"));
    const int expected[] = {1, 2, 3, 0, 254, 255, 88};
    for (int k = 1; k <= 7; ++k)
        QCOMPARE(slot(k)->currentIndex(), expected[k - 1]);
    QCOMPARE(slot(4)->currentText(), QStringLiteral("Nothing"));
    QCOMPARE(slot(5)->currentText(), QStringLiteral("null"));
    QCOMPARE(slot(7)->currentText(), QStringLiteral(" Cookie"));
    // A fixed dialog border: a close box only.
    auto* sub = qobject_cast<QMdiSubWindow*>(m_window->parentWidget());
    QVERIFY(sub);
    QVERIFY(!(sub->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(sub->windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(sub->minimumSize(), sub->maximumSize());
}

void tst_frmStore::slotListsHoldEveryItemNumber()
{
    for (int k = 1; k <= 7; ++k) {
        QCOMPARE(slot(k)->count(), 256);
        QCOMPARE(slot(k)->itemText(0), QStringLiteral("Nothing"));
        QCOMPARE(slot(k)->itemText(255), QStringLiteral("null"));
    }
}

void tst_frmStore::lastStoreReadsAndWritesItsSevenBytes()
{
    m_image->put(storePosition(64), {10, 20, 30, 40, 50, 60, 70});
    m_image->put(storePosition(64) + 7, {0xEE}); // the byte after the table
    stores()->setCurrentIndex(64);
    for (int k = 1; k <= 7; ++k)
        QCOMPARE(slot(k)->currentIndex(), 10 * k);
    // 101 to 107 differ from the 10 to 70 in place, so each of the seven bytes must change and the
    // list of changed positions has no gap.
    for (int k = 1; k <= 7; ++k)
        slot(k)->setCurrentIndex(100 + k);
    const std::vector<Byte> before = m_image->bytes();
    apply();
    std::vector<std::int32_t> expected;
    for (std::int32_t p = 1407610; p <= 1407616; ++p)
        expected.push_back(p);
    QCOMPARE(m_image->changedPositions(before, m_image->bytes()), expected);
    QCOMPARE(m_image->at(RomPosition(1407617)), Byte{0xEE});
}

void tst_frmStore::applyRightAfterOpeningChangesNothing()
{
    const std::vector<Byte> before = m_image->bytes();
    apply();
    QVERIFY(m_image->bytes() == before);
    QVERIFY(m_desktop->prompts.errors.isEmpty());
}

void tst_frmStore::pickingAnotherStoreDropsUnappliedChoices()
{
    slot(3)->setCurrentIndex(200);
    stores()->setCurrentIndex(5);
    stores()->setCurrentIndex(0);
    QCOMPARE(slot(3)->currentIndex(), 3);
    QCOMPARE(m_image->at(storePosition(0) + 2), Byte{3});

    // Picking the store already on show keeps the choices not yet applied.
    slot(3)->setCurrentIndex(200);
    // setCurrentIndex(0) would emit nothing here, as the row is already current, so the signal of
    // a user's pick is sent by hand.
    emit stores()->activated(0);
    QCOMPARE(slot(3)->currentIndex(), 200);
}

void tst_frmStore::duplicateLabelsKeepTheirOwnNumbers()
{
    QCOMPARE(slot(2)->itemText(213), slot(2)->itemText(22)); // " Big league bat" twice
    // Row 22 has the same text, so a number looked up by text could come out as 22; the row itself
    // must be what is written.
    slot(2)->setCurrentIndex(213);
    apply();
    QCOMPARE(m_image->at(storePosition(0) + 1), Byte{213});
    stores()->setCurrentIndex(1);
    stores()->setCurrentIndex(0);
    QCOMPARE(slot(2)->currentIndex(), 213);
}

void tst_frmStore::roundTripOnRandomStores()
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<Byte> table(kStoreCount * kSlotCount);
    for (Byte& b : table)
        b = static_cast<Byte>(byte(random));
    m_image->put(kTablePosition, table);
    // For s = 0 the loop's pick changes no row and so rereads nothing; reopening is what brings
    // the new store 0 into the form.
    reopen();
    const std::vector<Byte> before = m_image->bytes();
    for (int s = 0; s < kStoreCount; ++s) {
        stores()->setCurrentIndex(s);
        apply();
    }
    QVERIFY(m_image->bytes() == before);
}

void tst_frmStore::aFailedWriteIsReported()
{
    // Slot 1 goes from 1 to 9, since an apply without a change would have nothing to write and so
    // nothing to fail.
    slot(1)->setCurrentIndex(9);
    applyWhileWritesFail();
}

// Every list of items shows the image's names (the fixed labels where it holds none), and a
// renamed item shows under its new name at once, without losing a choice not yet applied.
void tst_frmStore::slotsShowTheImagesItemNames()
{
    closeEditor();
    openEditorOn(QStringLiteral("root|stores"), [](TestImage& image) {
        image.put(storePosition(0), {1, 2, 3, 0, 254, 255, 88});
        // Item 88's name, at 39 bytes an item: 1397249 + 3432 = 1400681. Slot 7 of store 0 holds
        // 88, so it must show this name.
        image.putName(RomPosition(1397249 + 39 * 88), "Yo-yo");
    });
    QCOMPARE(slot(7)->currentText(), QStringLiteral("Yo-yo"));
    QCOMPARE(slot(1)->itemText(1), QStringLiteral(" Franklin badge")); // no name in the image
    QCOMPARE(slot(1)->itemText(0), QStringLiteral("Nothing"));
    slot(2)->setCurrentIndex(88); // not applied
    QWidget* items = m_desktop->openEditor(QStringLiteral("root|items"));
    QVERIFY(items);
    auto* chooser = child<QComboBox>(items, QStringLiteral("cbItem"));
    // This list starts at item 1, so item 88 is row 87; in the slots, which include 0, it is row
    // 88.
    chooser->setCurrentIndex(88 - 1);
    auto* name = child<QLineEdit>(items, QStringLiteral("txtName"));
    name->setText(QStringLiteral("Bread roll"));
    // Clicked on the items window itself, since m_window is still the store window that slot()
    // searches.
    QTest::mouseClick(child<QPushButton>(items, QStringLiteral("cmdApply")), Qt::LeftButton);
    QCOMPARE(slot(7)->currentText(), QStringLiteral("Bread roll"));
    QCOMPARE(slot(2)->currentIndex(), 88);
    QCOMPARE(slot(2)->currentText(), QStringLiteral("Bread roll"));
}

QTEST_MAIN(tst_frmStore)
#include "tst_frm_store.moc"
