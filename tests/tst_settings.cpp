// Loading the settings when the application opens and saving them when the
// control panel closes, including saves that fail or are cut short.
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>

#include "AppFixture.h"
#include "TestMain.h"
#include "calling/CallingState.h"
#include "calling/Window1.h"
#include "calling/Window2.h"
#include "platform/Files.h"
#include "platform/internal/Native.h"
#include "platform/testing/FileFakes.h"
#include "settings/Settings.h"

// Registers FileStep as a Qt meta-type so that QTest::addColumn<FileStep> and QFETCH can carry it
// through the data table of failedSaveKeepsEarlierFile.
Q_DECLARE_METATYPE(FileStep)

namespace {

// A preferences folder of the test's own for as long as it lives.
struct PrefsFolder {
  // Declared before path because members are built in declaration order, and path's initializer
  // reads dir.path(). The folder and everything in it go away when the PrefsFolder is destroyed.
  QTemporaryDir dir;
  QString path;
  // Captured by the default member initializer, which runs before the constructor body overwrites
  // the variable, so the destructor can put back the value the test started with.
  QByteArray saved = qgetenv("XDG_CONFIG_HOME");

  // below may name folders that do not exist yet. With "new/account/config" the variable points
  // inside the temporary folder at a path nothing has made, which createsMissingFolder relies on.
  explicit PrefsFolder(const QString& below = QString())
      : path(below.isEmpty() ? dir.path() : dir.filePath(below)) {
    // The tests then expect the application's settings at File() in this folder, and read and
    // write it there.
    qputenv("XDG_CONFIG_HOME", path.toUtf8());
  }
  ~PrefsFolder() { qputenv("XDG_CONFIG_HOME", saved); }

  QString File() const { return path + "/servalo.txt"; }
  void Write(const QByteArray& bytes) const {
    QFile f(File());
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
  }
  // The "<no file>" marker keeps a missing file from comparing equal to an empty one, and a failed
  // QCOMPARE prints it as it stands.
  QByteArray Read() const {
    QFile f(File());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no file>");
  }
  // Every name in the folder, hidden ones too.
  QStringList Names() const {
    // Hidden and system entries are listed so a leftover temporary file beside servalo.txt shows
    // up. Sorting by name gives the fixed order the QStringList comparisons expect.
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  }
};

// The seven settings globals as one value, so a single QCOMPARE checks them all through the
// defaulted ==.
struct State {
  int32_t tables;
  QString order;
  bool sound;
  int32_t w1Top, w1Left, w2Top, w2Left;
  bool operator==(const State&) const = default;
};

// Snapshot of the globals at the moment of the call; tableOrder is converted from std::string so
// State can hold a QString.
State Current() {
  return {numberOfTables, QString::fromStdString(tableOrder), mySound, window1Top, window1Left, window2Top, window2Left};
}

// QTest frees the returned char* after printing a failed comparison. kDefaults prints as "20
// 'Random' True w1 683,0 w2 40,0", positions as top,left.
char* ToText(const State& s) {
  return QTest::toString(QString("%1 '%2' %3 w1 %4,%5 w2 %6,%7")
                             .arg(s.tables)
                             .arg(s.order)
                             .arg(s.sound ? "True" : "False")
                             .arg(s.w1Top)
                             .arg(s.w1Left)
                             .arg(s.w2Top)
                             .arg(s.w2Left));
}

// What the globals hold after a fresh AppFixture and before LoadSettings, as loads checks first.
const State kStart{0, "", false, 0, 0, 0, 0};
// The state a run with no file ends up in; kDefaultFile is that state as the writer puts it, with
// keys in a fixed order and LF endings.
const State kDefaults{20, "Random", true, 683, 0, 40, 0};
const QByteArray kDefaultFile =
    "#NumberOfTables 20\n#Order Random\n#MySound True\n#Window1Position 683,0\n#Window2Position 40,0\n";

// An earlier file that the writer would never write, so that any rewrite
// shows.
const QByteArray kEarlierFile =
    "' kept by hand\r\n#NumberOfTables 42\r\n#order InOrder\r\n#MySound false\r\n#Window1Position 500,60\r\n";
// The note line is skipped, the lower-case "order" key is accepted, "false" is not taken as true,
// and Window2Position is absent so it stays 0,0.
const State kEarlierState{42, "InOrder", false, 500, 60, 0, 0};

// The state that loading the current preferences folder gives in a fresh run.
State LoadedInFreshRun() {
  // A separate fixture keeps the current file, so this reads what a new start of the application
  // would see. Only the loaded values leave the function.
  AppFixture fx(KeepPrefs);
  LoadSettings();
  return Current();
}

}  // namespace

namespace QTest {
// Lets QCOMPARE print both State values when they differ, through ToText.
template <>
char* toString(const State& s) {
  return ToText(s);
}
}  // namespace QTest

