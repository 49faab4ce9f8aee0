// The real message, file and font dialogs, answered by keys and clicks:
// which button Return presses, what an open dialog lists and returns for a
// program file without an extension, and what the font dialog gives back.
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QListView>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "platform/file_dialogs.h"
#include "platform/message_box.h"
#include "../modal_driver.h"

namespace {

using testsupport::ModalDriver;

void PressReturn(QWidget* w) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
}

TEST(MessageDialogs, ReturnPressesTheDefaultAndAStoppingChoiceIsTheDefaultWhereNothingGoesOn) {
  // Abort and Ignore: Return must not go on with what the dialog warns of.
  struct Case {
    unsigned buttons;
    platform::ModalResult onReturn;
  } cases[] = {
      {platform::mbAbort | platform::mbIgnore, platform::ModalResult::Abort},
      {platform::mbOK | platform::mbAbort, platform::ModalResult::OK},
      {platform::mbOK | platform::mbCancel, platform::ModalResult::OK},
      {platform::mbYes | platform::mbNo, platform::ModalResult::Yes},
      {platform::mbAbort | platform::mbRetry | platform::mbIgnore, platform::ModalResult::Retry},
      {platform::mbOK, platform::ModalResult::OK},
      {platform::mbAbort, platform::ModalResult::Abort},
  };
  const auto oldHook = platform::SetMessageHook({});
  for (const auto& c : cases) {
    ModalDriver driver([](QWidget* m) { PressReturn(m); });
    const auto result = platform::MessageDlg("text", platform::MsgType::Warning, c.buttons);
    EXPECT_EQ(result, c.onReturn) << c.buttons;
    EXPECT_EQ(driver.leftOpen, 0) << c.buttons;
  }
  platform::SetMessageHook(oldHook);
}

class OpenDialogs : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  std::string root;
  platform::DialogHook oldHook;
  void SetUp() override {
    root = dir.path().toStdString();
    for (const char* name : {"harbour", "tower.exe", "Hands.dat"}) std::ofstream(root + "/" + name) << "x";
    oldHook = platform::SetDialogHook({});
  }
  void TearDown() override { platform::SetDialogHook(oldHook); }
  // The movement update's program settings.
  platform::FileDialogSettings ProgramSettings() const {
    platform::FileDialogSettings s;
    s.InitialDir = root;
    s.DefaultExt = "*.exe";
    s.FileName = "*.exe";
    s.Filter = "EXE Files (*.EXE)|*.exe|All Files (*.*)|*.*";
    return s;
  }
};

// The files of the folder that a Qt name filter lets through.
QStringList Listed(const QString& folder, const QString& filter) {
  const auto m = QRegularExpression(QStringLiteral("\\(([^()]*)\\)$")).match(filter);
  return QDir(folder).entryList(m.captured(1).split(' ', Qt::SkipEmptyParts), QDir::Files, QDir::Name);
}

TEST_F(OpenDialogs, TheAllFilesFilterListsFilesWithoutAnExtension) {
  platform::FileDialogSettings s = ProgramSettings();
  QStringList filters;
  ModalDriver driver([&](QWidget* m) {
    auto* d = qobject_cast<QFileDialog*>(m);
    if (!d) return;
    filters = d->nameFilters();
    d->reject();
  });
  EXPECT_FALSE(platform::ExecuteFileDialog(platform::FileDialogKind::Open, s));
  ASSERT_EQ(filters.size(), 2);
  EXPECT_EQ(Listed(dir.path(), filters[0]), QStringList{"tower.exe"});
  EXPECT_EQ(Listed(dir.path(), filters[1]), (QStringList{"Hands.dat", "harbour", "tower.exe"}));
}

TEST_F(OpenDialogs, ATypedNameThatExistsIsTakenAsItIsAndOneThatDoesNotGetsTheDefaultExtension) {
  struct Case {
    const char* typed;
    const char* chosen;
  } cases[] = {{"harbour", "harbour"}, {"tower", "tower.exe"}, {"tower.exe", "tower.exe"}};
  for (const auto& c : cases) {
    platform::FileDialogSettings s = ProgramSettings();
    ModalDriver driver([&](QWidget* m) {
      auto* d = qobject_cast<QFileDialog*>(m);
      if (!d) return;
      auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      if (!edit) return;
      edit->setText(QString::fromUtf8(c.typed));
      static_cast<QDialog*>(d)->accept();  // what OK does, at once
    });
    EXPECT_TRUE(platform::ExecuteFileDialog(platform::FileDialogKind::Open, s)) << c.typed;
    EXPECT_EQ(s.FileName, root + "/" + c.chosen) << c.typed;
    EXPECT_EQ(driver.leftOpen, 0) << c.typed;
  }
}

