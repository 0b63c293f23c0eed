/*
 * Runs the control panel of a table call-up. The operator sets how many tables with the arrows,
 * picks an order from the Order menu, sets the Sound box and presses Start. Start fills
 * tableSequence with tables 1 to numberOfTables, shuffled for Random, shows Window2 and announces
 * the first table. Timer1 then polls for the OS and Option keys held together: each press moves to
 * the next table, repaints Window2's banner and announces it. The press after the last table
 * closes this window, whose Close handler saves settings and quits. The counts, order, sound
 * choice and current table are shared with Window2.
 */
#include "calling/Window1.h"

#include "calling/CallingState.h"
#include "calling/Window2.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Keyboard.h"
#include "platform/Speech.h"
#include "platform/Text.h"
#include "settings/Settings.h"
#include "shell/HelpPrinting.h"
#include "shell/MenuBar1.h"
#include "shell/DesignValues.h"

Window1& Window1Instance() { return RuntimeWindowInstance<Window1>(); }


// Attaches the menu bar first, because MenuItemNamed fails when no menu bar is set.
void Window1::Layout() {
  MenuBar(&MenuBar1Instance());
  RuntimeMassPropertySetter(*this, FixedWindowDesign("Servalo", 200, 85));
}

void Window1::CreateControls() { CreateControls0(); }

void Window1::CreateControls0() {
  AddControl(New<::UpDownArrows>(), "UpDownArrows1");
  {
    DesignBlock b = ControlDesign(17, 39, 13, 23, 0);
    b.Bool("TabStop", true).Bool("AcceptFocus", false);
    RuntimeMassPropertySetter(ControlByName("UpDownArrows1"), b);
  }
  RuntimeAddEventHandler(ControlByName("UpDownArrows1"), "Down",
                         RuntimeCreateDelegate(this, &Window1::UpDownArrows1_Down, "( UpDownArrows )"));
  RuntimeAddEventHandler(ControlByName("UpDownArrows1"), "Up",
                         RuntimeCreateDelegate(this, &Window1::UpDownArrows1_Up, "( UpDownArrows )"));

  AddControl(New<::TextField>(), "TextField1");
  ControlCast<::TextField>(ControlByName("TextField1")).TextUnit(0);
  {
    DesignBlock b = ControlDesign(42, 39, 46, 22, 1);
    // Read-only: the field only mirrors numberOfTables, which the arrows change.
    TextDesign(b, "System", false)
        .Bool("TabStop", true)
        .Text("Text", "")
        .Bool("ReadOnly", true)
        .Int("Alignment", 2)
        .Bool("Border", true)
        .Bool("UseFocusRing", true)
        .Bool("Password", false)
        .Int("LimitText", 0)
        .Bool("AcceptTabs", false)
        .Bool("AutomaticallyCheckSpelling", false)
        .Col("TextColor", 0x000000)
        .Col("BackColor", 0xFFFFFF)
        .Text("Format", "")
        .Text("Mask", "")
        .Text("CueText", "")
        .Text("DataSource", "")
        .Text("DataField", "");
    RuntimeMassPropertySetter(ControlByName("TextField1"), b);
  }

  AddControl(New<::PushButton>(), "MyStart");
  ControlCast<::PushButton>(ControlByName("MyStart")).TextUnit(0);
  {
    DesignBlock b = ControlDesign(100, 13, 80, 20, 2);
    TextDesign(b, "System", false)
        .Bool("TabStop", true)
        .Text("Caption", "Start")
        .Bool("Default", true)
        .Bool("Cancel", false)
        .Int("ButtonStyle", 0);
    RuntimeMassPropertySetter(ControlByName("MyStart"), b);
  }
  RuntimeAddEventHandler(ControlByName("MyStart"), "Action",
                         RuntimeCreateDelegate(this, &Window1::MyStart_Action, "( PushButton )"));

  AddControl(New<::Label>(), "Label1");
  ControlCast<::Label>(ControlByName("Label1")).TextUnit(0);
  {
    DesignBlock b = ControlDesign(14, 15, 80, 20, 3);
    LabelDesign(TextDesign(b, "System", false), "No. Tables", 1, false);
    RuntimeMassPropertySetter(ControlByName("Label1"), b);
  }

  AddControl(New<::Timer>(), "Timer1");
  // Timer1, in mode 2 with period 50, is the hotkey poll; it does nothing until Start sets
  // callingStarted.
  RuntimeMassPropertySetter(ControlByName("Timer1"), DesignBlock().Int("Mode", 2).Int("Period", 50));
  RuntimeAddEventHandler(ControlByName("Timer1"), "Action",
                         RuntimeCreateDelegate(this, &Window1::Timer1_Action, "( Timer )"));

  AddControl(New<::Timer>(), "Timer2");
  // Timer2, in mode 1 with period 1000, ends the lock that Timer1 sets after each advance; its
  // Action only clears hotkeyLocked.
  RuntimeMassPropertySetter(ControlByName("Timer2"), DesignBlock().Int("Mode", 1).Int("Period", 1000));
  RuntimeAddEventHandler(ControlByName("Timer2"), "Action",
                         RuntimeCreateDelegate(this, &Window1::Timer2_Action, "( Timer )"));

  AddControl(New<::CheckBox>(), "SoundCheckBox");
  ControlCast<::CheckBox>(ControlByName("SoundCheckBox")).TextUnit(0);
  {
    DesignBlock b = ControlDesign(110, 45, 74, 20, 4);
    TextDesign(b, "System", false)
        .Bool("TabStop", true)
        .Text("Caption", "Sound")
        .Int("State", 0)
        .Bool("Value", false)
        .Text("DataSource", "")
        .Text("DataField", "");
    RuntimeMassPropertySetter(ControlByName("SoundCheckBox"), b);
  }
  RuntimeAddEventHandler(ControlByName("SoundCheckBox"), "Action",
                         RuntimeCreateDelegate(this, &Window1::SoundCheckBox_Action, "( CheckBox )"));
}

