// Saving the login to "creds.dat" and loading it when the window is built.
#include <thread>

#include "core/globals.h"
#include "tests/window/window_fixture.h"

namespace quillon::test {
namespace {

using Names = std::vector<std::string>;

class LoginStoreTest : public WindowTest {};

// A member missing from the record falls back on its own: without "path" the configured default
// folder is used and the rest still loads. JSON that is not an object counts as an empty record.
// The selection keeps the file's order, so "b.zip" stays ahead of "a.zip".
TEST_F(LoginStoreTest, LoadFillsTheWindowFromTheFile) {
  struct Case {
    const char* what;
    std::string record;  // the file's JSON, encrypted for this machine; "" = no file
    std::string user, password, folder;
    Names selection;
  };
  const std::string default_folder = CONF.get("Storage", "default_data_dir");
  const Case cases[] = {
      {"whole record", R"({"u": "bob", "p": "pw", "path": "/srv/q", "sel": ["a.zip"], "clean": true})", "bob", "pw",
       "/srv/q", {"a.zip"}},
      {"no path", R"({"u": "bob", "p": "pw", "sel": ["b.zip", "a.zip"]})", "bob", "pw", default_folder,
       {"b.zip", "a.zip"}},
      {"no members", R"({})", "", "", default_folder, {}},
      {"no file", "", "", "", default_folder, {}},
      {"not an object", R"(["u", "p"])", "", "", default_folder, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the previous case's file; the "no file" case depends on it, as it writes none itself.
    std::filesystem::remove(DATA_DIR / "creds.dat");
    if (!c.record.empty()) write_text(DATA_DIR / "creds.dat", get_hardware_fernet().encrypt(c.record));
    // Built directly, so the checks below see what the constructor alone has loaded.
    app_ = std::make_unique<QLNVellApp>(tk::root());
    EXPECT_EQ(app_->u_ent.invoke_subcommand("get"), c.user);
    EXPECT_EQ(app_->p_ent.invoke_subcommand("get"), c.password);
    EXPECT_EQ(app_->dl_path_var.get(), c.folder);
    EXPECT_EQ(app_->saved_sel, c.selection);
    close_window();
  }
}

TEST_F(LoginStoreTest, AForeignFileLeavesTheWindowEmpty) {
  // The key has the proper length of 32 bytes but is not this machine's, so the token is well
  // formed and fails only when it is decrypted.
  write_text(DATA_DIR / "creds.dat", Fernet(urlsafe_b64encode(std::string(32, 'k'))).encrypt(R"({"u": "bob", "p": "pw"})"));
  open_window();
  EXPECT_EQ(app_->u_ent.invoke_subcommand("get"), "");
  EXPECT_TRUE(app_->saved_sel.empty());
}

// The boxes are ticked in the order 2, 0, yet the names are saved in table order, "a.zip" before
// "c.zip". Trimming applies to the saved user name and not to the text in the entry.
TEST_F(LoginStoreTest, SaveWritesTheTrimmedLoginFolderAndTicks) {
  serve_package_list({{"a.zip", ""}, {"b.zip", ""}, {"c.zip", ""}});
  open_window();
  log_in_fields("  " + std::string(kUser) + " ", kPassword);
  app_->dl_path_var.set("/srv/market data");
  fetch_packages();
  app_->vars.at(2).second.set_bool(true);
  app_->vars.at(0).second.set_bool(true);
  app_->save_creds();
  const Json saved = saved_login();
  EXPECT_EQ(saved, Json::parse(R"({"u": "alice", "p": "Secret-1", "path": "/srv/market data",
                                   "sel": ["a.zip", "c.zip"], "clean": true})"));
  EXPECT_EQ(app_->saved_sel, (Names{"a.zip", "c.zip"}));
  EXPECT_EQ(app_->u_ent.invoke_subcommand("get"), "  alice ");  // the entry keeps its blanks
}

TEST_F(LoginStoreTest, SaveTrimsUnicodeWhiteSpaceAsTheLoginCheckDoes) {
  open_window();
  app_->u_ent.invoke_subcommand("insert", {"0", "\u2002" + std::string(kUser) + "\u00A0"});
  app_->p_ent.invoke_subcommand("insert", {"0", std::string(kPassword) + "\u3000\u00A0"});
  app_->save_creds();
  const Json saved = saved_login();
  EXPECT_EQ(saved["u"], kUser);
  EXPECT_EQ(saved["p"], kPassword);
}

// Without a fetched table there are no ticks to read, so the loaded names must pass through
// instead of being replaced by an empty list. The saved user and password are blank, which keeps
// the start-up check from running.
TEST_F(LoginStoreTest, BeforeAnyTableTheLoadedSelectionIsSaved) {
  save_login({"", "", "/data", {"x.zip", "y.zip"}, std::nullopt});
  open_window();
  log_in_fields();
  app_->save_creds();
  EXPECT_EQ(saved_login()["sel"], Json({"x.zip", "y.zip"}));
}

TEST_F(LoginStoreTest, ASaveFromAWorkerReadsTheWindowOnTheMainThread) {
  serve_package_list({{"a.zip", ""}});
  open_window();
  log_in_fields();
  fetch_packages();
  app_->vars.at(0).second.set_bool(true);
  std::atomic<bool> done = false;
  std::thread worker([&] {
    app_->save_creds();
    done = true;
  });
  // The worker's save needs the main thread to read the window, so events must be served until it
  // is done. Joining first would leave both threads waiting for each other.
  ASSERT_TRUE(run_until([&] { return done.load(); }));
  worker.join();
  EXPECT_EQ(saved_login()["sel"], Json({"a.zip"}));
}

// The bad setting must stop the save before the file appears, so the test looks for the exception
// and for the absence of "creds.dat".
TEST_F(LoginStoreTest, ANonBooleanCleaningSettingFailsTheSave) {
  CONF.set("Cleaning", "enabled", "maybe");
  serve_package_list({{"a.zip", ""}});
  open_window();
  log_in_fields();
  fetch_packages();
  EXPECT_THROW(app_->save_creds(), ConfigError);
  EXPECT_FALSE(std::filesystem::exists(DATA_DIR / "creds.dat"));
}

}  // namespace
}  // namespace quillon::test
