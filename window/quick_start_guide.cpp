// The quick-start guide shown to a new user, until it is dismissed for good.
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "core/error_log.h"
#include "core/globals.h"
#include "core/platform.h"
#include "texts/text_set.h"
#include "window/modal_dialog.h"
#include "window/qlnvell_app.h"

namespace quillon {
namespace {

// The do-not-show-again marker: only its presence counts.
constexpr const char* kGuideFlagName = "guide_seen.flag";

// Joins the paragraphs in their fixed order, intro first and outro last, with one blank line
// between neighbours.
std::string guide_body(const TextSet& t) {
  std::string body;
  for (std::string_view paragraph :
       {t.guide_intro, t.guide_step1, t.guide_step2, t.guide_step3, t.guide_step4, t.guide_outro}) {
    // The gap goes in front of a paragraph and only once the body has text, so the result neither
    // starts nor ends with blank lines.
    if (!body.empty()) body += "\n\n";
    body += paragraph;
  }
  return body;
}

// Creates or empties the marker and writes the four bytes "seen".
void write_guide_flag(const std::filesystem::path& guide_flag) {
  std::ofstream out(guide_flag, std::ios::binary | std::ios::trunc);
  out << "seen";
  out.close();
  if (!out) throw std::system_error(errno, std::generic_category(), "cannot write " + path_to_utf8(guide_flag));
}

}  // namespace

// Returns at once when the marker exists. Otherwise it builds the dialog and leaves the rest to
// the button, whose command writes the marker if the box is ticked and then closes the window.
void QLNVellApp::show_quick_guide() {
  const std::filesystem::path guide_flag = DATA_DIR / kGuideFlagName;
  std::error_code unknown;  // a path that cannot be tested counts as missing
  if (std::filesystem::exists(guide_flag, unknown)) return;

  const TextSet& t = texts();
  tk::Widget top = open_modal_dialog(root, t.guide_title, "520x450");

  tk::Variable var_dont_show = tk::Variable::create();
  // The box starts ticked, so pressing the button straight away dismisses the guide for good; the
  // user must untick it to see the guide again.
  var_dont_show.set_bool(true);

  tk::create("label", top,
             {{"-text", std::string(t.guide_welcome)},
              {"-font", tk::font("Arial", 12, "bold")},
              {"-foreground", "#1b4f72"}})
      .pack({{"-pady", "15"}});
  // The wrap length fits the window: 520 wide less 20 of padding on both sides leaves 480.
  tk::create("label", top,
             {{"-text", guide_body(t)},
              {"-font", tk::font("Arial", 10)},
              {"-justify", "left"},
              {"-wraplength", "480"}})
      .pack({{"-padx", "20"}, {"-pady", "5"}, {"-anchor", "w"}});
  tk::create("checkbutton", top,
             {{"-text", std::string(t.guide_dont_show)},
              {"-variable", var_dont_show.name()},
              {"-font", tk::font("Arial", 9)}})
      .pack({{"-pady", "10"}});

  // Captures copies, because the command runs on a button press, when the locals of
  // show_quick_guide are gone.
  auto close_guide = [guide_flag, top, var_dont_show] {
    if (var_dont_show.get_bool()) {
      try {
        write_guide_flag(guide_flag);
      } catch (...) {
        // A marker that cannot be written is only logged. The exception must not leave the lambda
        // here, or the destroy below would be skipped and the dialog would stay open.
        log_warning_exc(texts().guide_save_failed, LogSite::named("close_guide"));
      }
    }
    top.destroy();
  };
  tk::create("button", top,
             {{"-text", std::string(t.guide_got_it)},
              {"-background", "#27ae60"},
              {"-foreground", "white"},
              {"-font", tk::font("Arial", 10, "bold")},
              {"-command", dialog_command(top, close_guide)}})
      .pack({{"-pady", "10"}});
}

}  // namespace quillon