UpDownArrows& Window1::UpDownArrows1() { return ControlCast<::UpDownArrows>(ControlByName("UpDownArrows1")); }
TextField& Window1::TextField1() { return ControlCast<::TextField>(ControlByName("TextField1")); }
PushButton& Window1::MyStart() { return ControlCast<::PushButton>(ControlByName("MyStart")); }
Label& Window1::Label1() { return ControlCast<::Label>(ControlByName("Label1")); }
Timer& Window1::Timer1() { return ControlCast<::Timer>(ControlByName("Timer1")); }
Timer& Window1::Timer2() { return ControlCast<::Timer>(ControlByName("Timer2")); }
CheckBox& Window1::SoundCheckBox() { return ControlCast<::CheckBox>(ControlByName("SoundCheckBox")); }

// ---- The arrows, the Sound box and the Order menu

void Window1::UpDownArrows1_Down(UpDownArrows&) {
  // Tests the shown text rather than numberOfTables. The two agree because every write to the
  // field in this file shows numberOfTables. At 1, Down does nothing.
  if (Val(TextField1().Text()) > 1.0) {
    numberOfTables = numberOfTables - 1;
    TextField1().Text(StringStrInt32(numberOfTables));
  }
}

void Window1::UpDownArrows1_Up(UpDownArrows&) {
  // Up stops at 99, well below the kMostTables limit that Start checks.
  if (Val(TextField1().Text()) < 99.0) {
    numberOfTables = numberOfTables + 1;
    TextField1().Text(StringStrInt32(numberOfTables));
  }
}

// Announce reads mySound at each call, and the box stays enabled during calling, so a change
// applies from the next announcement.
void Window1::SoundCheckBox_Action(CheckBox&) { mySound = SoundCheckBox().Value(); }

namespace {

// The panel's default place: the bottom-left corner of a 1366 x 768 screen.
constexpr int32_t kHomeTop = 683, kHomeLeft = 0;

}  // namespace

