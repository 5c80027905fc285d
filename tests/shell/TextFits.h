// Whether a window's words fit its controls: every label's and check box's text, in its own font,
// inside the rectangle it is drawn in, and that rectangle inside the window.
#pragma once

#include <QStringList>

class QWidget;

// One line per text that does not fit, naming the window, the control, the text and both sizes;
// empty when all fit. A button caption must also leave the button's rim free.
QStringList TextsThatDoNotFit(const QWidget& window);
