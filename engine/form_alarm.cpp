/*
 * Builds the alarm dialog with fixed geometry and tab order. Its buttons are wired to handlers
 * that copy the controls into the AlarmOwner, and ShowAlarmDialog shows it modally. The global
 * FormAlarm holds the open dialog, so a second call only raises it. The owner's window parents the
 * dialog, so the dialog may be destroyed during exec, and the QPointer covers that case. The test
 * button plays the chosen sound synchronously while holding the owner's busy flag.
 */
#include "engine/form_alarm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>

#include "engine/alarm.h"
#include "engine/ui_font.h"
#include "platform/message_box.h"
#include "platform/sound.h"

namespace engine {

TFormAlarm* FormAlarm = nullptr;

const char* const TFormAlarm::kWaveNames[13] = {
    "(なし)", "ライオン", "ブタ", "ネコ1", "ネコ2", "アヒル", "ヒヨドリ", "ツル", "スズムシ", "虫", "悲鳴", "ケータイ", "目覚まし",
};

TSpinEdit::TSpinEdit(int minValue, int maxValue, int maxLength, QWidget* parent) : BoundedSpinBox(parent) {
  setRange(minValue, maxValue);
  lineEdit()->setMaxLength(maxLength);
}

// Reads the line edit's text rather than the spin box value, so text that has not yet been
// reinterpreted still counts. For example, "7" gives 7, "75" in SEMin gives 59, and an empty or
// non-numeric text gives 0.
int TSpinEdit::Value() const {
  bool ok = false;
  const int v = lineEdit()->text().toInt(&ok);
  if (!ok) return 0;
  return std::clamp(v, minimum(), maximum());
}

void TSpinEdit::fixup(QString& input) const {
  bool ok = false;
  input.trimmed().toInt(&ok);
  if (!ok) {
    // Clamping 0 into the range gives 0 for both spin edits here, and would give the minimum for a
    // range above zero.
    input = QString::number(std::clamp(0, minimum(), maximum()));
    return;
  }
  BoundedSpinBox::fixup(input);
}

TFormAlarm::TFormAlarm(AlarmOwner& owner, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      owner_(owner) {
  setWindowTitle(QStringLiteral("アラーム"));
  setFixedSize(342, 246);
  setFont(UiFont(12));

  CheckBoxAlarmHour = new QCheckBox(QStringLiteral("時報"), this);
  CheckBoxAlarmHour->setGeometry(16, 12, 80, 20);
  CheckBoxAlarmHourJihou = new QCheckBox(QStringLiteral("時刻の回数だけ鳴らす"), this);
  CheckBoxAlarmHourJihou->setGeometry(104, 12, 200, 20);
  // Starts disabled. CheckBoxAlarmHourClick enables it whenever the hourly box becomes checked,
  // including when ShowAlarmDialog sets that box.
  CheckBoxAlarmHourJihou->setEnabled(false);
  CheckBoxAlarmHalf = new QCheckBox(QStringLiteral("30分"), this);
  CheckBoxAlarmHalf->setGeometry(16, 38, 80, 20);
  CheckBoxAlarmHHMM = new QCheckBox(QStringLiteral("指定時刻"), this);
  CheckBoxAlarmHHMM->setGeometry(16, 64, 100, 20);

  GroupBox1 = new QGroupBox(this);
  GroupBox1->setGeometry(8, 88, 326, 84);
  SEHour = new TSpinEdit(0, 23, 2, GroupBox1);
  SEHour->setGeometry(16, 16, 48, 24);
  LabelHour = new QLabel(QStringLiteral("h"), GroupBox1);
  LabelHour->setGeometry(68, 20, 16, 16);
  SEMin = new TSpinEdit(0, 59, 2, GroupBox1);
  SEMin->setGeometry(92, 16, 48, 24);
  LabelMin = new QLabel(QStringLiteral("m"), GroupBox1);
  LabelMin->setGeometry(144, 20, 16, 16);
  LabelMessage = new QLabel(QStringLiteral("メッセージ"), GroupBox1);
  LabelMessage->setGeometry(16, 52, 64, 16);
  EditMessage = new QLineEdit(GroupBox1);
  EditMessage->setGeometry(84, 48, 226, 24);
  LabelMessage->setBuddy(EditMessage);

  LabelWave = new QLabel(QStringLiteral("アラーム音"), this);
  LabelWave->setGeometry(16, 186, 72, 16);
  ComboBoxWave = new QComboBox(this);
  ComboBoxWave->setGeometry(92, 182, 150, 24);
  for (const char* name : kWaveNames) ComboBoxWave->addItem(QString::fromUtf8(name));
  LabelWave->setBuddy(ComboBoxWave);
  SpeedButtonTest = new QToolButton(this);
  SpeedButtonTest->setGeometry(248, 182, 24, 24);
  SpeedButtonTest->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
  SpeedButtonTest->setFocusPolicy(Qt::NoFocus);  // a speed button takes no focus

  ButtonOK = new QPushButton(QStringLiteral("Set"), this);
  ButtonOK->setGeometry(172, 214, 75, 25);
  ButtonOK->setDefault(true);
  ButtonCAN = new QPushButton(QStringLiteral("Cancel"), this);
  ButtonCAN->setGeometry(256, 214, 75, 25);

  QWidget* order[] = {CheckBoxAlarmHour, CheckBoxAlarmHourJihou, CheckBoxAlarmHalf, CheckBoxAlarmHHMM, SEHour,
                      SEMin,             EditMessage,            ComboBoxWave,      ButtonOK,          ButtonCAN};
  // Chains each control to the next, so Tab follows the array's order; GroupBox1 and the labels
  // are not in the chain.
  for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  // toggled, not clicked: the handler also runs when the program sets the box.
  connect(CheckBoxAlarmHour, &QCheckBox::toggled, this, [this] { CheckBoxAlarmHourClick(); });
  // OK and test run under Guarded, so a thrown resource or write error goes to the application's
  // error box instead of leaving the slot.
  connect(ButtonOK, &QPushButton::clicked, this, [this] { Guarded([this] { ButtonOKClick(); }); });
  connect(ButtonCAN, &QPushButton::clicked, this, [this] { ButtonCANClick(); });
  connect(SpeedButtonTest, &QToolButton::clicked, this, [this] { Guarded([this] { SpeedButtonTestClick(); }); });

  // Centres the dialog on the primary screen. For a 1920×1080 screen at the origin, the dialog
  // goes to (789, 417). With no screen, it stays where Qt puts it.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect s = screen->geometry();
    move(s.x() + (s.width() - width()) / 2, s.y() + (s.height() - height()) / 2);
  }
}

void TFormAlarm::CheckBoxAlarmHourClick() { CheckBoxAlarmHourJihou->setEnabled(CheckBoxAlarmHour->isChecked()); }

void TFormAlarm::ButtonOKClick() {
  AlarmOwner& o = owner_;
  // Every control is written to the owner first. The sound is reloaded only if its index changed,
  // and the settings are saved last. If LoadAlarmSound or SaveAlarmSettings throws, accept is
  // skipped and the dialog stays open, with the owner already updated.
  o.SetHHMMEnable(CheckBoxAlarmHHMM->isChecked());
  o.SetHourEnable(CheckBoxAlarmHour->isChecked());
  o.SetHalfEnable(CheckBoxAlarmHalf->isChecked());
  o.SetHourJihou(CheckBoxAlarmHourJihou->isChecked());
  // Value has already clamped these to 0–23 and 0–59, so the int16_t conversion keeps them whole.
  o.SetAlarmHour(int16_t(SEHour->Value()));
  o.SetAlarmMinute(int16_t(SEMin->Value()));
  o.SetAlarmMessage(EditMessage->text().toStdString());
  const int index = ComboBoxWave->currentIndex();
  if (index != o.GetAlarmSoundIndex()) {
    o.SetAlarmSoundIndex(index);
    LoadAlarmSound(o);
  }
  o.SaveAlarmSettings();
  accept();
}

void TFormAlarm::ButtonCANClick() { reject(); }

void TFormAlarm::SpeedButtonTestClick() {
  std::atomic<uint8_t>& busy = owner_.AlarmBusyFlag();
  const int index = ComboBoxWave->currentIndex();
  // Does nothing while a ring or another test holds the busy flag, or for index 0, which is no
  // sound.
  if (busy != 0 || index == 0) return;
  const std::vector<uint8_t> sound = LoadAlarmSoundResource(index);
  platform::StopSound();
  // The flag is set before playing and cleared on both the normal and the throwing path, so a
  // failed play does not leave it set.
  busy = 1;
  try {
    // Synchronous on the dialog's thread: the dialog waits for the sound.
    platform::PlaySound(sound.data(), sound.size());
  } catch (...) {
    busy = 0;
    throw;
  }
  busy = 0;
}

void ShowAlarmDialog(AlarmOwner& owner) {
  if (FormAlarm) {
    // Already open (the command reached again through the tray menu): a second
    // modal loop on the same dialog would delete it under the first one.
    FormAlarm->raise();
    FormAlarm->activateWindow();
    return;
  }
  // The owner's window is the parent, so destroying that window during exec also deletes the
  // dialog, and the QPointer then reads null.
  FormAlarm = new TFormAlarm(owner, owner.AlarmWindow());
  QPointer<TFormAlarm> dialog = FormAlarm;
  // Setting CheckBoxAlarmHour to true fires toggled, which enables the hour-count box before its
  // own state is set.
  dialog->CheckBoxAlarmHour->setChecked(owner.GetHourEnable());
  dialog->CheckBoxAlarmHalf->setChecked(owner.GetHalfEnable());
  dialog->CheckBoxAlarmHHMM->setChecked(owner.GetHHMMEnable());
  dialog->CheckBoxAlarmHourJihou->setChecked(owner.GetHourJihou());
  dialog->SEHour->setValue(owner.GetAlarmHour());
  dialog->SEMin->setValue(owner.GetAlarmMinute());
  dialog->EditMessage->setText(QString::fromStdString(owner.GetAlarmMessage()));
  dialog->ComboBoxWave->setCurrentIndex(owner.GetAlarmSoundIndex());
  dialog->exec();
  delete dialog.data();  // null if its owner window went away meanwhile
  // Cleared only after exec returns, so the raise branch above covers exactly the time the modal
  // loop runs.
  FormAlarm = nullptr;
}

}  // namespace engine
