#pragma once

#include "app/link_opener.h"

class QMainWindow;
class QMenu;
class QWidget;

namespace app {

// Fills the main window's "Help" menu (support mail, web site, "About...") and puts the
// clickable logo, which opens the web site too, in the menu bar's corner.
void BuildHelpMenu(QMainWindow& window, QMenu& help);

// Opens a link, or says in a message box that no program is set up to open it.
void OpenLinkOrSay(QWidget* owner, const QString& link, const LinkWays& ways = SystemLinkWays());

// Handlers of the entries.
void SubmitQuestionorBug1Click(QWidget* owner);
void w1Click(QWidget* owner);
void A1Click(QWidget* owner);

}  // namespace app