// QtTest runs each private slot as a test, first filling its table from the matching _data slot
// when there is one.
class SettingsTest : public QObject {
  Q_OBJECT

 private slots:
  // ---- Loading

  void loads_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<State>("expected");

    // No file and an empty file differ: only the missing file gives the defaults.
    QTest::newRow("no file: the defaults") << false << QByteArray() << kDefaults;
    QTest::newRow("the file a quit without changes writes") << true << kDefaultFile << kDefaults;
    QTest::newRow("empty file: start values") << true << QByteArray() << kStart;
    // A blank first line makes the loader take none of the lines after it.
    QTest::newRow("first line empty: start values")
        << true << QByteArray("\n#NumberOfTables 5\n#MySound True\n") << kStart;
    QTest::newRow("lacks keys: they keep their start values")
        << true << QByteArray("#NumberOfTables 12\n#Window2Position 100,7\n") << State{12, "", false, 0, 0, 100, 7};
    QTest::newRow("keys in any case")
        << true
        << QByteArray("#numberoftables 7\n#MYSOUND True\n#oRDER InOrder\n#WINDOW1POSITION 10,20\n"
                      "#window2position 30,40\n")
        << State{7, "InOrder", true, 10, 20, 30, 40};
    QTest::newRow("MySound true") << true << QByteArray("#MySound true\n") << State{0, "", true, 0, 0, 0, 0};
    QTest::newRow("MySound TRUE") << true << QByteArray("#MySound TRUE\n") << State{0, "", true, 0, 0, 0, 0};
    // Only "True" in any letter case turns the sound on; "yes", "1", an empty value and a trailing
    // blank all leave it false.
    QTest::newRow("MySound yes") << true << QByteArray("#MySound yes\n") << kStart;
    QTest::newRow("MySound 1") << true << QByteArray("#MySound 1\n") << kStart;
    QTest::newRow("MySound empty") << true << QByteArray("#MySound \n") << kStart;
    QTest::newRow("MySound with a blank after it") << true << QByteArray("#MySound True \n") << kStart;
    // Order is stored byte for byte, neither case-folded nor trimmed; the writer turns these
    // values into "Random" or "InOrder" later.
    QTest::newRow("Order random kept as it stands")
        << true << QByteArray("#Order random\n") << State{0, "random", false, 0, 0, 0, 0};
    QTest::newRow("Order not trimmed")
        << true << QByteArray("#Order  Random \n") << State{0, " Random ", false, 0, 0, 0, 0};
    QTest::newRow("Order any other text")
        << true << QByteArray("#Order Shuffled\n") << State{0, "Shuffled", false, 0, 0, 0, 0};
    // Each key line overwrites the value of the one before, whatever its case, so 9 and "no" win.
    QTest::newRow("later line wins")
        << true << QByteArray("#NumberOfTables 5\n#MySound True\n#numberoftables 9\n#MySound no\n")
        << State{9, "", false, 0, 0, 0, 0};
    QTest::newRow("150 tables stored as they are")
        << true << QByteArray("#NumberOfTables 150\n") << State{150, "", false, 0, 0, 0, 0};
    // Positions are read as top,left; fields after the second are ignored and a missing left
    // becomes 0.
    QTest::newRow("three position fields: the first two")
        << true << QByteArray("#Window1Position 100,200,300\n#Window2Position 5,6,7,8\n")
        << State{0, "", false, 100, 200, 5, 6};
    QTest::newRow("one position field: left 0")
        << true << QByteArray("#Window1Position 100\n") << State{0, "", false, 100, 0, 0, 0};
    QTest::newRow("blank after the comma skipped by the conversion")
        << true << QByteArray("#Window1Position 300, 150\n") << State{0, "", false, 300, 150, 0, 0};
    QTest::newRow("negative positions")
        << true << QByteArray("#Window1Position -20,-1366\n") << State{0, "", false, -20, -1366, 0, 0};
    QTest::newRow("top of 0 stored as 0")
        << true << QByteArray("#Window1Position 0,300\n#Window2Position 0,500\n")
        << State{0, "", false, 0, 300, 0, 500};
    // Out-of-range numbers saturate to the int32 limits rather than wrapping.
    QTest::newRow("positions beyond 32 bits clamped")
        << true << QByteArray("#Window1Position 99999999999,-99999999999\n")
        << State{0, "", false, 2147483647, -2147483647 - 1, 0, 0};
    // Unknown keys, keys without a value and the empty key are all skipped without a message; the
    // valid MySound line after them still counts.
    QTest::newRow("unknown keys, keys without a value, an empty key")
        << true << QByteArray("#Colour blue\n#NumberOfTables\n# 7\n#MySound True\n")
        << State{0, "", true, 0, 0, 0, 0};
    // A line reading "end" stops the loading, so the later 9 never replaces 8.
    QTest::newRow("keys after the end of the settings ignored")
        << true << QByteArray("#NumberOfTables 8\nend\n#NumberOfTables 9\n") << State{8, "", false, 0, 0, 0, 0};

