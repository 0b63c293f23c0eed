/*
 * Shows the full-width call-up display: a white rectangle with a black border holding two
 * transparent canvases. The upper canvas paints "TABLE" and currentTable, and the lower one a
 * fixed line-up request. The window keeps no state of its own. Window1 sets currentTable and
 * refreshes Banner1 on each advance, and records this window's place on close.
 */
#include "calling/Window2.h"

#include "calling/CallingState.h"
#include "platform/Text.h"
#include "shell/DesignValues.h"

Window2& Window2Instance() { return RuntimeWindowInstance<Window2>(); }

void Window2::Layout() {
  RuntimeMassPropertySetter(*this, FixedWindowDesign("", 1366, 643, 0, false));
}

namespace {

// The window's default place: above the control panel on a 1366 x 768 screen.
constexpr int32_t kHomeTop = 40, kHomeLeft = 0;

}  // namespace

void Window2::Event_Open() {
  // Also where the window stands when the saved place would show none of it.
  Window2Instance().HomePlace(kHomeTop, kHomeLeft);
  // The saved place is applied first and replaced by the home place when window2Top is 0, the
  // value that stands for none saved.
  Window2Instance().Top(window2Top);
  Window2Instance().Left(window2Left);
  if (window2Top == 0) {
    Window2Instance().Top(kHomeTop);
    Window2Instance().Left(kHomeLeft);
  }
  // Set after placing; the 620 height overrides the 643 that Layout gives.
  Window2Instance().Width(1366);
  Window2Instance().Height(620);
}

void Window2::CreateControls() { CreateControls0(); }

namespace {

// What the rectangle and both banners have in common.
DesignBlock CommonControlValues(const char* parent, int32_t left, int32_t top, int32_t width, int32_t height,
                                int32_t tab) {
  DesignBlock b = ControlDesign(left, top, width, height, tab, parent);
  b.Bool("TabStop", true);
  return b;
}

DesignBlock BannerValues(int32_t top, int32_t tab) {
  // Each banner spans the full 1366 width and is 153 high inside Rectangle1; only the top and tab
  // order differ.
  DesignBlock b = CommonControlValues("Rectangle1", 0, top, 1366, 153, tab);
  b.Bool("Transparent", true)
      .Bool("EraseBackground", true)
      .Bool("DoubleBuffer", false)
      .Bool("AcceptFocus", false)
      .Bool("AcceptTabs", false)
      .Bool("UseFocusRing", true);
  return b;
}

}  // namespace

void Window2::CreateControls0() {
  AddControl(New<::Rectangle>(), "Rectangle1");
  {
    // Top level, with an empty parent, and the parent of both banners.
    DesignBlock b = CommonControlValues("", 0, 0, 1366, 645, 0);
    b.Col("FillColor", 0xFFFFFF).Col("TopLeftColor", 0x000000).Col("BottomRightColor", 0x000000).Int("BorderWidth", 1);
    RuntimeMassPropertySetter(ControlByName("Rectangle1"), b);
  }

  AddControl(New<Canvas>(), "Banner1");
  RuntimeMassPropertySetter(ControlByName("Banner1"), BannerValues(79, 0));
  RuntimeAddEventHandler(ControlByName("Banner1"), "Paint",
                         RuntimeCreateDelegate(this, &Window2::Banner1_Paint, "( Canvas, Graphics, Rect() )"));

  AddControl(New<Canvas>(), "Banner2");
  RuntimeMassPropertySetter(ControlByName("Banner2"), BannerValues(357, 1));
  RuntimeAddEventHandler(ControlByName("Banner2"), "Paint",
                         RuntimeCreateDelegate(this, &Window2::Banner2_Paint, "( Canvas, Graphics, Rect() )"));
}

::Rectangle& Window2::Rectangle1() { return ControlCast<::Rectangle>(ControlByName("Rectangle1")); }
Canvas& Window2::Banner1() { return ControlCast<Canvas>(ControlByName("Banner1")); }
Canvas& Window2::Banner2() { return ControlCast<Canvas>(ControlByName("Banner2")); }

// Both banners draw from the shared state at the moment they are painted.
void Window2::Banner1_Paint(Canvas&, Graphics& g, const std::vector<Rect>&) {
  g.Bold = true;
  g.Italic = false;
  g.TextFont = "Helvetica";
  g.TextSize = 120;
  const std::string number = StringStrInt32(currentTable);
  // A one-digit number draws further right. For example, table 7 starts at 437 and table 12 at
  // 408; three or more digits also use 408.
  if (Len(number) == 1)
    g.DrawString("TABLE " + number, 437, 150, 0, false);
  else
    g.DrawString("TABLE " + number, 408, 150, 0, false);
}

void Window2::Banner2_Paint(Canvas&, Graphics& g, const std::vector<Rect>&) {
  g.Bold = true;
  g.Italic = false;
  g.TextFont = "Helvetica";
  g.TextSize = 80;
  g.DrawString("Please line up now.", 314, 100, 0, false);
}
