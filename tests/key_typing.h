// Keystrokes a test sends to a widget, as the user makes them.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QStringView>

namespace testsupport {

// One key pressed on `target`.
inline void PressKey(QObject* target, int key, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(target, &press);
}

// Digits and minus signs typed into a number box, each pressed and released.
inline void TypeNumber(QObject* box, QStringView typed) {
  for (const QChar c : typed) {
    const int key = c == u'-' ? int(Qt::Key_Minus) : int(Qt::Key_0) + (c.unicode() - '0');
    PressKey(box, key, QString(c));
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(box, &release);
  }
}

}  // namespace testsupport
