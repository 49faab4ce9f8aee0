// A number box (spin box) for typed numbers.
#pragma once

#include <QRegularExpression>
#include <QSpinBox>
#include <QValidator>

namespace platform {

// A number box whose typed number past either end of its range becomes that
// end, in the box, so the user sees the value used. (A plain spin box drops
// the keystroke that would leave the range, without a sign.)
class BoundedSpinBox : public QSpinBox {
 public:
  using QSpinBox::QSpinBox;

 protected:
  QValidator::State validate(QString& input, int& pos) const override {
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?)(\\d+)\\s*$"));
    const QRegularExpressionMatch m = number.match(input);
    if (m.hasMatch()) {
      bool ok = false;
      const qlonglong v = m.captured(2).toLongLong(&ok);
      const bool negative = m.captured(1) == QLatin1String("-");
      // Digits too many for a number are past the end on their side.
      const bool below = negative && (!ok || -v < minimum());
      const bool above = !negative && (!ok || v > maximum());
      if (below || above) {
        input = QString::number(below ? minimum() : maximum());
        pos = int(input.size());
        return QValidator::Acceptable;
      }
    }
    return QSpinBox::validate(input, pos);
  }
};

}  // namespace platform
