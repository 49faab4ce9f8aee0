// The SNTP setup dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <optional>

#include "engine/form_ntp.h"
#include "ntp_test_support.h"
#include "platform/message_box.h"
#include "tests/message_recorder.h"

using namespace sntptest;
using engine::TFormNTP;

namespace {

// Each test gets a fake clock at a fixed local time (read back as 09:30:15 in result texts) with
// no clock error, an owner built over that clock, and a recorder that gathers every message box
// into messages instead of showing it; recording must be declared after messages so it binds to a
// vector that already exists.
class FormNtpTest : public ::testing::Test {
 protected:
  FormNtpTest() : clock(Local(2026, 12, 10, 9, 30, 15), 0.0), owner(clock) {}

  // Writes the texts into the grid from row 0 down in the given order; rows past the list keep
  // whatever the dialog loaded from the owner.
  void Rows(TFormNTP& form, std::initializer_list<const char*> rows) {
    int row = 0;
    for (const char* r : rows) form.StringGridNTP->SetCellText(row++, r);
  }
  // Copies the owner's stored host slots so they can be compared whole against a Padded list.
  std::vector<std::string> Slots() { return {owner.Hosts().begin(), owner.Hosts().end()}; }

  FakeClock clock;
  FakeOwner owner;
  std::vector<platform::MessageRecord> messages;
  testsupport::RecordMessages recording{messages};
};

// Fills the list out with empty strings to engine::kNtpHostSlots entries, the shape Slots()
// returns, so a test names only its non-empty hosts.
std::vector<std::string> Padded(std::vector<std::string> v) {
  v.resize(engine::kNtpHostSlots);
  return v;
}

}  // namespace

TEST_F(FormNtpTest, ControlsAndLayout) {
  TFormNTP form(owner);
  EXPECT_EQ("NTP Setup", form.windowTitle().toStdString());
  EXPECT_EQ(QSize(377, 159), form.size());
  EXPECT_EQ(QSize(377, 159), form.minimumSize());
  EXPECT_EQ(QSize(377, 159), form.maximumSize());
  EXPECT_EQ("NTP On", form.CheckBoxNTP->text().toStdString());
  EXPECT_EQ(Qt::RightToLeft, form.CheckBoxNTP->layoutDirection());
  EXPECT_EQ("Hosts", form.Label1->text().toStdString());
  EXPECT_EQ("synchronize", form.SpeedButtonSync->toolTip().toStdString());
  EXPECT_EQ("OK", form.ButtonOK->text().toStdString());
  EXPECT_TRUE(form.ButtonOK->isDefault());
  EXPECT_EQ("Cancel", form.ButtonCancel->text().toStdString());

  auto* grid = form.StringGridNTP;
  EXPECT_EQ(10, grid->rowCount());
  EXPECT_EQ(1, grid->columnCount());
  EXPECT_EQ(Qt::ScrollBarAlwaysOff, grid->verticalScrollBarPolicy());
  EXPECT_EQ(Qt::ScrollBarAlwaysOff, grid->horizontalScrollBarPolicy());
  EXPECT_FALSE(grid->horizontalHeader()->isVisibleTo(grid));
  EXPECT_FALSE(grid->verticalHeader()->isVisibleTo(grid));
  EXPECT_NE(QAbstractItemView::NoEditTriggers, grid->editTriggers());
  // The column fills the grid; three rows show at a time.
  const QRect client = grid->contentsRect();
  EXPECT_EQ(client.width(), grid->columnWidth(0));
  // Row height is (client height - 4) / 3: a client height of 100 gives rows of 32, so three rows
  // take 96 and fit while four take 128 and do not, which is what the next two checks demand.
  for (int row = 0; row < 10; ++row) EXPECT_EQ((client.height() - 4) / 3, grid->rowHeight(row));
  EXPECT_LE(3 * grid->rowHeight(0), client.height());
  EXPECT_GT(4 * grid->rowHeight(0), client.height());
}