// The dialog as the user leaves it: the text typed into the name box, then
// OK. Returns whether the dialog ended with it (a refusal leaves it open, and
// it is cancelled then).
bool TypeAndConfirm(platform::FileDialogKind kind, platform::FileDialogSettings& s, const QString& typed) {
  bool ended = false;
  ModalDriver driver([&](QWidget* m) {
    auto* d = qobject_cast<QFileDialog*>(m);
    auto* edit = d ? d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
    if (!edit) return;
    // Typed with the keyboard focus in the box, where the dialog does not
    // replace the text with a file it picked in the list.
    QApplication::setActiveWindow(d);
    edit->setFocus();
    edit->setText(typed);
    static_cast<QDialog*>(d)->accept();
    ended = !d->isVisible();
    if (!ended) d->reject();
  });
  const bool confirmed = platform::ExecuteFileDialog(kind, s);
  EXPECT_EQ(confirmed, ended) << typed.toStdString();
  EXPECT_EQ(driver.leftOpen, 0) << typed.toStdString();
  return confirmed;
}

TEST_F(OpenDialogs, ANameWithQuotesIsTakenAsItStandsOrRefusedNeverReadAsAnotherName) {
  // Qt alone reads quotes as a list of names: `a "q" b.exe` would be q.exe.
  for (const char* name : {"q.exe", "q", "a \"q\" b.dat"}) std::ofstream(root + "/" + name) << "x";
  std::vector<platform::MessageRecord> messages;
  platform::SetMessageHook([&](const platform::MessageRecord& r) {
    messages.push_back(r);
    return platform::ModalResult::OK;
  });
  struct Case {
    platform::FileDialogKind kind;
    const char* typed;
    const char* chosen;  // null: refused with a message
  } cases[] = {
      {platform::FileDialogKind::Save, "a \"q\" b.exe", nullptr},
      {platform::FileDialogKind::Save, "\"q\"", nullptr},
      {platform::FileDialogKind::Open, "a \"q\" b.dat", "a \"q\" b.dat"},
      {platform::FileDialogKind::Open, "x \"harbour\" y", nullptr},
  };
  for (const auto& c : cases) {
    messages.clear();
    platform::FileDialogSettings s;
    s.InitialDir = root;
    s.DefaultExt = ".exe";
    s.FileName = "DoRedoz";
    s.Filter = "Desktop clock (*.EXE)|*.exe|All Files (*.*)|*.*";
    s.FilterIndex = 2;
    const bool confirmed = TypeAndConfirm(c.kind, s, QString::fromUtf8(c.typed));
    EXPECT_EQ(confirmed, c.chosen != nullptr) << c.typed;
    if (c.chosen) {
      EXPECT_EQ(s.FileName, root + "/" + c.chosen);
      EXPECT_TRUE(messages.empty()) << c.typed;
    } else {
      EXPECT_EQ(s.FileName, "DoRedoz") << c.typed;
      ASSERT_EQ(messages.size(), 1u) << c.typed;
      EXPECT_EQ(messages[0].text, std::string(c.typed) + "\nファイル名に \" (二重引用符) は使えません。");
    }
  }
  platform::SetMessageHook({});
}

TEST_F(OpenDialogs, TheNameBoxAndTheFilterListShowTheTextsAsGiven) {
  struct Case {
    const char* fileName;
    const char* filter;
    std::vector<const char*> shown;
  } cases[] = {
      {"Hands*.dat", "DAT Files (*.DAT)|*.dat|All Files (*.*)|*.*", {"DAT Files (*.DAT)", "All Files (*.*)"}},
      {"*.exe", "EXE Files (*.EXE)|*.exe|All Files (*.*)|*.*", {"EXE Files (*.EXE)", "All Files (*.*)"}},
      {"DoRedoz", "Desktop clock (*.EXE)|*.exe", {"Desktop clock (*.EXE)"}},
      {"DoRedoz",
       "すべてのファイル (*.*)|*.*|ビットマップ (*.bmp)|*.bmp|JPEG イメージファイル (*.jpg)|*.jpg|JPEG "
       "イメージファイル (*.jpeg)|*.jpeg",
       {"すべてのファイル (*.*)", "ビットマップ (*.bmp)", "JPEG イメージファイル (*.jpg)", "JPEG イメージファイル (*.jpeg)"}},
      {"",
       "All (*.jpg;*.jpeg;*.bmp;*.gif;*.png)|*.jpg;*.jpeg;*.bmp;*.gif;*.png|Bitmap (*.bmp)|*.bmp|Jpeg "
       "(*.jpg,*.jpeg)|*.jpg;*.jpeg|GIF(*.gif)|*.gif|PNG(*.png)|*.png",
       {"All (*.jpg;*.jpeg;*.bmp;*.gif;*.png)", "Bitmap (*.bmp)", "Jpeg (*.jpg,*.jpeg)", "GIF(*.gif)", "PNG(*.png)"}},
  };
  for (const auto& c : cases) {
    for (const auto kind : {platform::FileDialogKind::Open, platform::FileDialogKind::Save}) {
      platform::FileDialogSettings s;
      s.InitialDir = root;
      s.FileName = c.fileName;
      s.Filter = c.filter;
      QString box;
      QStringList shown, patterns;
      ModalDriver driver([&](QWidget* m) {
        auto* d = qobject_cast<QFileDialog*>(m);
        if (!d) return;
        if (auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) box = edit->text();
        if (auto* combo = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
          for (int i = 0; i < combo->count(); ++i) shown << combo->itemText(i);
        patterns = d->nameFilters();
        d->reject();
      });
      platform::ExecuteFileDialog(kind, s);
      EXPECT_EQ(box.toStdString(), c.fileName) << c.filter;
      QStringList want;
      for (const char* t : c.shown) want << QString::fromUtf8(t);
      EXPECT_EQ(shown, want) << c.filter;
      // The patterns still filter.
      ASSERT_EQ(patterns.size(), want.size());
    }
  }
}

TEST(ModalDriverTest, ADialogSlowToOpenIsStillDrivenToItsEnd) {
  // The time before the dialog is up (a busy machine, a first file dialog)
  // is longer than the driver's patience with the open dialog.
  QDialog d;
  ModalDriver driver([](QWidget* m) { QMetaObject::invokeMethod(m, "accept", Qt::QueuedConnection); }, 50);
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 150) {
  }
  EXPECT_EQ(d.exec(), QDialog::Accepted);
  EXPECT_EQ(driver.leftOpen, 0);
}

