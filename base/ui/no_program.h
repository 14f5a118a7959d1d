#pragma once

#include <QString>

class QWidget;

namespace base {

// Tells the user that nothing on this system opens `what` (a link, a file, a folder): an
// open request that fails must not go unanswered.
void SayNoProgramFor(QWidget* parent, const QString& what);

}  // namespace base
