#pragma once

#include "core/merge/three_way_merge.h"

#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tervik {

// Combine With Another Hack: what a merge of the open image (ours) and another hack (theirs)
// from the clean image (base) takes cleanly, and its conflicts, each with a choice of side.
// Apply asks the desktop to write it once every conflict has a choice; Cancel writes nothing.
class frmCombine : public QWidget
{
    Q_OBJECT

public:
    static constexpr QSize kWindowSize{860, 560};

    frmCombine(merge::Result result, const QString& theirsName, QWidget* parent = nullptr);

    // The merge with the choices made so far.
    [[nodiscard]] const merge::Result& result() const { return m_result; }

signals:
    void applyRequested();
    // A conflict's record, to open in its editor (as the Changes window does).
    void recordRequested(const QString& table, int number, const QString& field);

private:
    void fillConflicts();
    void fillMerged(const QString& theirsName);
    void choose(int row, int choice);
    void chooseAll(merge::Take take);
    void updateSummary();
    void onActivated(QTreeWidgetItem* item);

    merge::Result m_result;
    QLabel* m_lblSummary = nullptr;
    QTreeWidget* m_lstConflicts = nullptr;
    QTreeWidget* m_lstMerged = nullptr;
    QPushButton* m_cmdApply = nullptr;
    std::vector<QComboBox*> m_takes;
};

} // namespace tervik