void Window1::Event_Open() {
  // Also where the panel stands when the saved place would show none of it.
  Window1Instance().HomePlace(kHomeTop, kHomeLeft);
  // A saved top of 0 stands for no saved place, so a panel saved at the very top of the screen
  // reopens at the home place.
  if (window1Top == 0) {
    Window1Instance().Top(kHomeTop);
    Window1Instance().Left(kHomeLeft);
  } else {
    Window1Instance().Top(window1Top);
    Window1Instance().Left(window1Left);
  }
  TextField1().Text(StringStrInt32(numberOfTables));
  // Any tableOrder other than Random shows In Order checked, matching MyStart_Action, which
  // shuffles only for Random.
  if (TextEquals(tableOrder, "Random")) {
    OrderRandom().Checked(true);
    OrderInOrder().Checked(false);
  } else {
    OrderInOrder().Checked(true);
    OrderRandom().Checked(false);
  }
  SoundCheckBox().Value(mySound);
}

// Keeps the two Order items exclusive and records the choice that the next Start reads; the true
// result is what the menu dispatch returns for this command.
bool Window1::OrderRandom_Action() {
  OrderRandom().Checked(true);
  OrderInOrder().Checked(false);
  tableOrder = "Random";
  return true;
}

bool Window1::OrderInOrder_Action() {
  OrderInOrder().Checked(true);
  OrderRandom().Checked(false);
  tableOrder = "InOrder";
  return true;
}

// ---- The call-up cycle

namespace {

// Speaks whatever currentTable holds, so callers set it first.
void Announce() {
  if (mySound) {
    RuntimeSpeak("TABLE " + StringStrInt32(currentTable) + ":", false);
    RuntimeSpeak("Please line up now", false);
  }
}

// Below 1 there is no first table, and a number this large (only a
// hand-edited settings file brings one) would exhaust memory.
constexpr int32_t kMostTables = 9999;

}  // namespace

void Window1::MyStart_Action(PushButton&) {
  // Outside 1 to kMostTables it beeps and starts nothing, and the controls stay enabled so the
  // count can be corrected.
  if (numberOfTables < 1 || numberOfTables > kMostTables) {
    RuntimeBeep();
    return;
  }
  // Locks the count for the cycle. Timer1 compares sequenceIndex with numberOfTables, so a change
  // now would run past the sequence or stop short of it.
  UpDownArrows1().Enabled(false);
  TextField1().Enabled(false);
  MyStart().Enabled(false);
  Label1().Enabled(false);
  // Resize gets n - 1, and the loop fills indexes 0 through n - 1 with tables 1 through n. For
  // example, n = 3 gives 1, 2, 3 before any shuffle.
  tableSequence.Resize(numberOfTables - 1);
  for (int32_t i = 0; i <= numberOfTables - 1; ++i) tableSequence(i) = i + 1;
  if (TextEquals(tableOrder, "Random")) tableSequence.Shuffle();
  sequenceIndex = 0;
  // Window2's banner paints currentTable when it is shown, so it is set before Show.
  currentTable = tableSequence(0);
  Window2Instance().Show();
  Announce();
  // Set last: until then Timer1 returns at once.
  callingStarted = true;
}

void Window1::Timer1_Action(Timer&) {
  if (!callingStarted) return;
  if (hotkeyLocked) return;
  // Reads the keys' current state at each poll, not key events, so an advance needs both keys down
  // at the moment of a poll.
  if (!(Keyboard.AsyncOSKey() && Keyboard.AsyncOptionKey())) return;
  sequenceIndex = sequenceIndex + 1;
  // Past the last table. With numberOfTables 3, indexes 0, 1 and 2 are shown, and the third press
  // makes 3, which closes the panel and so quits through Event_Close.
  if (sequenceIndex == numberOfTables) {
    Window1Instance().Close();
    return;
  }
  currentTable = tableSequence(sequenceIndex);
  // Only Banner1 shows the number; Banner2's text is fixed.
  Window2Instance().Banner1().Refresh(true);
  Announce();
  // Until Timer2 fires, held keys advance nothing, so keys kept down do not move a table on every
  // 50-period poll.
  hotkeyLocked = true;
  Timer2().Mode(1);
}

