// The four edition text sets: complete, valid UTF-8, and copied exactly where a slip is
// easy to make.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "texts/text_set.h"

namespace quillon {
namespace {

// Checks the text sets of the four editions through one list that pairs each text's name with a
// pointer to member, so a single loop can read the same text from whichever set it is given. A
// size check at compile time and ListNamesEachTextOnce together prove that the list leaves no text
// out, and the looping tests rely on that. The parameterised tests run once per edition, while the
// plain ones compare editions with the English set or with values written out here. The names
// serve for failure messages and for picking out the few exceptions.
struct TextMember {
  std::string_view name;
  std::string_view TextSet::*text;
};

// Name and pointer come from one token, so they cannot disagree: M(never) gives {"never",
// &TextSet::never}. The exceptions below match on these names as strings, so renaming a member
// also means changing strings such as "displayed_prefix", which the compiler does not check.
#define M(member) TextMember{#member, &TextSet::member}
// A text added to TextSet needs an entry here, or the size check below stops the build. The order
// of the entries does not matter to the tests.
constexpr std::array kTextMembers{
    M(notice_title), M(already_running),
    M(ssl_blocked_for),
    M(sync_starting), M(no_selected_files), M(file_not_found_refreshing), M(downloading),
    M(unable_to_delete_prefix), M(file_in_use_suffix), M(successfully_downloaded),
    M(pending_files_suffix), M(successfully_updated), M(error_extracting),
    M(extract_error_separator), M(sync_completed), M(all_up_to_date), M(download_api_error),
    M(critical_download_cycle),
    M(login_changed_stopped), M(error_background_loop), M(scheduled_check_prefix),
    M(no_login_stored), M(service_lock_failed),
    M(bat_create_failed), M(bat_write_failed), M(bat_path_unreadable), M(autostart_failed_macos),
    M(autostart_failed_linux),
    M(process_start_error), M(service_started), M(bat_delete_failed), M(service_terminated),
    M(frame_login), M(user_label), M(pass_label), M(forgot_password), M(check_login_button),
    M(frame_folder), M(browse_button), M(settings_button), M(frame_data), M(name_header_initial),
    M(server_header_initial), M(local_header_initial), M(frame_service),
    M(checking_credentials), M(attention_title), M(credentials_required),
    M(invalid_credentials_title), M(invalid_credentials), M(client_identified),
    M(login_successful_hint), M(wrong_password_log), M(wrong_password_title),
    M(wrong_password_body), M(wrong_password_hint), M(server_communication_error),
    M(retrieving_packages), M(api_not_json), M(server_error_http), M(php_error), M(unknown),
    M(retrieval_error), M(never), M(displayed_prefix), M(displayed_suffix), M(name_column_title),
    M(server_column_title), M(local_column_title), M(selected_for_download),
    M(removed_from_download),
    M(login_button), M(stop_service), M(start_service), M(next_sync_prefix), M(service_syncing),
    M(service_starting), M(service_stopped), M(confirm_stop_title), M(confirm_stop_question),
    M(confirm_stop_warning), M(confirm_stop_background_hint), M(confirm_stop_proceed),
    M(settings_title), M(interval_label), M(interval_hint), M(timeout_label), M(timeout_hint),
    M(times_label), M(save_settings_button), M(error_title), M(times_too_close),
    M(times_too_close_midnight), M(time_format_incorrect), M(success_title), M(settings_saved),
    M(unable_to_save_prefix),
    M(guide_title), M(guide_welcome), M(guide_intro), M(guide_step1), M(guide_step2),
    M(guide_step3), M(guide_step4), M(guide_outro), M(guide_dont_show), M(guide_got_it),
    M(guide_save_failed),
};
#undef M

// The texts come first and the font size last, so this holds only when the list names as
// many members as the set has texts; ListNamesEachTextOnce makes sure they are all different.
static_assert(offsetof(TextSet, settings_button_font_size) ==
              kTextMembers.size() * sizeof(std::string_view));

// The set is pointed to, not owned, so the copies GoogleTest makes of a parameter still refer to
// the global text set.
struct Edition {
  std::string_view name;
  const TextSet* set;
};

// GoogleTest finds this function through the namespace of Edition, so it has to stay beside it;
// otherwise a failing parameter would be printed as raw bytes.
void PrintTo(const Edition& e, std::ostream* os) { *os << e.name; }

// A new row here is picked up by the parameterised tests and the blank check. The tables of kept
// entries, exact texts and font sizes need their own additions.
const std::array<Edition, 4> kEditions{{
    {"en", &TEXTS_EN}, {"fr", &TEXTS_FR}, {"de", &TEXTS_DE}, {"gr", &TEXTS_GR}}};

// A mistyped edition name in a test table fails that test through the exception instead of
// comparing with the wrong set. The reference points into kEditions and stays valid for the whole
// run.
const Edition& edition(std::string_view name) {
  for (const Edition& e : kEditions)
    if (e.name == name) return e;
  throw std::invalid_argument("no edition " + std::string(name));
}

TEST(TextMembers, ListNamesEachTextOnce) {
  std::set<std::string_view> names;
  for (std::size_t i = 0; i < kTextMembers.size(); ++i) {
    EXPECT_TRUE(names.insert(kTextMembers[i].name).second) << kTextMembers[i].name;
    // Pointers to members can be compared for equality but have no order, so they cannot go into a
    // std::set like the names. Starting each inner loop at 0 and stopping before i compares every
    // pair once.
    for (std::size_t j = 0; j < i; ++j)
      EXPECT_NE(kTextMembers[i].text, kTextMembers[j].text) << kTextMembers[i].name;
  }
}

class EditionTexts : public ::testing::TestWithParam<Edition> {};

TEST_P(EditionTexts, EveryTextIsGivenExceptTheMissingCountPrefix) {
  const Edition& e = GetParam();
  // French and German put the number first: nothing stands before it.
  const bool count_first = e.name == "fr" || e.name == "de";
  for (const TextMember& m : kTextMembers) {
    const std::string_view text = e.set->*m.text;
    // The prefix must really be empty in French and German: a text there would be put in front of
    // the number.
    if (count_first && m.name == "displayed_prefix") {
      EXPECT_TRUE(text.empty()) << m.name;
    } else {
      EXPECT_FALSE(text.empty()) << m.name;
    }
  }
}

TEST_P(EditionTexts, TextsAreValidUtf8WithLineFeedsAsOnlyControlCharacter) {
  const Edition& e = GetParam();
  for (const TextMember& m : kTextMembers) {
    const std::string text(e.set->*m.text);
    // The JSON writer refuses text that is not valid UTF-8.
    EXPECT_NO_THROW((void)nlohmann::json(text).dump()) << m.name;
    // The bytes are read as unsigned because plain char may be signed: the first byte of "é",
    // 0xC3, would then be -61 and fail the test against 0x20. Tabs, carriage returns and 0x7F are
    // refused.
    for (unsigned char c : text)
      EXPECT_TRUE(c == '\n' || (c >= 0x20 && c != 0x7F)) << m.name << " holds byte " << int(c);
  }
}

// These tests are listed as "AllEditions/EditionTexts", with the edition name at the end, so the
// plain tests named EditionTexts form a separate suite and need no parameter.
INSTANTIATE_TEST_SUITE_P(AllEditions, EditionTexts, ::testing::ValuesIn(kEditions),
                         [](const auto& info) { return std::string(info.param.name); });

// Pieces are joined without separators, so each keeps the blanks of the English piece at its
// ends; only the French separator gains the blank before its colon.
TEST(EditionTexts, PiecesKeepTheEnglishBlanksAtTheirEnds) {
  for (const Edition& e : kEditions) {
    for (const TextMember& m : kTextMembers) {
      const std::string_view en = TEXTS_EN.*m.text;
      const std::string_view text = e.set->*m.text;
      // front() and back() are undefined on an empty text, which the French and German count
      // prefix is. The English texts must not be empty either, since they are read the same way.
      if (text.empty()) continue;
      if (!(e.name == "fr" && m.name == "extract_error_separator")) {
        EXPECT_EQ(text.front() == ' ', en.front() == ' ') << e.name << " " << m.name;
      }
      // Only the presence of a blank is compared. "Displayed " ends in one, so its Greek
      // counterpart must too, or the number would stick to the word.
      EXPECT_EQ(text.back() == ' ', en.back() == ' ') << e.name << " " << m.name;
      EXPECT_EQ(text.back() == '\n', en.back() == '\n') << e.name << " " << m.name;
    }
  }
}

// A text left in English by mistake, or two entries swapped, shows up as a difference here.
TEST(EditionTexts, OnlyTheKeptEntriesEqualTheEnglishOnes) {
  const struct {
    std::string_view edition;
    std::set<std::string_view> same_as_english;
  } cases[] = {
      {"fr", {"attention_title"}},
      {"de", {"extract_error_separator"}},
      {"gr",
       {"extract_error_separator", "user_label", "pass_label", "browse_button", "stop_service",
        "start_service", "next_sync_prefix", "service_stopped"}},
  };
  // The sets must match both ways: an unlisted text equal to the English fails, and so does a
  // listed one that has since been translated. English has no row because it would equal itself
  // throughout.
  for (const auto& c : cases) {
    std::set<std::string_view> same;
    for (const TextMember& m : kTextMembers)
      if (edition(c.edition).set->*m.text == TEXTS_EN.*m.text) same.insert(m.name);
    EXPECT_EQ(same, c.same_as_english) << c.edition;
  }
}

TEST(EditionTexts, HandPickedTextsAreExact) {
  const struct {
    std::string_view edition;
    std::string_view TextSet::*text;
    std::string_view expected;
  } cases[] = {
      {"en", &TextSet::settings_button, "Settings"},
      {"en", &TextSet::displayed_prefix, "Displayed "},
      {"en", &TextSet::displayed_suffix, " available data packages."},
      {"en", &TextSet::login_successful_hint,
       "Login successful!\nPlease proceed to Step 3 and select the desired data."},
      {"en", &TextSet::unable_to_save_prefix, "Unable to save:\n"},
      {"fr", &TextSet::extract_error_separator, " : "},
      {"fr", &TextSet::error_extracting, "Erreur lors de l'extraction de "},
      {"fr", &TextSet::file_in_use_suffix, "' : Le fichier est en cours d'utilisation."},
      {"fr", &TextSet::displayed_suffix, " paquets de données disponibles affichés."},
      {"de", &TextSet::unable_to_delete_prefix, "Löschen von '"},
      {"de", &TextSet::file_in_use_suffix, "' nicht möglich: Datei wird verwendet."},
      {"de", &TextSet::displayed_suffix, " verfügbare Datenpakete werden angezeigt."},
      {"gr", &TextSet::stop_service, "Stop Service"},
      {"gr", &TextSet::start_service, "Start Service"},
      {"gr", &TextSet::next_sync_prefix, "Next Sync: ~"},
      {"gr", &TextSet::ssl_blocked_for, "SSL Blocked (Antivirus/Firewall) για "},
      {"gr", &TextSet::displayed_prefix, "Εμφανίστηκαν "},
      // U+2699 GEAR and U+FE0F VARIATION SELECTOR-16.
      {"gr", &TextSet::settings_button, "\xE2\x9A\x99\xEF\xB8\x8F"},
      // U+26A0 WARNING SIGN, U+FE0F and a blank.
      {"gr", &TextSet::confirm_stop_warning,
       "\xE2\x9A\xA0\xEF\xB8\x8F ΠΡΟΣΟΧΗ: Αν διακόψετε την υπηρεσία, τα αρχεία σας ΔΕΝ θα "
       "ενημερώνονται πλέον αυτόματα."},
  };
  // The comparison covers the full length, so a lost blank or line feed at either end fails as
  // well.
  for (const auto& c : cases)
    EXPECT_EQ(edition(c.edition).set->*c.text, c.expected) << c.edition << " " << c.expected;
}

// The font size is not a text, so the loops over kTextMembers do not reach it. The Greek button
// shows a gear symbol where the English one has a word.
TEST(EditionTexts, OnlyTheGreekSettingsButtonUsesTheLargerFont) {
  EXPECT_EQ(TEXTS_EN.settings_button_font_size, 9);
  EXPECT_EQ(TEXTS_FR.settings_button_font_size, 9);
  EXPECT_EQ(TEXTS_DE.settings_button_font_size, 9);
  EXPECT_EQ(TEXTS_GR.settings_button_font_size, 10);
}

}  // namespace
}  // namespace quillon
