// The quick-start guide: shown 500 ms after the window is built unless
// "guide_seen.flag" exists, and the marker its button writes.
#include <filesystem>
#include <string>
#include <vector>

#include "core/globals.h"
#include "tests/support/test_texts.h"
#include "tests/window/window_fixture.h"
#include "texts/text_set.h"

namespace quillon::test {
namespace {

using std::chrono::milliseconds;
namespace fs = std::filesystem;

// Checks the quick-start guide from its timer to the marker file that decides whether it comes
// back. A test opens the window, waits for a second top-level window to appear, finds its parts by
// widget class, and closes it with the button or as the title bar would. The marker's path is the
// state shared between starts of the window: it has to be free before a window opens for the guide
// to show at all, and tests that expect no guide wait well past its timer.
struct Guide {
  tk::Widget top;
  std::vector<tk::Widget> labels;
  tk::Widget tick_box;
  tk::Widget button;
};

class QuickStartGuideTest : public WindowTest {
 protected:
  // The base set-up has to run first: it puts the marker there, and removing it earlier would have
  // no effect.
  void SetUp() override {
    WindowTest::SetUp();
    fs::remove(flag());  // the fixture keeps the guide away from other tests
  }

  // Built from DATA_DIR at each call, so it follows the folder in use at that moment.
  static fs::path flag() { return DATA_DIR / "guide_seen.flag"; }

  // Searches the children of the main window afresh on each call. Without a guide the result has
  // an invalid top, which lets a wait loop call this until the guide appears.
  static Guide find_guide() {
    Guide guide;
    for (const tk::Widget& w : tk::root().children())
      if (w.widget_class() == "Toplevel") guide.top = w;
    if (!guide.top.valid()) return guide;
    for (const tk::Widget& w : guide.top.children()) {
      const std::string kind = w.widget_class();
      // Labels are told apart by position: index 0 is the heading, index 1 the body.
      if (kind == "Label") guide.labels.push_back(w);
      if (kind == "Checkbutton") guide.tick_box = w;
      if (kind == "Button") guide.button = w;
    }
    return guide;
  }

  // Opens the window and waits for the guide's timer.
  Guide open_with_guide() {
    open_window();
    // EXPECT and not ASSERT, because an ASSERT cannot be used in a function that returns a value.
    // Callers therefore check that top is valid before using the rest.
    EXPECT_TRUE(run_until([] { return find_guide().top.valid(); }, std::chrono::seconds(5)));
    return find_guide();
  }

