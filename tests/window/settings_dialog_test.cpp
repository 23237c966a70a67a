// The settings dialog, opened from the window's settings button.
#include <filesystem>
#include <string>
#include <vector>

#include "core/config_file.h"
#include "core/globals.h"
#include "tests/window/window_fixture.h"
#include "window/tk.h"

namespace quillon::test {
namespace {

// The dialog's widgets, found as the user sees them.
struct Dialog {
  // Not valid when no dialog is open; the other widgets are then unset too.
  tk::Widget top;
  std::vector<tk::Widget> labels;
  tk::Widget interval;
  tk::Widget timeout;
  tk::Widget times;
  tk::Widget save;  // not valid when the opening failed before it was built
};

// Each test starts with the main window open and its settings button enabled, but with no dialog
// yet, so the configuration file can still be changed before the dialog reads it.
class SettingsDialogTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    open_window();
    // The settings button is enabled once both login entries hold text.
    app_->u_ent.invoke_subcommand("insert", {"0", kUser});
    app_->p_ent.invoke_subcommand("insert", {"0", kPassword});
    // Called directly so that the button is enabled now and not at the next timed poll; Tk ignores
    // the invoking of a disabled button.
    app_->poll_background_status();
  }

  // Presses the settings button (the last widget of step 2) and finds the dialog.
  Dialog open_dialog() {
    invoke(app_->f2.children().back());
    return find_dialog();
  }

  // Also usable without pressing the button, for a dialog whose opening broke off. Widgets that
  // were not built stay invalid in the result.
  static Dialog find_dialog() {
    Dialog dialog;
    for (const tk::Widget& w : tk::root().children())
      if (w.widget_class() == "Toplevel") dialog.top = w;
    if (!dialog.top.valid()) return dialog;
    std::vector<tk::Widget> entries;
    for (const tk::Widget& w : dialog.top.children()) {
      const std::string kind = w.widget_class();
      if (kind == "Label") dialog.labels.push_back(w);
      if (kind == "TEntry") entries.push_back(w);
      if (kind == "Button") dialog.save = w;
    }
    // The three entries have the same class and are told apart by their order alone: interval,
    // timeout, times. The size checks allow for a dialog built in part.
    if (entries.size() > 0) dialog.interval = entries[0];
    if (entries.size() > 1) dialog.timeout = entries[1];
    if (entries.size() > 2) dialog.times = entries[2];
    return dialog;
  }

  static std::string text_of(const tk::Widget& entry) { return entry.invoke_subcommand("get"); }
  static void replace_text(const tk::Widget& entry, const std::string& text) {
    // Inserting does not replace: without the delete, "1200" put in front of "3600" would read
    // "12003600".
    entry.invoke_subcommand("delete", {"0", "end"});
    entry.invoke_subcommand("insert", {"0", text});
  }

  // The three Network values as "config.ini" holds them now.
  static std::vector<std::string> stored() {
    // A fresh object reads the file itself, so the result shows what was written and not what CONF
    // holds in memory. A missing key comes back as "-".
    Config file;
    file.read_file(CONFIG_FILE);
    return {file.get("Network", "interval_seconds", "-"), file.get("Network", "timeout", "-"),
            file.get("Network", "specific_times", "-")};
  }
};

