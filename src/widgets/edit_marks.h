#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

class QLabel;
class QWidget;

namespace tervik {

// Marks the fields of a form that show something other than what was loaded into them: the
// field's label in bold with a trailing "*" (the control itself where it has no label), and the
// window's caption ending in " *" while any field is marked. Not by colour alone.
class EditMarks : public QObject
{
    Q_OBJECT

public:
    explicit EditMarks(QWidget* window);

    // Watches a text box, a drop-down list or a check box; its label is the QLabel whose buddy
    // it is, found in the window.
    void watch(QWidget* control);
    // A record is being loaded into the form: nothing is marked until loaded() says what the
    // image holds (a mark would only flicker, and restyling a long list costs).
    void pause() { m_paused = true; }
    // Takes what these controls show now as what the image holds (after a load or an apply).
    void loaded(const QList<QWidget*>& controls);
    void loadedAll();

    [[nodiscard]] bool isModified() const;
    [[nodiscard]] bool isModified(QWidget* control) const;
    [[nodiscard]] QList<QWidget*> modified() const;

private:
    [[nodiscard]] static QVariant valueOf(const QWidget* control);
    void update(QWidget* control);
    void updateCaption();

    struct Watched
    {
        QPointer<QWidget> control;
        QPointer<QLabel> label;
        QString labelText; // as the form made it
        QString ownText;   // a check box's caption
        QVariant loaded;
        bool marked = false;
    };
    QWidget* m_window;
    bool m_paused = false;
    QString m_caption;
    QList<Watched> m_watched;
    QHash<const QWidget*, int> m_index;
    QHash<const QWidget*, QLabel*> m_buddies;
};

} // namespace tervik
