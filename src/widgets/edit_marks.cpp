/*
 * Compares what each watched control shows with the value last taken as loaded, and shows the
 * difference in the form. watch() records the first baseline and connects the control's change
 * signals to update(), which restyles the control or its label and then the window's caption.
 * loaded() moves the baseline and runs update() again, so marks vanish there by the same path that
 * sets them. pause() holds update() back until the next loaded().
 */
#include "widgets/edit_marks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace tervik {

namespace {
const QString kMark = QStringLiteral(" *");

void setBold(QWidget* widget, bool bold)
{
    QFont font = widget->font();
    font.setBold(bold);
    widget->setFont(font);
}
} // namespace

EditMarks::EditMarks(QWidget* window) : QObject(window), m_window(window) {}

void EditMarks::watch(QWidget* control)
{
    Watched w;
    w.control = control;
    // Buddies must be set before the first watch() that finds any, because the map is not built
    // again once it has entries.
    if (m_buddies.isEmpty()) {
        // Every label of the form, by the control it names, found once.
        for (QLabel* label : m_window->findChildren<QLabel*>()) {
            if (label->buddy())
                m_buddies.insert(label->buddy(), label);
        }
    }
    if (QLabel* label = m_buddies.value(control)) {
        w.label = label;
        w.labelText = label->text();
    }
    if (auto* box = qobject_cast<QCheckBox*>(control))
        w.ownText = box->text();
    // What the control shows now is the first baseline, so a newly watched control starts
    // unmarked.
    w.loaded = valueOf(control);
    // The index holds positions in m_watched, which stay valid because entries are only ever
    // appended.
    m_index.insert(control, static_cast<int>(m_watched.size()));
    m_watched.append(w);
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        connect(edit, &QLineEdit::textChanged, this, [this, control] { update(control); });
    else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        connect(combo, &QComboBox::currentIndexChanged, this, [this, control] { update(control); });
        // Both signals are needed: typing in an editable list changes the text without the index,
        // and two rows may share a text. A second call for one pick finds the mark already right
        // and returns.
        connect(combo, &QComboBox::currentTextChanged, this, [this, control] { update(control); });
    } else if (auto* check = qobject_cast<QCheckBox*>(control))
        connect(check, &QCheckBox::stateChanged, this, [this, control] { update(control); });
}

QVariant EditMarks::valueOf(const QWidget* control)
{
    if (const auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    // An editable list is judged by its text, since typed text need not match a row; a fixed one
    // by its row.
    if (const auto* combo = qobject_cast<const QComboBox*>(control))
        return combo->isEditable() ? QVariant(combo->currentText())
                                   : QVariant(combo->currentIndex());
    if (const auto* check = qobject_cast<const QCheckBox*>(control))
        return static_cast<int>(check->checkState());
    // Other kinds of control give an invalid value each time, so they compare equal and are never
    // marked.
    return QVariant();
}

void EditMarks::loaded(const QList<QWidget*>& controls)
{
    // Ends the pause for the whole form, though only the listed controls get a new baseline. This
    // must come before update(), which does nothing while paused.
    m_paused = false;
    for (QWidget* control : controls) {
        const auto found = m_index.constFind(control);
        if (found == m_index.constEnd())
            continue;
        m_watched[*found].loaded = valueOf(control);
        update(control);
    }
}

void EditMarks::loadedAll()
{
    QList<QWidget*> all;
    // A control deleted since watch() is null in its QPointer, and loaded() passes over it because
    // it is not in the index.
    for (const Watched& w : std::as_const(m_watched))
        all.append(w.control);
    loaded(all);
}

void EditMarks::update(QWidget* control)
{
    if (m_paused)
        return;
    const auto found = m_index.constFind(control);
    if (found == m_index.constEnd())
        return;
    Watched& w = m_watched[*found];
    const bool marked = valueOf(control) != w.loaded;
    // Restyles only when the mark itself changes, not on every key typed.
    if (marked == w.marked)
        return;
    w.marked = marked;
    if (w.label) {
        // A label "Name: " becomes "Name: *": the outer spaces go before the mark is added, and
        // the kept text brings them back later.
        w.label->setText(marked ? w.labelText.trimmed() + kMark : w.labelText);
        setBold(w.label, marked);
    } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
        check->setText(marked ? w.ownText + kMark : w.ownText);
        setBold(check, marked);
    } else {
        setBold(control, marked);
        control->setToolTip(marked ? tr("Changed, not yet applied") : QString());
    }
    updateCaption();
}

void EditMarks::updateCaption()
{
    QString caption = m_window->windowTitle();
    // The old mark is taken off first, so repeated calls do not pile up stars, and a title set
    // elsewhere in the meantime is kept.
    if (caption.endsWith(kMark))
        caption.chop(kMark.size());
    m_window->setWindowTitle(isModified() ? caption + kMark : caption);
}

bool EditMarks::isModified() const
{
    for (const Watched& w : m_watched) {
        if (w.marked)
            return true;
    }
    return false;
}

bool EditMarks::isModified(QWidget* control) const
{
    // A control that was never watched counts as unmodified.
    const auto found = m_index.constFind(control);
    return found != m_index.constEnd() && m_watched[*found].marked;
}

QList<QWidget*> EditMarks::modified() const
{
    QList<QWidget*> result;
    for (const Watched& w : m_watched) {
        if (w.marked)
            result.append(w.control);
    }
    return result;
}

} // namespace tervik