TEST_F(SettingsDialogTest, IsBuiltWidgetByWidgetAsAModalDialog) {
  Dialog dialog = open_dialog();
  ASSERT_TRUE(dialog.top.valid());
  EXPECT_EQ(tk::call({"wm", "title", dialog.top.path()}), "Application Settings");
  EXPECT_EQ(tk::call({"wm", "attributes", dialog.top.path(), "-topmost"}), "1");
  EXPECT_EQ(tk::call({"grab", "current"}), dialog.top.path());
  EXPECT_EQ(tk::call({"winfo", "parent", dialog.top.path()}), ".");
  // The size is not settled until the window is mapped, so the geometry check below waits for it.
  run_until([&] { return tk::call({"winfo", "ismapped", dialog.top.path()}) == "1"; });
  tk::call({"update"});
  EXPECT_EQ(tk::call({"wm", "geometry", dialog.top.path()}).substr(0, 7), "400x300");

  // Packed in this order, from the top.
  const tk::Words packed = tk::split_list(tk::call({"pack", "slaves", dialog.top.path()}));
  // Five labels, three entries and the save button.
  ASSERT_EQ(packed.size(), 9u);
  const std::vector<std::string> label_texts{"Check Interval (Seconds):", "*Minimum limit: 900 seconds (15 minutes)",
                                             "Timeout:", "*Limits: 10 to 120 seconds",
                                             "Specific Times (comma separated):"};
  // Stops on a wrong count before the loop indexes both lists.
  ASSERT_EQ(dialog.labels.size(), label_texts.size());
  for (std::size_t i = 0; i < label_texts.size(); ++i) EXPECT_EQ(dialog.labels[i].cget("-text"), label_texts[i]);
  EXPECT_EQ(dialog.labels[0].cget("-font"), "Arial 9 bold");
  EXPECT_EQ(dialog.labels[1].cget("-font"), "Arial 7");
  EXPECT_EQ(dialog.labels[1].cget("-fg"), "gray");
  // Tk gives uneven padding as a pair in braces, here 15 above and 0 below.
  EXPECT_EQ(tk::call({"pack", "info", dialog.labels[0].path()}).find("-pady {15 0}") != std::string::npos, true);
  EXPECT_EQ(tk::call({"pack", "info", dialog.labels[2].path()}).find("-pady {10 0}") != std::string::npos, true);
  EXPECT_EQ(dialog.interval.cget("-justify"), "center");
  EXPECT_EQ(dialog.times.cget("-width"), "40");
  EXPECT_EQ(text_of(dialog.interval), "3600");
  EXPECT_EQ(text_of(dialog.timeout), "15");
  EXPECT_EQ(text_of(dialog.times), "16:01, 18:10, 23:59");
  EXPECT_EQ(packed.back(), dialog.save.path());
  EXPECT_EQ(dialog.save.cget("-text"), "Save Settings");
  EXPECT_EQ(dialog.save.cget("-bg"), "#27ae60");
  EXPECT_EQ(dialog.save.cget("-fg"), "white");
  EXPECT_EQ(dialog.save.cget("-font"), "Arial 9 bold");
  EXPECT_EQ(tk::call({"pack", "info", dialog.save.path()}).find("-pady 15") != std::string::npos, true);
}

TEST_F(SettingsDialogTest, OpeningReReadsTheFileAndShowsItsTextsAsTheyAre) {
  // Written by hand (or by the other process) after the window started.
  Config changed;
  changed.read_file(CONFIG_FILE);
  changed.set("Network", "interval_seconds", "600");
  changed.set("Network", "timeout", "0030");
  changed.set("Network", "specific_times", "9:5,18:10");
  // By hand, with one blank more before a value: the reader strips it.
  std::string text = changed.write_string("\n");
  text.replace(text.find("timeout = "), 10, "timeout =  ");
  write_text(CONFIG_FILE, text);
  Dialog dialog = open_dialog();
  EXPECT_EQ(text_of(dialog.interval), "600");
  EXPECT_EQ(text_of(dialog.timeout), "0030");
  EXPECT_EQ(text_of(dialog.times), "9:5,18:10");
}

TEST_F(SettingsDialogTest, MissingKeysShowTheirFallbacks) {
  Config file;
  file.read_file(CONFIG_FILE);
  file.replace_section("Network", {});
  write_config_file(file);
  // The copy in memory is emptied as well, so the texts shown below can come from neither the file
  // nor CONF.
  CONF = file;
  Dialog dialog = open_dialog();
  EXPECT_EQ(text_of(dialog.interval), "3600");
  EXPECT_EQ(text_of(dialog.timeout), "15");
  EXPECT_EQ(text_of(dialog.times), "16:01, 18:10, 23:59");
}

struct SaveCase {
  const char* name;
  std::string interval, timeout, times;
  std::string error;                 // empty: saved
  std::vector<std::string> stored;   // interval, timeout, times in the file afterwards
};

// Makes googletest print the case's name instead of the bytes of the struct.
void PrintTo(const SaveCase& c, std::ostream* out) { *out << c.name; }

class SettingsSaveTest : public SettingsDialogTest, public ::testing::WithParamInterface<SaveCase> {};

