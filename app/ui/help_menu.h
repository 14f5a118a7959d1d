#pragma once

class QMainWindow;
class QMenu;
class QWidget;

namespace app {

// Fills the main window's "Help" menu (support mail, web site, "About...") and puts the
// clickable logo, which opens the web site too, in the menu bar's corner.
void BuildHelpMenu(QMainWindow& window, QMenu& help);

// Handlers of the entries.
void SubmitQuestionorBug1Click();
void w1Click();
void A1Click(QWidget* owner);

}  // namespace app
