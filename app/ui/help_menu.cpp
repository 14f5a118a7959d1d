/*
 * Builds the Help menu and the menu-bar logo, each entry wired through a lambda to a free handler
 * that takes the main window as owner. The logo's left click and the web-site entry both go to
 * w1Click, and both link handlers share OpenLinkOrSay, which shows a message only when the link
 * could not be opened.
 */
#include "app/ui/help_menu.h"

#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>

#include "app/link_opener.h"
#include "app/ui/about_form.h"
#include "app/version.h"
#include "base/ui/no_program.h"

namespace app {
namespace {

// The logo in the menu bar: a click opens the web site.
class LogoLabel final : public QLabel {
public:
    explicit LogoLabel(QWidget* parent) : QLabel(parent) {
        setObjectName("LogoImage");
        setText(QString("<b>%1</b>").arg(kProgramName));
        setCursor(Qt::PointingHandCursor);
        setContentsMargins(8, 0, 8, 0);
        setToolTip(kWebAddress);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // window() is the top-level window, so any message about the link belongs to it and not to
        // the label.
        if (event->button() == Qt::LeftButton) w1Click(window());
    }
};

}  // namespace

void OpenLinkOrSay(QWidget* owner, const QString& link, const LinkWays& ways) {
    // OpenLink's false result is the only case that produces the message; on success nothing is
    // shown.
    if (!OpenLink(link, ways)) base::SayNoProgramFor(owner, link);
}

void SubmitQuestionorBug1Click(QWidget* owner) { OpenLinkOrSay(owner, SupportMailLink()); }

void w1Click(QWidget* owner) { OpenLinkOrSay(owner, kWebAddress); }

void A1Click(QWidget* owner) {
    // The form lives on the stack, and exec() blocks until it is closed.
    TAboutForm about(false, owner);
    about.exec();
}

void BuildHelpMenu(QMainWindow& window, QMenu& help) {
    help.setObjectName("Help1");
    QAction* submit = help.addAction("&Submit Question or Bug...");
    submit->setObjectName("SubmitQuestionorBug1");
    help.addSeparator();
    QAction* web = help.addAction(kWebAddress);
    web->setObjectName("w1");
    // The web site is the program's help.
    web->setShortcut(QKeySequence::HelpContents);
    help.addSeparator();
    QAction* about = help.addAction("&About...");
    about->setObjectName("A1");
    // The lambdas hold the window by reference; using &window as the context object drops the
    // connections when the window is destroyed.
    QObject::connect(submit, &QAction::triggered, &window, [&window] { SubmitQuestionorBug1Click(&window); });
    QObject::connect(web, &QAction::triggered, &window, [&window] { w1Click(&window); });
    QObject::connect(about, &QAction::triggered, &window, [&window] { A1Click(&window); });
    // The menu bar becomes the label's parent and so owns it.
    window.menuBar()->setCornerWidget(new LogoLabel(window.menuBar()), Qt::TopRightCorner);
}

}  // namespace app