// Blank, whitespace-only and empty rows are dropped and the rest move up in order, trimmed of
// surrounding whitespace and the leading control character; every slot is rewritten, so the old
// slot 7 host disappears. OK with the box checked also clears the this-hour flag, requests a sync,
// writes "ON" and saves once.
TEST_F(FormNtpTest, OkSqueezesOutEmptyRowsAndTrimsHosts) {
  owner.NtpSyncedThisHourFlag() = 1;
  owner.Hosts()[7] = "old.example";
  TFormNTP form(owner);
  Rows(form, {"  ntp1.example.org \t", "", "ntp2.example.org", " \r\n", "", "", "", "", "", "\x01last.example"});
  form.CheckBoxNTP->setChecked(true);
  form.ButtonOKClick();
  EXPECT_EQ(Padded({"ntp1.example.org", "ntp2.example.org", "last.example"}), Slots());
  EXPECT_EQ(0, owner.NtpSyncedThisHourFlag());
  EXPECT_EQ(1, owner.NtpSyncRequestedFlag());
  EXPECT_TRUE(owner.GetNtpActive());
  EXPECT_EQ("ON", owner.GetNtpResult());
  EXPECT_EQ(1, owner.Saves());
  EXPECT_EQ(QDialog::Accepted, form.result());
}

// With the box unchecked, OK clears a pending request and writes "OFF" but still stores the grid's
// hosts.
TEST_F(FormNtpTest, OkWithSntpOffRequestsNothing) {
  owner.NtpSyncRequestedFlag() = 1;
  TFormNTP form(owner);
  Rows(form, {"ntp1.example.org"});
  form.CheckBoxNTP->setChecked(false);
  form.ButtonOKClick();
  EXPECT_EQ(0, owner.NtpSyncRequestedFlag());
  EXPECT_FALSE(owner.GetNtpActive());
  EXPECT_EQ("OFF", owner.GetNtpResult());
  EXPECT_EQ("ntp1.example.org", owner.Hosts()[0]);
}

// When no row holds a host, OK unchecks the box itself, so SNTP ends up off even though it was
// checked, and the host that was stored before is cleared.
TEST_F(FormNtpTest, OkWithEveryRowEmptyTurnsSntpOff) {
  owner.Hosts()[0] = "was.example";
  owner.SetNtpActive(true);
  TFormNTP form(owner);
  Rows(form, {"", "   "});
  form.CheckBoxNTP->setChecked(true);
  form.ButtonOKClick();
  EXPECT_FALSE(form.CheckBoxNTP->isChecked());
  EXPECT_FALSE(owner.GetNtpActive());
  EXPECT_EQ(0, owner.NtpSyncRequestedFlag());
  EXPECT_EQ("OFF", owner.GetNtpResult());
  EXPECT_EQ(Padded({}), Slots());
  EXPECT_EQ(1, owner.Saves());
}

// The failed write shows one error naming the settings file and leaves result() at 0: the dialog
// is neither accepted nor rejected.
TEST_F(FormNtpTest, OkWhoseSettingsWriteFailsShowsTheErrorAndStaysOpen) {
  owner.FailSave(true);
  TFormNTP form(owner);
  form.ButtonOK->click();
  ASSERT_EQ(1u, messages.size());
  EXPECT_EQ(platform::MsgType::Error, messages[0].type);
  EXPECT_EQ("/nowhere/Clock.ini に書き込めません.", messages[0].text);
  EXPECT_EQ(0, form.result());
}

// Cancel clears only the request flag; the typed host never reaches the slots and nothing is
// saved.
TEST_F(FormNtpTest, CancelDropsAPendingRequestOnly) {
  owner.NtpSyncRequestedFlag() = 1;
  owner.Hosts()[0] = "kept.example";
  TFormNTP form(owner);
  Rows(form, {"typed.example"});
  form.ButtonCancel->click();
  EXPECT_EQ(0, owner.NtpSyncRequestedFlag());
  EXPECT_EQ("kept.example", owner.Hosts()[0]);
  EXPECT_EQ(0, owner.Saves());
  EXPECT_EQ(QDialog::Rejected, form.result());

  // Escape does the same as the Cancel button.
  owner.NtpSyncRequestedFlag() = 1;
  // A second dialog on the same owner, with the flag set again, checks that Escape takes the
  // Cancel path.
  TFormNTP again(owner);
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&again, &escape);
  EXPECT_EQ(0, owner.NtpSyncRequestedFlag());
  EXPECT_EQ(QDialog::Rejected, again.result());
}

