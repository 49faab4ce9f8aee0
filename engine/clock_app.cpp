/*
 * Names the application and keeps it running when windows close.
 */
#include "engine/clock_app.h"

#include <QApplication>

namespace engine {

void ConfigureClockApplication() {
  QApplication::setApplicationName(QStringLiteral("Dravenna"));
  QApplication::setQuitOnLastWindowClosed(false);
}

}  // namespace engine