// An empty error text marks a case that must save and close the dialog. Otherwise the dialog stays
// open with the typed text, and the file keeps its values.
TEST_P(SettingsSaveTest, ValidatesAndStoresTheThreeValues) {
  const SaveCase& c = GetParam();
  // Taken before the dialog opens, as the state a refused save has to leave untouched.
  const std::vector<std::string> before = stored();
  Dialog dialog = open_dialog();
  replace_text(dialog.interval, c.interval);
  replace_text(dialog.timeout, c.timeout);
  replace_text(dialog.times, c.times);
  invoke(dialog.save);

  ASSERT_EQ(boxes_.size(), 1u);
  // The message box belongs to the dialog and not to the main window, which lies behind the
  // topmost dialog.
  EXPECT_EQ(boxes_[0].parent, dialog.top.path());
  if (c.error.empty()) {
    EXPECT_EQ(boxes_[0].title, "Success");
    EXPECT_EQ(boxes_[0].icon, "info");
    EXPECT_EQ(boxes_[0].message, "Settings saved successfully!");
    EXPECT_FALSE(dialog.top.exists());
    EXPECT_EQ(stored(), c.stored);
    // The file and the settings in memory have to agree after a save, since the running window
    // goes on using CONF.
    EXPECT_EQ(CONF.get("Network", "specific_times"), c.stored[2]);
  } else {
    EXPECT_EQ(boxes_[0].title, "Error");
    EXPECT_EQ(boxes_[0].icon, "error");
    EXPECT_EQ(boxes_[0].message, c.error);
    EXPECT_TRUE(dialog.top.exists());
    // The dialog must still be modal after the error box has closed.
    EXPECT_EQ(tk::call({"grab", "current"}), dialog.top.path());
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(text_of(dialog.times), c.times);
  }
}

const std::string kTooClose = "Scheduled times must be at least 15 minutes apart!";
// For the gap across midnight: 23:50 and 00:01 are far apart within one day, but only 11 minutes
// apart from one day to the next.
const std::string kMidnight = "The last and first time of the day must be at least 15 minutes apart!";
const std::string kFormat = "The time format is incorrect.\nExample: 16:01, 18:10";

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsSaveTest,
    ::testing::Values(
        SaveCase{"Defaults", "3600", "15", "16:01, 18:10, 23:59", "", {"3600", "15", "16:01, 18:10, 23:59"}},
        SaveCase{"RaisedAndPadded", "899", "5", "9:5", "", {"900", "10", "09:05"}},
        SaveCase{"NegativeAndTooLong", "-5", "500", "18:10, 16:01", "", {"900", "120", "18:10, 16:01"}},
        SaveCase{"LeadingZeroAndBlanks", "0950", " 30 ", "16:01,, 18:10", "", {"950", "30", "16:01, 18:10"}},
        SaveCase{"HugeIntervalKeptAsTyped", "+0099999999999999999999", "15", "12:00", "",
                 {"99999999999999999999", "15", "12:00"}},
        SaveCase{"NotWholeNumbersKeepTheirValues", "abc", "900.5", "12:00", "", {"3600", "15", "12:00"}},
        SaveCase{"OnlyCommas", "3600", "15", " , ,, ", "", {"3600", "15", ""}},
        SaveCase{"NoTimes", "3600", "15", "", "", {"3600", "15", ""}},
        SaveCase{"ExactlyFifteenMinutes", "3600", "15", "16:01, 16:16", "", {"3600", "15", "16:01, 16:16"}},
        SaveCase{"ExactlyFifteenOverMidnight", "3600", "15", "00:00, 23:45", "", {"3600", "15", "00:00, 23:45"}},
        SaveCase{"TooClose", "1200", "15", "16:01, 16:10", kTooClose, {}},
        SaveCase{"SameTimeTwice", "3600", "15", "12:00, 12:00", kTooClose, {}},
        SaveCase{"TooCloseOverMidnight", "3600", "15", "23:50, 00:01", kMidnight, {}},
        SaveCase{"HourOutOfRange", "3600", "15", "24:00", kFormat, {}},
        SaveCase{"NoColon", "3600", "15", "12", kFormat, {}},
        SaveCase{"Seconds", "3600", "15", "12:30:00", kFormat, {}},
        SaveCase{"Letters", "3600", "15", "ab:cd", kFormat, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The interval is put into CONF before the times are checked, so a refused save can leave a new
// interval in memory while the file still holds the old one.
TEST_F(SettingsDialogTest, AValueAcceptedBeforeATimeErrorIsSavedByTheNextSave) {
  Dialog dialog = open_dialog();
  replace_text(dialog.interval, "1200");
  replace_text(dialog.times, "16:01, 16:10");
  invoke(dialog.save);
  // Nothing written; the interval is held in memory only.
  EXPECT_EQ(stored()[0], "3600");
  EXPECT_EQ(CONF.get("Network", "interval_seconds"), "1200");

  // Not a whole number, so the save keeps the value in memory. That is the 1200 of the refused
  // attempt and not the 3600 still in the file, and this save writes it.
  replace_text(dialog.interval, "abc");
  replace_text(dialog.times, "16:01");
  invoke(dialog.save);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[1].title, "Success");
  EXPECT_EQ(stored(), (std::vector<std::string>{"1200", "15", "16:01"}));
}

TEST_F(SettingsDialogTest, AnEndpointRefreshWrittenWhileTheDialogIsOpenSurvivesTheSave) {
  Dialog dialog = open_dialog();
  // The service's endpoint refresh, from its own settings object, meanwhile.
  Config service_conf;
  // A separate object stands for the other process; changing CONF here would hide a save that
  // writes back old endpoints.
  service_conf.read_file(CONFIG_FILE);
  update_config_file(service_conf, {{"Endpoints", "url_zips_sub", "https://mirror.example/zips/"}});

  // The dialog opened before the endpoint changed, so the save has to keep an entry it had not
  // seen when it read the file.
  replace_text(dialog.interval, "1800");
  invoke(dialog.save);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].title, "Success");
  Config file;
  file.read_file(CONFIG_FILE);
  EXPECT_EQ(file.get("Endpoints", "url_zips_sub"), "https://mirror.example/zips/");
  EXPECT_EQ(file.get("Network", "interval_seconds"), "1800");
  // The save also brings the new endpoint into memory, so the window does not go on with the old
  // one.
  EXPECT_EQ(CONF.get("Endpoints", "url_zips_sub"), "https://mirror.example/zips/");
}

