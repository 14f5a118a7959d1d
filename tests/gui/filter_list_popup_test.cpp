/*
 * Tests the filter list panel's pop-up menu. Before each test, init builds a fresh panel holding
 * two entries, only the first ticked, and shows it; cleanup destroys it. Right clicks are
 * simulated by sending a QContextMenuEvent straight to the list's viewport. Menu items are found
 * by object name and triggered, while QSignalSpy counts the panel signals each one must emit.
 */
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QListWidget>
#include <QMenu>
#include <QSignalSpy>
#include <QtTest>

#include "filters/ui/filter_list_panel.h"

// The filter list's pop-up menu: it opens on a right click only while an entry is current,
// and each item reaches its command.
class FilterListPopupTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        m_panel = std::make_unique<filters::FilterListPanel>();
        filters::FilterList entries;
        entries.Append("Gray", true);
        entries.Append("Rotate*", false);
        m_panel->SetEntries(entries);
        m_panel->resize(300, 240);
        m_panel->show();
        // Waiting for exposure gives the items real geometry, which visualItemRect relies on for
        // the click points.
        QVERIFY(QTest::qWaitForWindowExposed(m_panel.get()));
    }
    void cleanup() { m_panel.reset(); }

    void opensOnlyOnACurrentEntry() {
        QListWidget* list = m_panel->List();
        // This point lies 40 pixels below the last item and is on no entry. With no entry current,
        // the request must leave the menu hidden.
        const QPoint below = list->visualItemRect(list->item(1)).bottomLeft() + QPoint(10, 40);
        RightClick(below);
        QVERIFY(!m_panel->PopupMenu()->isVisible());

        const QPoint onEntry = list->visualItemRect(list->item(1)).center();
        // A right press and release on item 1 make it current, which Current() confirms; only
        // after that does the context request open the menu.
        QTest::mousePress(list->viewport(), Qt::RightButton, {}, onEntry);
        QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, onEntry);
        QCOMPARE(m_panel->Current(), std::optional<int>(1));
        RightClick(onEntry);
        QVERIFY(m_panel->PopupMenu()->isVisible());
        // The menu appears at the click's global position.
        QCOMPARE(m_panel->PopupMenu()->pos(), list->viewport()->mapToGlobal(onEntry));
        m_panel->PopupMenu()->hide();
    }

    void itemsReachTheirCommands() {
        QMenu* menu = m_panel->PopupMenu();
        QStringList captions;
        for (const QAction* action : menu->actions())
            if (!action->isSeparator()) captions << action->text();
        QCOMPARE(captions, QStringList({"Settings", "Load Filter", "Save Filter", "Select None"}));

        // Each case pairs an action's object name with the panel signal that triggering it must
        // emit; QSignalSpy takes the member-function pointer directly.
        struct Case {
            const char* item;
            void (filters::FilterListPanel::*signal)();
        };
        for (const Case& c : {Case{"Settings2", &filters::FilterListPanel::SettingsRequested},
                              Case{"LoadFilter2", &filters::FilterListPanel::LoadRequested},
                              Case{"SaveFilter2", &filters::FilterListPanel::SaveRequested}}) {
            QSignalSpy spy(m_panel.get(), c.signal);
            menu->findChild<QAction*>(c.item)->trigger();
            // Each trigger must emit its signal exactly once.
            QCOMPARE(spy.count(), 1);
        }

        // Select None leaves no entry current, and the chain (the ticks) as it was.
        m_panel->List()->setCurrentRow(0);
        // ChainChanged is watched to show that Select None leaves the ticks untouched.
        QSignalSpy changed(m_panel.get(), &filters::FilterListPanel::ChainChanged);
        menu->findChild<QAction*>("SelectNone1")->trigger();
        QCOMPARE(m_panel->Current(), std::nullopt);
        QCOMPARE(changed.count(), 0);
        // Only "Gray", ticked in init, is still ticked.
        QCOMPARE(m_panel->Entries().TickedCount(), 1);
    }

private:
    // What a right button press on the list delivers once the platform has turned it into a
    // context-menu request.
    void RightClick(QPoint position) {
        QWidget* viewport = m_panel->List()->viewport();
        // The event carries the Mouse reason, the local position and the global position mapped
        // from the viewport.
        QContextMenuEvent event(QContextMenuEvent::Mouse, position, viewport->mapToGlobal(position));
        QApplication::sendEvent(viewport, &event);
    }

    std::unique_ptr<filters::FilterListPanel> m_panel;
};

QTEST_MAIN(FilterListPopupTest)
#include "filter_list_popup_test.moc"