  // The state lives in a Tcl variable named by the widget; "set" with a name alone reads it.
  static bool ticked(const Guide& guide) { return tk::call({"set", guide.tick_box.cget("-variable")}) == "1"; }
};

TEST_F(QuickStartGuideTest, AppearsHalfASecondAfterTheWindowAsAModalTopmostWindow) {
  // Taken before the window is built, so the measured time includes the building.
  const auto built = std::chrono::steady_clock::now();
  open_window();
  ASSERT_TRUE(run_until([] { return find_guide().top.valid(); }, std::chrono::seconds(5)));
  // The lower bound is 20 ms under the nominal 500 ms to allow for timer inaccuracy; the wait
  // above sets the upper bound.
  EXPECT_GE(std::chrono::steady_clock::now() - built, milliseconds(480));
  Guide guide = find_guide();
  EXPECT_EQ(tk::call({"wm", "title", guide.top.path()}), "Quick Start Guide");
  // The grab sends the application's mouse input to the guide, which is what makes it modal.
  EXPECT_EQ(tk::call({"grab", "current"}), guide.top.path());
  // Tk does not report the real size of a window until it is mapped, so the geometry check has to
  // wait for this.
  run_until([&] { return tk::call({"winfo", "ismapped", guide.top.path()}) == "1"; });
  tk::call({"update"});
  EXPECT_EQ(tk::call({"wm", "attributes", guide.top.path(), "-topmost"}), "1");
  // The first seven characters are the size; the position after them depends on the window
  // manager.
  EXPECT_EQ(tk::call({"wm", "geometry", guide.top.path()}).substr(0, 7), "520x450");

  const tk::Words packed = tk::split_list(tk::call({"pack", "slaves", guide.top.path()}));
  // Exactly the two labels, the box and the button are packed, and the comparisons below fix their
  // order from top to bottom.
  ASSERT_EQ(packed.size(), 4u);
  ASSERT_EQ(guide.labels.size(), 2u);
  EXPECT_EQ(packed[0], guide.labels[0].path());
  EXPECT_EQ(packed[1], guide.labels[1].path());
  EXPECT_EQ(packed[2], guide.tick_box.path());
  EXPECT_EQ(packed[3], guide.button.path());

  EXPECT_EQ(guide.labels[0].cget("-text"), "Welcome to Quillon Downloader v.3!");
  EXPECT_EQ(guide.labels[0].cget("-font"), "Arial 12 bold");
  EXPECT_EQ(guide.labels[0].cget("-foreground"), "#1b4f72");
  EXPECT_EQ(guide.labels[1].cget("-font"), "Arial 10");
  EXPECT_EQ(guide.labels[1].cget("-justify"), "left");
  EXPECT_EQ(guide.labels[1].cget("-wraplength"), "480");
  const std::string body_packing = tk::call({"pack", "info", guide.labels[1].path()});
  EXPECT_NE(body_packing.find("-anchor w"), std::string::npos) << body_packing;
  EXPECT_NE(body_packing.find("-padx 20"), std::string::npos) << body_packing;
  EXPECT_EQ(guide.tick_box.cget("-text"), "Do not show this message again");
  EXPECT_EQ(guide.tick_box.cget("-font"), "Arial 9");
  // The box starts ticked, so pressing the button without touching anything else writes the
  // marker.
  EXPECT_TRUE(ticked(guide));
  EXPECT_EQ(guide.button.cget("-text"), "Got it, let's get started!");
  EXPECT_EQ(guide.button.cget("-background"), "#27ae60");
  EXPECT_EQ(guide.button.cget("-foreground"), "white");
  EXPECT_EQ(guide.button.cget("-font"), "Arial 10 bold");
}

TEST_F(QuickStartGuideTest, TheBodyHasSixParagraphsInEveryEdition) {
  for (const TextSet* set : {&TEXTS_EN, &TEXTS_FR, &TEXTS_DE, &TEXTS_GR}) {
    // Set before the window opens, because the guide takes its texts when it is built, and kept
    // until the window of this round is closed.
    ScopedTexts edition(*set);
    Guide guide = open_with_guide();
    ASSERT_TRUE(guide.top.valid());
    EXPECT_EQ(tk::call({"wm", "title", guide.top.path()}), set->guide_title);
    // One blank line between the parts gives six paragraphs: an introduction, four steps and a
    // closing one.
    const std::string expected = std::string(set->guide_intro) + "\n\n" + std::string(set->guide_step1) + "\n\n" +
                                 std::string(set->guide_step2) + "\n\n" + std::string(set->guide_step3) + "\n\n" +
                                 std::string(set->guide_step4) + "\n\n" + std::string(set->guide_outro);
    EXPECT_EQ(guide.labels[1].cget("-text"), expected);
    // The step numbers are part of the translated texts and are not added by the window, so each
    // edition has to carry them.
    EXPECT_EQ(set->guide_step1.substr(0, 3), "1. ");
    EXPECT_EQ(set->guide_step4.substr(0, 3), "4. ");
    EXPECT_EQ(guide.button.cget("-text"), set->guide_got_it);
    // Closing without the guide's button leaves no marker, so the next edition gets its guide as
    // well.
    close_window();
  }
}

struct CloseCase {
  const char* name;
  bool keep_tick;     // the tick box left set
  bool with_button;   // closed with the button, else with the title bar
  bool marker;        // "guide_seen.flag" written
};

// Makes googletest print the case's name instead of the bytes of the struct.
void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }

class GuideCloseTest : public QuickStartGuideTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(GuideCloseTest, WritesTheMarkerOnlyFromTheButtonWithTheTickSet) {
  const CloseCase& c = GetParam();
  Guide guide = open_with_guide();
  ASSERT_TRUE(guide.top.valid());
  // The box starts ticked, so one press clears it.
  if (!c.keep_tick) invoke(guide.tick_box);
  if (c.with_button)
    invoke(guide.button);
  else
    guide.top.destroy();  // the title bar's close button
  run_for(milliseconds(50));
  EXPECT_FALSE(guide.top.exists());
  // A grab left behind would keep the main window from taking clicks after the guide is gone.
  EXPECT_EQ(tk::call({"grab", "current"}), "");
  if (c.marker) {
    EXPECT_EQ(read_text(flag()), "seen");
  } else {
    EXPECT_FALSE(fs::exists(flag()));
  }

  // The next start of the window.
  close_window();
  open_window();
  // Longer than the 500 ms timer, so a guide that is due would have appeared by now.
  run_for(milliseconds(900));
  EXPECT_EQ(find_guide().top.valid(), !c.marker);
}

// The name becomes the end of the test's name, so it may hold letters, digits and underscores but
// no blanks.
INSTANTIATE_TEST_SUITE_P(Closings, GuideCloseTest,
                         ::testing::Values(CloseCase{"ButtonWithTick", true, true, true},
                                           CloseCase{"ButtonWithoutTick", false, true, false},
                                           CloseCase{"TitleBarWithTick", true, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// What counts is that something exists at the path: an empty file, other text and even a folder
// all keep the guide away.
TEST_F(QuickStartGuideTest, AnythingAtTheMarkersPathKeepsTheGuideAway) {
  for (const char* content : {"", "seen", "something else"}) {
    SCOPED_TRACE(std::string("marker '") + content + "'");
    write_text(flag(), content);
    open_window();
    run_for(milliseconds(900));
    EXPECT_FALSE(find_guide().top.valid());
    close_window();
  }
  // A folder cannot be created while a file of the same name exists.
  fs::remove(flag());
  fs::create_directory(flag());
  open_window();
  run_for(milliseconds(900));
  EXPECT_FALSE(find_guide().top.valid());
}

TEST_F(QuickStartGuideTest, AMarkerThatCannotBeWrittenIsLoggedAndTheGuideClosesAnyway) {
  Guide guide = open_with_guide();
  ASSERT_TRUE(guide.top.valid());
  // Something that cannot be opened for writing, even by root, takes the marker's place.
  fs::create_directory(flag());
  invoke(guide.button);
  EXPECT_FALSE(guide.top.exists());
  EXPECT_TRUE(fs::is_directory(flag()));
  const std::string log = read_text(LOG_FILE);
  EXPECT_NE(log.find(" | WARNING | close_guide | Unable to save guide choice."), std::string::npos) << log;
  // The failure goes to the log file alone: no line in the window's log and no message box.
  EXPECT_TRUE(log_messages().empty());
  EXPECT_TRUE(boxes_.empty());
}

}  // namespace
}  // namespace quillon::test