// Up on row 0 and Down on row 9 change nothing; otherwise the row swaps with its neighbour and the
// current row follows it, so "d" at row 3 moves up to give "abdc..." with row 2 current.
TEST_F(FormNtpTest, UpAndDownMoveTheCurrentRow) {
  TFormNTP form(owner);
  Rows(form, {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"});
  auto* grid = form.StringGridNTP;
  auto texts = [&] {
    std::string s;
    for (int r = 0; r < 10; ++r) s += grid->CellText(r);
    return s;
  };

  grid->setCurrentCell(0, 0);
  form.SpeedButtonUP->click();
  EXPECT_EQ("abcdefghij", texts());
  EXPECT_EQ(0, grid->currentRow());

  grid->setCurrentCell(9, 0);
  form.SpeedButtonDN->click();
  EXPECT_EQ("abcdefghij", texts());
  EXPECT_EQ(9, grid->currentRow());

  grid->setCurrentCell(3, 0);
  form.SpeedButtonUP->click();
  EXPECT_EQ("abdcefghij", texts());
  EXPECT_EQ(2, grid->currentRow());

  grid->setCurrentCell(8, 0);
  form.SpeedButtonDN->click();
  EXPECT_EQ("abdcefghji", texts());
  EXPECT_EQ(9, grid->currentRow());
}

TEST_F(FormNtpTest, TextBeingTypedIsNotLost) {
  TFormNTP form(owner);
  form.show();
  auto* grid = form.StringGridNTP;
  grid->setCurrentCell(1, 0);
  grid->editItem(grid->item(1, 0));
  auto* editor = grid->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(nullptr, editor);
  editor->setText("typed.example");
  // The open editor's text is committed before the rows swap, otherwise the move would carry the
  // old empty cell.
  form.SpeedButtonUP->click();  // moves the edited row up
  EXPECT_EQ("typed.example", grid->CellText(0));
  EXPECT_EQ(0, grid->currentRow());

  // Deletes the closed editor now, so the search below finds the new editor rather than the old
  // one.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the closed editor goes
  grid->editItem(grid->item(0, 0));
  editor = grid->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(nullptr, editor);
  editor->setText("retyped.example");
  // OK also commits the text still in an open editor.
  form.ButtonOKClick();
  EXPECT_EQ("retyped.example", owner.Hosts()[0]);
}

// A click on the cell that is already selected, then typing at once: the
// editor that typing opened keeps every character, also when the click's
// delayed edit comes due while the user types.
TEST_F(FormNtpTest, TypingIntoTheSelectedCellKeepsEveryCharacter) {
  TFormNTP form(owner);
  form.show();
  auto* grid = form.StringGridNTP;
  grid->setCurrentCell(1, 0);
  // Clicks land in the centre of row 0, while row 1 is current.
  const QPoint cell = grid->visualRect(grid->model()->index(0, 0)).center();
  auto click = [&] {
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent e(type, cell, grid->viewport()->mapToGlobal(cell), Qt::LeftButton,
                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(grid->viewport(), &e);
    }
  };
  auto editing = [&] {
    for (auto* editor : grid->viewport()->findChildren<QLineEdit*>())
      if (editor->isVisible()) return true;
    return false;
  };
  click();  // selects the cell, opens no editor
  EXPECT_EQ(grid->currentRow(), 0);
  EXPECT_FALSE(editing());
  click();  // on the selected cell: the editor opens
  EXPECT_TRUE(editing());
  // Each key goes to whichever editor is visible at that moment, or to the grid when none is, as
  // real typing would.
  auto type = [&](const QString& text) {
    for (const QChar ch : text) {
      QWidget* target = grid;
      for (auto* editor : grid->viewport()->findChildren<QLineEdit*>())
        if (editor->isVisible()) target = editor;
      QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(target, &key);
    }
  };
  type("po");
  // Past the double-click time: the click's delayed edit has come due.
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < QApplication::doubleClickInterval() + 200) QApplication::processEvents(QEventLoop::AllEvents, 20);
  type("ol.ntp.org");
  form.ButtonOKClick();
  EXPECT_EQ("pool.ntp.org", owner.Hosts()[0]);
}

// The grid is empty, so there is no host to try; the failure is shown, recorded with the fake
// clock's time and saved once.
TEST_F(FormNtpTest, SyncButtonWithNoHostReportsFailure) {
  owner.Hosts()[0] = "stored.example";
  TFormNTP form(owner);
  form.SpeedButtonSync->click();
  ASSERT_EQ(1u, messages.size());
  EXPECT_EQ("Sync failed", messages[0].text);
  EXPECT_EQ(platform::MsgType::Information, messages[0].type);
  EXPECT_EQ("情報", messages[0].caption);
  EXPECT_EQ(unsigned{platform::mbOK}, messages[0].buttons);
  EXPECT_EQ("Sync failed at 09:30:15", owner.GetNtpResult());
  EXPECT_EQ(1, owner.Saves());
  EXPECT_EQ("stored.example", owner.Hosts()[0]);  // the stored slots, not the grid
}

// The blank row is skipped and the host is trimmed; with no clock error the difference is only the
// 40 ms of two 20 ms exchanges. A manual sync leaves the this-hour flag at 0 and does not store
// the grid's hosts.
TEST_F(FormNtpTest, SyncButtonUsesTheGridsHostsAndLeavesTheHourFlag) {
  FakeNtpServer server(ExactServer(clock));
  owner.NtpClient().Port = server.Port();
  TFormNTP form(owner);
  Rows(form, {"   ", " 127.0.0.1 "});
  form.SpeedButtonSync->click();
  ASSERT_EQ(1u, messages.size());
  EXPECT_EQ("Adjusted with 127.0.0.1 Diff<00:00:00.040>", messages[0].text);
  EXPECT_EQ("Adjusted with 127.0.0.1 Diff<00:00:00.040> at 09:30:15", owner.GetNtpResult());
  EXPECT_EQ(0, owner.NtpSyncedThisHourFlag());
  EXPECT_EQ(Padded({}), Slots());
}

// While a worker runs, the Sync button shows nothing, saves nothing and leaves the result text
// empty.
TEST_F(FormNtpTest, SyncButtonDoesNothingWhileAWorkerRuns) {
  owner.NtpSyncRunningFlag() = 1;
  TFormNTP form(owner);
  Rows(form, {"127.0.0.1"});
  form.SpeedButtonSync->click();
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(0, owner.Saves());
  EXPECT_EQ("", owner.GetNtpResult());
}

TEST_F(FormNtpTest, SetupCommandFillsTheDialogAndOkKeepsTheHosts) {
  for (int i = 0; i < 6; ++i) owner.Hosts()[i] = "host" + std::to_string(i) + ".example";
  owner.SetNtpActive(true);
  std::vector<std::string> shown;
  bool checked = false;
  // ShowNtpSetup blocks in a modal loop, so this zero-delay timer fires inside that loop, reads
  // the grid and check box, then clicks OK to end it.
  QTimer::singleShot(0, [&] {
    auto* form = qobject_cast<TFormNTP*>(QApplication::activeModalWidget());
    if (!form) return;
    for (int r = 0; r < 10; ++r) shown.push_back(form->StringGridNTP->CellText(r));
    checked = form->CheckBoxNTP->isChecked();
    form->ButtonOK->click();
  });
  engine::ShowNtpSetup(owner, nullptr);
  EXPECT_EQ(Padded({"host0.example", "host1.example", "host2.example", "host3.example", "host4.example",
                    "host5.example"}),
            shown);
  EXPECT_TRUE(checked);
  // OK stored exactly the rows the dialog showed, including the empty ones.
  EXPECT_EQ(shown, Slots());
  EXPECT_EQ(1, owner.NtpSyncRequestedFlag());
  EXPECT_EQ(1, owner.Saves());
}