// The font dialog's own colour list and buttons (Qt's font chooser inside
// has lists and boxes of its own).
QComboBox* ColourList(QWidget* dialog) { return dialog->findChild<QComboBox*>(QString(), Qt::FindDirectChildrenOnly); }
QPushButton* OkButton(QWidget* dialog) {
  auto* box = dialog->findChild<QDialogButtonBox*>(QString(), Qt::FindDirectChildrenOnly);
  return box ? box->button(QDialogButtonBox::Ok) : nullptr;
}

TEST(FontDialog, AnUnchangedOkGivesTheFontBackAsItWasGiven) {
  // Whatever the screen's resolution makes of a pixel height in points.
  struct Case {
    int height, size;
    uint32_t colour;
    bool bold;
  } cases[] = {{-12, 9, 0x000000, false}, {-13, 10, 0x0000FF, true}, {-17, 13, 0x123456, false}, {20, 9, 0x808080, false}};
  const auto oldHook = platform::SetDialogHook({});
  for (const auto& c : cases) {
    platform::FontChoice given;
    given.Name = "IPAPGothic";
    given.Height = c.height;
    given.Size = c.size;
    given.Color = c.colour;
    given.Bold = c.bold;
    platform::FontChoice font = given;
    QString shownFamily;
    uint shownColour = 1;
    ModalDriver driver([&](QWidget* m) {
      auto* chooser = m->findChild<QFontDialog*>();
      if (chooser) shownFamily = chooser->currentFont().family();
      if (auto* colours = ColourList(m)) shownColour = colours->currentData().toUInt();
      if (auto* ok = OkButton(m)) ok->click();
    });
    EXPECT_TRUE(platform::ExecuteFontDialog(font)) << c.height;
    EXPECT_EQ(shownFamily.toStdString(), "IPAPGothic") << c.height;
    EXPECT_EQ(shownColour, c.colour) << c.height;
    EXPECT_TRUE(font == given) << c.height << ": " << font.Name << " " << font.Height << " " << font.Size << " "
                               << font.Color;
  }
  platform::SetDialogHook(oldHook);
}

TEST(FontDialog, ReturnAndEscapeInTheFontListEndTheWholeDialog) {
  // Qt's chooser takes Return and Escape in its lists as its own OK and
  // Cancel; the dialog round it must end with it, not stay empty.
  struct Case {
    Qt::Key key;
    bool confirmed;
  } cases[] = {{Qt::Key_Return, true}, {Qt::Key_Enter, true}, {Qt::Key_Escape, false}};
  const auto oldHook = platform::SetDialogHook({});
  for (const auto& c : cases) {
    platform::FontChoice font;
    font.Name = "IPAPGothic";
    ModalDriver driver(
        [&](QWidget* m) {
          auto* chooser = m->findChild<QFontDialog*>();
          QListView* list = chooser ? chooser->findChild<QListView*>() : nullptr;
          if (!list) return;
          QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
          QApplication::sendEvent(list, &press);
        },
        1000);
    EXPECT_EQ(platform::ExecuteFontDialog(font), c.confirmed) << c.key;
    EXPECT_EQ(driver.leftOpen, 0) << c.key;
  }
  platform::SetDialogHook(oldHook);
}

}  // namespace