    {
      // The input comes from the test data folder named by SERVALO_TEST_DATA; the row only checks
      // that it loads to the given state without a message.
      QFile found(qEnvironmentVariable("SERVALO_TEST_DATA") + "/settings/fuzz-exponent-overflow.bin");
      QVERIFY(found.open(QIODevice::ReadOnly));
      QTest::newRow("fuzz: exponent beyond any integer")
          << true << found.readAll() << State{0, "", false, 12, 2147483647, 0, 0};
    }

    // The line starting with an apostrophe is a note the loader skips.
    const QByteArray lines[] = {"#NumberOfTables 33", "' a note", "#Order random", "#MySound True",
                                "#Window1Position 11,22", "#Window2Position 44,55"};
    const State full{33, "random", true, 11, 22, 44, 55};
    // Each row builds the same six lines with one line ending, optionally behind the UTF-8 byte
    // order mark, and expects the same state, so a lone CR also separates lines.
    for (const auto& [name, end, bom] : {std::tuple{"LF", "\n", false}, std::tuple{"CR LF", "\r\n", false},
                                          std::tuple{"CR", "\r", false}, std::tuple{"BOM and LF", "\n", true},
                                          std::tuple{"BOM and CR LF", "\r\n", true}}) {
      QByteArray file = bom ? "\xEF\xBB\xBF" : "";
      for (const QByteArray& line : lines) file += line + end;
      QTest::newRow(name) << true << file << full;
    }
  }

  // Comparing with kStart before loading shows that the fixture resets the globals, so the result
  // comes from this file alone. The empty message list shows that loading reports nothing even for
  // odd files.
  void loads() {
    QFETCH(bool, exists);
    QFETCH(QByteArray, file);
    QFETCH(State, expected);
    PrefsFolder prefs;
    if (exists) prefs.Write(file);
    AppFixture fx(KeepPrefs);
    QCOMPARE(Current(), kStart);
    LoadSettings();
    QCOMPARE(Current(), expected);
    QVERIFY(fx.dialogs.messages.empty());
  }

  // A value becomes the number with which it begins, within 32 bits.
  void convertsNumbers_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int32_t>("expected");
    QTest::newRow("whole number") << QByteArray("12") << 12;
    QTest::newRow("leading blanks") << QByteArray("   12") << 12;
    QTest::newRow("leading tab") << QByteArray("\t12") << 12;
    QTest::newRow("plus sign") << QByteArray("+7") << 7;
    QTest::newRow("minus sign") << QByteArray("-3") << -3;
    QTest::newRow("fraction dropped") << QByteArray("1.9") << 1;
    QTest::newRow("negative fraction towards zero") << QByteArray("-1.9") << -1;
    QTest::newRow("point first") << QByteArray(".5") << 0;
    QTest::newRow("point last") << QByteArray("5.") << 5;
    QTest::newRow("exponent") << QByteArray("2.5e1") << 25;
    QTest::newRow("exponent without digits") << QByteArray("3e") << 3;
    QTest::newRow("text after the number") << QByteArray("12 tables") << 12;
    QTest::newRow("no number") << QByteArray("twelve") << 0;
    QTest::newRow("empty") << QByteArray("") << 0;
    QTest::newRow("hexadecimal") << QByteArray("0x10") << 0;
    QTest::newRow("two signs") << QByteArray("+-4") << 0;
    QTest::newRow("largest") << QByteArray("2147483647") << 2147483647;
    QTest::newRow("just below the largest plus one") << QByteArray("2147483647.9") << 2147483647;
    QTest::newRow("beyond the largest") << QByteArray("3000000000") << 2147483647;
    QTest::newRow("smallest") << QByteArray("-2147483648") << -2147483647 - 1;
    QTest::newRow("beyond the smallest") << QByteArray("-3000000000") << -2147483647 - 1;
    QTest::newRow("beyond a double") << QByteArray("1e400") << 2147483647;
    QTest::newRow("beyond a double, negative") << QByteArray("-1e400") << -2147483647 - 1;
    QTest::newRow("below a double") << QByteArray("1e-400") << 0;
    QTest::newRow("exponent beyond any integer") << QByteArray("1e99999999999999999999999") << 2147483647;
    QTest::newRow("negative exponent beyond any integer")
        << QByteArray("0.01e-99999999999999999999999") << 0;
    QTest::newRow("many digits") << "1" + QByteArray(400, '0') << 2147483647;
    QTest::newRow("nan and inf are no numbers") << QByteArray("inf") << 0;
  }

  void convertsNumbers() {
    QFETCH(QByteArray, value);
    QFETCH(int32_t, expected);
    PrefsFolder prefs;
    // The same text goes into the table count and both Window1 fields, so the single value and the
    // comma-split position fields are held to one conversion.
    prefs.Write("#NumberOfTables " + value + "\n#Window1Position " + value + "," + value + "\n");
    AppFixture fx(KeepPrefs);
    LoadSettings();
    QCOMPARE(numberOfTables, expected);
    QCOMPARE(window1Top, expected);
    QCOMPARE(window1Left, expected);
  }

  // ---- Saving, through the one quit path

  void writesBack_data() {
    // written is the exact bytes expected in servalo.txt after the quit.
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("first run, quit without changes") << false << QByteArray() << kDefaultFile;
    // Missing keys keep their start values, yet the positions come out 683,0 and 40,0: a top of 0
    // sends a window to its default place, which is then saved. An empty Order is written as
    // InOrder.
    QTest::newRow("empty file")
        << true << QByteArray()
        << QByteArray("#NumberOfTables 0\n#Order InOrder\n#MySound False\n#Window1Position 683,0\n"
                      "#Window2Position 40,0\n");
    // The note line, the byte order mark and the CR LF endings are dropped, and "random" and
    // "TRUE" come back as Random and True. The third field is dropped and the last NumberOfTables,
    // 7, wins.
    QTest::newRow("unusual but valid file")
        << true
        << QByteArray("\xEF\xBB\xBF' by hand\r\n#numberoftables 150\r\n#ORDER random\r\n#mysound TRUE\r\n"
                      "#Window1Position 300,150,9\r\n#Window2Position 70,30\r\n#NumberOfTables 7\r\n")
        << QByteArray("#NumberOfTables 7\n#Order Random\n#MySound True\n#Window1Position 300,150\n"
                      "#Window2Position 70,30\n");
    // Any Order other than random is written as InOrder, and any MySound other than true is
    // written as False.
    QTest::newRow("other Order and MySound values")
        << true << QByteArray("#NumberOfTables 5\n#Order Shuffled\n#MySound yes\n")
        << QByteArray("#NumberOfTables 5\n#Order InOrder\n#MySound False\n#Window1Position 683,0\n"
                      "#Window2Position 40,0\n");
    // The window system cannot hold these places; with nothing moved, they
    // come back as they were.
    for (const QByteArray& file :
         {QByteArray("#NumberOfTables 3\n#Order InOrder\n#MySound False\n#Window1Position 40000,50000\n"
                     "#Window2Position -40000,-50000\n"),
          QByteArray("#NumberOfTables 3\n#Order Random\n#MySound True\n#Window1Position 2147483647,-2147483648\n"
                     "#Window2Position -2147483648,2147483647\n")})
      QTest::addRow("places beyond the window system: %s", file.split('\n')[3].constData()) << true << file << file;
    // Both tops are 0, so both windows open at their default places and those places are saved.
    QTest::newRow("windows at top 0 go to their default places")
        << true << QByteArray("#NumberOfTables 3\n#Window1Position 0,300\n#Window2Position 0,500\n")
        << QByteArray("#NumberOfTables 3\n#Order InOrder\n#MySound False\n#Window1Position 683,0\n"
                      "#Window2Position 40,0\n");
  }

  // Runs the application's open event and closes the panel, the quit path that saves; prefs was
  // pointed at the folder before the fixture was built.
  void writesBack() {
    QFETCH(bool, exists);
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, written);
    PrefsFolder prefs;
    if (exists) prefs.Write(file);
    AppFixture fx(KeepPrefs);
    fx.app.Event_Open();
    // The announcement window is not open after opening, so the save at quit has to work without
    // it.
    QVERIFY(RuntimeFindOpenWindow(typeid(Window2)) == nullptr);
    Window1Instance().Close();
    QCOMPARE(prefs.Read(), written);
    // Only servalo.txt remains, so the save leaves no temporary file behind.
    QCOMPARE(prefs.Names(), QStringList{"servalo.txt"});
    QVERIFY(fx.dialogs.messages.empty());
    QCOMPARE(fx.dialogs.beeps, 0);
  }

  // What the operator changes during a run reaches the file at quit, and
  // the next run starts with it.
  void changesSurviveToTheNextRun() {
    PrefsFolder prefs;
    {
      AppFixture fx(KeepPrefs);
      fx.app.Event_Open();
      Window1& panel = Window1Instance();
      panel.UpDownArrows1_Up(panel.UpDownArrows1());
      panel.UpDownArrows1_Up(panel.UpDownArrows1());
      QVERIFY(panel.OrderInOrder_Action());
      // After the value is set, the test calls the checkbox handler itself so that it takes the
      // change into the settings.
      panel.SoundCheckBox().Value(false);
      panel.SoundCheckBox_Action(panel.SoundCheckBox());
      panel.Top(400);
      panel.Left(250);
      // A Window2 top of 0 is saved as 0,90, yet the next run opens that window at its default
      // 40,0.
      Window2Instance().Top(0);
      Window2Instance().Left(90);
      Window1Instance().Close();
    }
    QCOMPARE(prefs.Read(), QByteArray("#NumberOfTables 22\n#Order InOrder\n#MySound False\n"
                                      "#Window1Position 400,250\n#Window2Position 0,90\n"));
    AppFixture fx(KeepPrefs);
    fx.app.Event_Open();
    // The globals keep the saved 0,90 even though Window2 shows at 40,0, so a later save writes
    // the place back unchanged.
    QCOMPARE(Current(), (State{22, "InOrder", false, 400, 250, 0, 90}));
    QCOMPARE(Window1Instance().Top(), 400);
    QCOMPARE(Window1Instance().Left(), 250);
    QCOMPARE(Window1Instance().TextField1().Text(), std::string("22"));
    QCOMPARE(Window2Instance().Top(), 40);
    QCOMPARE(Window2Instance().Left(), 0);
  }

  // A place that would show nothing of a window on the screen opens it at
  // its default place, yet with nothing moved the file comes back byte for
  // byte. A place with part of the window on the screen (here one row of
  // the announcement window, and the panel at a negative top) is applied
  // as it was saved.
  void offScreenPlacesOpenAtTheDefaultPlaces_data() {
    QTest::addColumn<QByteArray>("positions");
    QTest::addColumn<QPoint>("panelAt");         // content's top-left on the screen
    QTest::addColumn<QPoint>("announcementAt");
    // QPoint is (left, top), the reverse of the file's top,left, so 683,0 is the panel's default
    // place QPoint(0, 683).
    QTest::newRow("below and right of the screen")
        << QByteArray("#Window1Position 2000,3000\n#Window2Position 2000,3000\n") << QPoint(0, 683) << QPoint(0, 40);
    QTest::newRow("above and left of it")
        << QByteArray("#Window1Position -100,-5000\n#Window2Position -620,-1366\n") << QPoint(0, 683)
        << QPoint(0, 40);
    QTest::newRow("partly on the screen")
        << QByteArray("#Window1Position -20,1300\n#Window2Position 767,-1365\n") << QPoint(1300, -20)
        << QPoint(-1365, 767);
  }
  void offScreenPlacesOpenAtTheDefaultPlaces() {
    QFETCH(QByteArray, positions);
    QFETCH(QPoint, panelAt);
    QFETCH(QPoint, announcementAt);
    const QByteArray file = "#NumberOfTables 3\n#Order InOrder\n#MySound False\n" + positions;
    PrefsFolder prefs;
    prefs.Write(file);
    AppFixture fx(KeepPrefs);
    fx.app.Event_Open();
    Window1& panel = Window1Instance();
    Window2& announcement = Window2Instance();
    // Positions are compared for the content area, which is what the file stores, not the native
    // window's frame.
    QCOMPARE(panel.Content()->mapToGlobal(QPoint(0, 0)), panelAt);
    QCOMPARE(announcement.Content()->mapToGlobal(QPoint(0, 0)), announcementAt);
    panel.Close();
    // Neither window was moved, so the file comes back unchanged although the windows were shown
    // elsewhere.
    QCOMPARE(prefs.Read(), file);
  }

  // A window moved by the window system (a drag, the window manager) is
  // saved where it stands, also when it was given a place the window
  // system cannot hold or one off the screen.
  void movedWindowsSaveWhereTheyStand_data() {
    QTest::addColumn<QByteArray>("positions");
    QTest::newRow("beyond the window system") << QByteArray("#Window1Position 40000,50000\n#Window2Position -40000,-50000\n");
    QTest::newRow("off the screen") << QByteArray("#Window1Position 2000,3000\n#Window2Position 2000,3000\n");
  }
  void movedWindowsSaveWhereTheyStand() {
    QFETCH(QByteArray, positions);
    PrefsFolder prefs;
    prefs.Write("#NumberOfTables 3\n#Order InOrder\n#MySound False\n" + positions);
    AppFixture fx(KeepPrefs);
    fx.app.Event_Open();
    Window1& panel = Window1Instance();
    Window2& announcement = Window2Instance();
    // The panel's content starts this far below the native window's origin, and the saved top is
    // the content's top: moving the native window to (120, 200) saves 200 + menuHeight,120. The
    // announcement window is saved as 60,5 with no such offset.
    const int menuHeight = panel.Content()->mapTo(panel.Native(), QPoint(0, 0)).y();
    panel.Native()->windowHandle()->setPosition(120, 200);
    announcement.Native()->windowHandle()->setPosition(5, 60);
    // The window system applies the move asynchronously, so QTRY_COMPARE waits until the geometry
    // reports it.
    QTRY_COMPARE(panel.Native()->geometry().topLeft(), QPoint(120, 200));
    QTRY_COMPARE(announcement.Native()->geometry().topLeft(), QPoint(5, 60));
    panel.Close();
    QCOMPARE(prefs.Read(), QByteArray("#NumberOfTables 3\n#Order InOrder\n#MySound False\n#Window1Position ") +
                               QByteArray::number(200 + menuHeight) + ",120\n#Window2Position 60,5\n");
  }

  // The new file takes over the earlier one's mode and group, and at no
  // step is any file in the folder open to anyone the earlier one was
  // closed to; a group the process may not give it leaves its own group,
  // without that group's bits. A first file has the mode of any new file.
  void keepsModeAndGroup_data() {
    QTest::addColumn<bool>("earlier");
    QTest::addColumn<uint>("mode");
    QTest::addColumn<uint>("group");
    QTest::addColumn<uint>("umask");
    QTest::addColumn<uint>("keptMode");
    QTest::addColumn<uint>("keptGroup");
    // Group 2000 is added to the process's groups in the test; 3000 is not, which makes it
    // foreign.
    const uint own = MemoryFileSystem::kOwnGroup, other = 2000, foreign = 3000;
    // With no earlier file, a new file gets 0666 minus the umask: 0644 for 022, 0600 for 077.
    QTest::newRow("first file, umask 022") << false << 0u << 0u << 022u << 0644u << own;
    QTest::newRow("first file, umask 077") << false << 0u << 0u << 077u << 0600u << own;
    QTest::newRow("600") << true << 0600u << own << 022u << 0600u << own;
    QTest::newRow("640, another group of the process") << true << 0640u << other << 077u << 0640u << other;
    QTest::newRow("664, another group of the process") << true << 0664u << other << 022u << 0664u << other;
    QTest::newRow("2640, set-group-id") << true << 02640u << other << 022u << 02640u << other;
    QTest::newRow("400, read-only") << true << 0400u << own << 022u << 0400u << own;
    // The process is not in group 3000, so the file stays in its own group and the group bits of
    // 0664 go, leaving 0604.
    QTest::newRow("664, a group the process is not in") << true << 0664u << foreign << 022u << 0604u << own;
  }

  void keepsModeAndGroup() {
    QFETCH(bool, earlier);
    QFETCH(uint, mode);
    QFETCH(uint, group);
    QFETCH(uint, umask);
    QFETCH(uint, keptMode);
    QFETCH(uint, keptGroup);
    // The MemoryFileSystem keeps files, groups and the umask in memory. steps > 0 below shows the
    // save went through it and not the disk.
    MemoryFileSystem fs;
    fs.memberOf.insert(2000);
    fs.umask = umask;
    const std::string path = fs.preferences + "/servalo.txt";
    if (earlier) fs.files[path] = MemoryFileSystem::File("#NumberOfTables 9\n", mode, group);
    int steps = 0;
    QString tooOpen;  // the first file seen more open than the earlier one
    // Called after each change. It counts the steps and records the first file found more open
    // than the earlier file allowed; with no earlier file there is nothing to compare against.
    fs.afterChange = [&] {
      ++steps;
      if (!earlier || !tooOpen.isEmpty()) return;
      for (const auto& [name, f] : fs.files) {
        // Special, owner and other bits of the earlier mode are always allowed, and its group bits
        // only for a file in the earlier group. For 0664 in group 3000, a file in the own group
        // may have at most 0604.
        const uint allowed = (mode & 07707) | (f.group == group ? mode & 070 : 0);
        if (f.mode & ~allowed)
          tooOpen = QString("%1 at mode %2 in group %3 after step %4")
                        .arg(QString::fromStdString(name))
                        .arg(f.mode, 0, 8)
                        .arg(f.group)
                        .arg(steps);
      }
    };
    AppFixture fx(KeepPrefs);
    fx.app.Event_Open();
    Window1Instance().Close();
    QVERIFY(steps > 0);
    QVERIFY2(tooOpen.isEmpty(), qPrintable(tooOpen));
    QCOMPARE(fs.files.size(), size_t(1));
    const MemoryFileSystem::File& saved = fs.files.at(path);
    // The earlier file's 9 was loaded at open and written back, while a first file starts from the
    // default 20.
    QVERIFY(QByteArray::fromStdString(saved.bytes).startsWith(earlier ? "#NumberOfTables 9\n" : "#NumberOfTables 20\n"));
    // Compared as octal strings so a mismatch prints as a readable mode.
    QCOMPARE(QString::number(saved.mode, 8), QString::number(keptMode, 8));
    QCOMPARE(saved.group, keptGroup);
  }

  // A new account has no preferences folder yet: saving makes it.
  void createsMissingFolder() {
    PrefsFolder prefs("new/account/config");
    QVERIFY(!QDir(prefs.path).exists());
    AppFixture fx(KeepPrefs);
    fx.app.Event_Open();
    {
      // A folder that cannot be made: nothing written, nothing said.
      FaultyFileSystem fs;
      // SaveSettings is called directly, without a quit. The recorded steps show it stops at the
      // first failing step and shows no message.
      fs.FailAt(FileStep::CreateFolders);
      SaveSettings();
      QCOMPARE(fs.steps, std::vector<FileStep>{FileStep::CreateFolders});
      QVERIFY(!QDir(prefs.path).exists());
    }
    // The quit then makes the folders and writes the defaults.
    Window1Instance().Close();
    QVERIFY(fx.dialogs.messages.empty());
    QCOMPARE(prefs.Read(), kDefaultFile);
    // The new folder is readable by neither group nor others.
    QCOMPARE(QFile(prefs.path).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
             QFileDevice::Permissions());
  }

  // A settings file that is a link to a file elsewhere stays the same
  // link, and the file it leads to keeps its mode.
  void keepsALinkedFileLinked() {
    PrefsFolder prefs;
    QTemporaryDir elsewhere;
    const QString real = elsewhere.filePath("servalo-real.txt");
    {
      QFile f(real);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("#NumberOfTables 9\n");
    }
    // A mode of 0640 differs from the 0644 that umask 022 would give a new file, so a replaced
    // target would show.
    QCOMPARE(::chmod(QFile::encodeName(real).constData(), 0640), 0);
    QVERIFY(QFile::link(real, prefs.File()));
    const mode_t formerUmask = ::umask(022);
    {
      AppFixture fx(KeepPrefs);
      fx.app.Event_Open();
      QCOMPARE(numberOfTables, 9);
      Window1Instance().Close();
    }
    ::umask(formerUmask);
    QVERIFY(QFileInfo(prefs.File()).isSymLink());
    QCOMPARE(QFileInfo(prefs.File()).symLinkTarget(), real);
    QFile f(real);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The save wrote through the link into the real file, which held 9 before.
    QVERIFY(f.readAll().startsWith("#NumberOfTables 9\n#Order InOrder\n"));
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(real).constData(), &st), 0);
    QCOMPARE(QString::number(st.st_mode & 07777, 8), QString("640"));
    QCOMPARE(prefs.Names(), QStringList{"servalo.txt"});
    // No temporary file is left beside the link's target either.
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"servalo-real.txt"});
  }

  // ---- Saving under faults

  void failedSaveKeepsEarlierFile_data() {
    QTest::addColumn<bool>("earlier");
    QTest::addColumn<FileStep>("step");
    QTest::addColumn<int>("from");
    // from is the occurrence of the step that fails: with Write and 4, the first three lines are
    // written before the failure.
    const std::tuple<FileStep, int, const char*> faults[] = {
        {FileStep::Create, 1, "creating"},     {FileStep::Write, 1, "writing the first line"},
        {FileStep::Write, 4, "writing the fourth line"}, {FileStep::Sync, 1, "syncing"},
        {FileStep::Close, 1, "closing"},       {FileStep::Rename, 1, "renaming"}};
    // Each failure is tried with and without an earlier file, twelve rows in all.
    for (bool earlier : {true, false})
      for (const auto& [step, from, name] : faults)
        QTest::addRow("%s, %s", earlier ? "earlier file" : "no earlier file", name) << earlier << step << from;
  }

  void failedSaveKeepsEarlierFile() {
    QFETCH(bool, earlier);
    QFETCH(FileStep, step);
    QFETCH(int, from);
    PrefsFolder prefs;
    if (earlier) prefs.Write(kEarlierFile);
    {
      AppFixture fx(KeepPrefs);
      fx.app.Event_Open();
      // A save that went through would write 77, so any change to kEarlierFile would show.
      numberOfTables = 77;
      FaultyFileSystem fs;
      fs.FailAt(step, from);
      SaveSettings();
      // The step ran exactly from times, so the save stopped at the failing call and made no
      // further attempt at that step.
      QCOMPARE(std::count(fs.steps.begin(), fs.steps.end(), step), qsizetype(from));
      // The folder sync is never reached after a failure.
      QVERIFY(!fs.steps.empty() && fs.steps.back() != FileStep::SyncFolder);
      QVERIFY(fx.dialogs.messages.empty());
      QCOMPARE(fx.dialogs.beeps, 0);
    }
    if (earlier) {
      QCOMPARE(prefs.Read(), kEarlierFile);
      QCOMPARE(prefs.Names(), QStringList{"servalo.txt"});
      QCOMPARE(LoadedInFreshRun(), kEarlierState);
    } else {
      // With no earlier file, a failed save leaves the folder empty, not even a partial file, and
      // a fresh run falls back to the defaults.
      QCOMPARE(prefs.Names(), QStringList{});
      QCOMPARE(LoadedInFreshRun(), kDefaults);
    }
  }

  // The steps of a good save, in order; once the rename is done the new
  // file stands, even when the folder cannot be synced after it.
  void saveSteps() {
    PrefsFolder prefs;
    prefs.Write(kEarlierFile);
    AppFixture fx(KeepPrefs);
    fx.app.Event_Open();
    FaultyFileSystem fs;
    fs.FailAt(FileStep::SyncFolder);
    SaveSettings();
    // The group and mode are set before any byte is written, then one Write per line for the five
    // lines, then sync, close and the rename over the earlier file.
    const std::vector<FileStep> expected{FileStep::Create, FileStep::Group, FileStep::Mode,  FileStep::Write,
                                         FileStep::Write,  FileStep::Write, FileStep::Write, FileStep::Write,
                                         FileStep::Sync,   FileStep::Close, FileStep::Rename, FileStep::SyncFolder};
    QCOMPARE(fs.steps, expected);
    // Only SyncFolder failed, after the rename, so the new file is in place: the earlier values
    // written in the writer's form.
    QVERIFY(prefs.Read().startsWith("#NumberOfTables 42\n#Order InOrder\n#MySound False\n#Window1Position 500,60\n"));
    QCOMPARE(prefs.Names(), QStringList{"servalo.txt"});
  }

  // A save cut short by the end of the process between writing and
  // renaming leaves the earlier file, and the file it left behind is never
  // read as settings. The test runs itself a second time as the saving
  // process, which stops before the rename and is killed there.
  void killedWhileSaving() {
    // Branch taken only in the child process started below, which runs just this test.
    if (qEnvironmentVariableIsSet("SERVALO_SAVING_CHILD")) {
      qputenv("XDG_CONFIG_HOME", qgetenv("SERVALO_SAVING_CHILD_PREFS"));
      AppFixture fx(KeepPrefs);
      fx.app.Event_Open();
      numberOfTables = 77;
      FaultyFileSystem fs;
      // Before the rename, the child makes the ready file the parent waits for, then sleeps until
      // it is killed. Exit code 3 marks a ready file it could not make.
      fs.beforeStep = [](FileStep step) {
        if (step != FileStep::Rename) return;
        QFile ready(qEnvironmentVariable("SERVALO_SAVING_CHILD"));
        if (!ready.open(QIODevice::WriteOnly)) std::_Exit(3);
        ready.close();
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
      };
      SaveSettings();
      std::_Exit(4);  // never reached: the parent kills this process first
    }

    PrefsFolder prefs;
    prefs.Write(kEarlierFile);
    QTemporaryDir work;
    const QString ready = work.filePath("ready");
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SERVALO_SAVING_CHILD", ready);
    env.insert("SERVALO_SAVING_CHILD_PREFS", prefs.path);
    env.insert("TMPDIR", work.path());  // what the child leaves goes with this test
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The same test binary is started with this test's name, so the child runs only
    // killedWhileSaving with the variables set above.
    child.start(QCoreApplication::applicationFilePath(), {"killedWhileSaving"});
    QVERIFY(child.waitForStarted(60000));
    // Waits until the child reaches the rename or ends, whichever comes first, so a child that
    // ended early is caught by the next check and not by the timeout.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ready) || child.state() == QProcess::NotRunning, 120000);
    QVERIFY2(QFile::exists(ready), "the saving process ended before the rename");

    // The new file is complete beside the earlier one.
    QStringList names = prefs.Names();
    // Besides servalo.txt, exactly one other file: the complete new file the rename would have
    // moved over.
    QCOMPARE(names.size(), 2);
    names.removeAll("servalo.txt");
    QCOMPARE(names.size(), 1);
    QFile left(prefs.path + "/" + names.first());
    QVERIFY(left.open(QIODevice::ReadOnly));
    QVERIFY(left.readAll().startsWith("#NumberOfTables 77\n"));
    left.close();

    child.kill();
    QVERIFY(child.waitForFinished(60000));
    // Killed before the rename, the child ends as a crash, never by its own exits.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    QCOMPARE(prefs.Read(), kEarlierFile);
    QCOMPARE(LoadedInFreshRun(), kEarlierState);

    // The next save is not disturbed by what was left behind, and leaves
    // it while it is fresh: it might be a running copy's save.
    const auto saveInFreshRun = [] {
      AppFixture fx(KeepPrefs);
      fx.app.Event_Open();
      Window1Instance().Close();
    };
    saveInFreshRun();
    QVERIFY(prefs.Read().startsWith("#NumberOfTables 42\n#Order InOrder\n"));
    // The leftover file is still there after the save, since it is fresh and may belong to another
    // running save.
    QCOMPARE(prefs.Names(), (QStringList{names.first(), "servalo.txt"}));

    // Once it has stood for minutes, the next save removes it.
    const timespec then{std::time(nullptr) - 600, 0};
    const timespec times[2] = {then, then};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(left.fileName()).constData(), times, 0), 0);
    saveInFreshRun();
    QCOMPARE(prefs.Names(), QStringList{"servalo.txt"});
  }
};

// SettingsTest is declared in this .cpp, so its meta-object comes from tst_settings.moc included
// below.
SERVALO_TEST_MAIN(SettingsTest)
#include "tst_settings.moc"