void Window1::Timer2_Action(Timer&) { hotkeyLocked = false; }

// ---- Menu items and commands

MenuItem& Window1::MenuItemNamed(const char* name) {
  // Every menu accessor below goes through here, and RuntimeFail is reached if Layout has not
  // attached the menu bar.
  if (!MenuBar()) RuntimeFail("the control panel has no menu bar");
  return MenuBar()->Lookup(name);
}

MenuItem& Window1::HelpMenu() { return MenuItemNamed("HelpMenu"); }
// A dynamic_cast to a reference throws std::bad_cast when the item found is not an AppleMenuItem;
// FileQuit works the same way with QuitMenuItem.
AppleMenuItem& Window1::HelpAboutBox() { return dynamic_cast<AppleMenuItem&>(MenuItemNamed("HelpAboutBox")); }
MenuItem& Window1::HelpShowHelp() { return MenuItemNamed("HelpShowHelp"); }
MenuItem& Window1::CheckforUpdateMenu() { return MenuItemNamed("CheckforUpdateMenu"); }
MenuItem& Window1::CheckforUpdateCheckNow() { return MenuItemNamed("CheckforUpdateCheckNow"); }
MenuItem& Window1::OrderMenu() { return MenuItemNamed("OrderMenu"); }
MenuItem& Window1::OrderRandom() { return MenuItemNamed("OrderRandom"); }
MenuItem& Window1::OrderInOrder() { return MenuItemNamed("OrderInOrder"); }
MenuItem& Window1::EditMenu() { return MenuItemNamed("EditMenu"); }
MenuItem& Window1::EditSelectAll() { return MenuItemNamed("EditSelectAll"); }
MenuItem& Window1::UntitledMenu0() { return MenuItemNamed("UntitledMenu0"); }
MenuItem& Window1::EditClear() { return MenuItemNamed("EditClear"); }
MenuItem& Window1::EditPaste() { return MenuItemNamed("EditPaste"); }
MenuItem& Window1::EditCopy() { return MenuItemNamed("EditCopy"); }
MenuItem& Window1::EditCut() { return MenuItemNamed("EditCut"); }
MenuItem& Window1::UntitledMenu1() { return MenuItemNamed("UntitledMenu1"); }
MenuItem& Window1::EditUndo() { return MenuItemNamed("EditUndo"); }
MenuItem& Window1::FileMenu() { return MenuItemNamed("FileMenu"); }
QuitMenuItem& Window1::FileQuit() { return dynamic_cast<QuitMenuItem&>(MenuItemNamed("FileQuit")); }
MenuItem& Window1::FilePrint() { return MenuItemNamed("FilePrint"); }

void Window1::AddMenuHandlers(Window& window) {
  // Only these three commands are bound to this window's methods, each with the parameter string
  // of a menu handler.
  window.AddMenuHandler("FilePrint", RuntimeCreateDelegate(this, &Window1::FilePrint_Action, "(  ) as Boolean"));
  window.AddMenuHandler("OrderRandom", RuntimeCreateDelegate(this, &Window1::OrderRandom_Action, "(  ) as Boolean"));
  window.AddMenuHandler("OrderInOrder",
                        RuntimeCreateDelegate(this, &Window1::OrderInOrder_Action, "(  ) as Boolean"));
}

bool Window1::FilePrint_Action() {
  PrintHelpText();
  // The panel's print leaves no help window behind, printed or cancelled.
  CloseHelpWindow();
  return true;
}

// ---- The one quit path

void Window1::Event_Close() {
  // Window2's place is copied into the shared state before SaveSettings, so the saved settings
  // hold where the operator left it.
  window2Top = Window2Instance().Top();
  window2Left = Window2Instance().Left();
  SaveSettings();
  // RuntimeQuit closes the remaining open windows and ends the loop; a call made while already
  // quitting only sets the code.
  RuntimeQuit(0);
}