TEST_F(SettingsDialogTest, AFailedWriteKeepsTheDialogOpenWithTheReason) {
  // Opened while the file is still good, because opening reads it and the trouble is meant for the
  // save.
  Dialog dialog = open_dialog();
  // A folder where the file should be: it cannot be replaced.
  std::filesystem::remove(CONFIG_FILE);
  // Creates the folder and one inside it; a folder that is not empty cannot be replaced by a file,
  // whatever the user's rights.
  std::filesystem::create_directories(CONFIG_FILE / "in-the-way");
  invoke(dialog.save);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].title, "Error");
  // Searching backwards from position 0 can match at the start alone, so this tests the beginning
  // of the message.
  EXPECT_EQ(boxes_[0].message.rfind("Unable to save:\n", 0), 0u) << boxes_[0].message;
  // Some text must follow the heading: the reason itself, whose wording depends on the system and
  // is not compared.
  EXPECT_GT(boxes_[0].message.size(), std::string("Unable to save:\n").size());
  EXPECT_TRUE(dialog.top.exists());
}

TEST_F(SettingsDialogTest, ClosingWithTheTitleBarSavesNothingAndLeavesNoCommandBehind) {
  const std::vector<std::string> before = stored();
  Dialog dialog = open_dialog();
  // Read now, because the widget cannot be asked for it once it has been destroyed.
  const std::string save_command = dialog.save.cget("-command");
  replace_text(dialog.interval, "1800");
  dialog.top.destroy();  // what the title bar's close button does
  run_for(std::chrono::milliseconds(50));
  EXPECT_EQ(stored(), before);
  EXPECT_TRUE(boxes_.empty());
  // "info commands" gives an empty result for a name that no longer exists. A command left behind
  // would add one more to the interpreter each time a dialog is closed this way.
  EXPECT_EQ(tk::call({"info", "commands", save_command}), "");
  EXPECT_EQ(tk::call({"grab", "current"}), "");
}

TEST_F(SettingsDialogTest, AMalformedFileStopsTheOpeningWithoutASaveButton) {
  write_text(CONFIG_FILE, "[Network]\nthis line has no equals sign\n");
  // Called directly and not through the button, so that the exception reaches the test instead of
  // passing through Tk's event handling.
  EXPECT_THROW(app_->open_settings_window(), ConfigError);
  Dialog dialog = find_dialog();
  // The window is created and takes the grab before the file is read, so it remains after the
  // error, without entries or a save button.
  ASSERT_TRUE(dialog.top.valid());
  EXPECT_FALSE(dialog.save.valid());
  EXPECT_FALSE(dialog.interval.valid());
  EXPECT_EQ(tk::call({"grab", "current"}), dialog.top.path());
}

}  // namespace
}  // namespace quillon::test
