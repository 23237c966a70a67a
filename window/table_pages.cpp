// The package table's rows in pages: X keeps a window's size and the places of
// its children in 16 bits, so a frame holding every row of a long list wraps
// its lower rows over the upper ones. Only the rows of one page stand in the
// grid; the frame stands in the canvas where its first row belongs, and the
// scroll region spans all rows, so the scroll bar moves over the whole list.
#include <algorithm>
#include <cmath>

#include "window/qlnvell_app.h"

namespace quillon {
namespace {

// Rows of one page: at the tallest rows of a 200 dpi screen still far below
// the 32767 pixels X can place.
constexpr std::size_t kPageRows = 400;

void grid_row(const QLNVellApp::PackageRow& row, std::size_t index) {
  const std::string grid_row = std::to_string(index);
  row.tick_box.grid({{"-row", grid_row}, {"-column", "0"}, {"-sticky", "w"}, {"-padx", "5"}, {"-pady", "2"}});
  row.server_label.grid(
      {{"-row", grid_row}, {"-column", "1"}, {"-sticky", "w"}, {"-padx", tk::pad(20, 5)}, {"-pady", "2"}});
  row.local_label.grid(
      {{"-row", grid_row}, {"-column", "2"}, {"-sticky", "w"}, {"-padx", tk::pad(20, 5)}, {"-pady", "2"}});
}

void ungrid_row(const QLNVellApp::PackageRow& row) {
  tk::call({"grid", "remove", row.tick_box.path(), row.server_label.path(), row.local_label.path()});
}

}  // namespace

void QLNVellApp::place_page(std::size_t first) {
  const std::size_t count = package_rows_.size();
  first = std::min(first, count > kPageRows ? count - kPageRows : 0);
  const std::size_t end = std::min(count, first + kPageRows);
  for (std::size_t i = page_first_; i < std::min(page_end_, count); ++i)
    if (i < first || i >= end) ungrid_row(package_rows_[i]);
  for (std::size_t i = first; i < end; ++i)
    if (i < page_first_ || i >= page_end_) grid_row(package_rows_[i], i);
  page_first_ = first;
  page_end_ = end;

  if (count > 0) {
    const PackageRow& row = package_rows_[first];
    int tallest = 0;
    for (const tk::Widget* widget : {&row.tick_box, &row.server_label, &row.local_label})
      tallest = std::max(tallest, std::stoi(tk::call({"winfo", "reqheight", widget->path()})));
    row_height_ = tallest + 2 * 2;  // pady 2 above and below
  }
  table_canvas_.invoke_subcommand("coords", {table_item_, "0", std::to_string(first * row_height_)});
  update_scroll_region();
}

void QLNVellApp::update_scroll_region() {
  // A list of one page: the drawn rows themselves, as the frame reports them.
  if (package_rows_.size() <= kPageRows) {
    table_canvas_.configure({{"-scrollregion", table_canvas_.invoke_subcommand("bbox", {"all"})}});
    return;
  }
  const std::string width = tk::call({"winfo", "reqwidth", file_inner_frame.path()});
  const std::string height = std::to_string(package_rows_.size() * row_height_);
  table_canvas_.configure({{"-scrollregion", tk::list({"0", "0", width, height})}});
}

std::size_t QLNVellApp::rows_in_view() const {
  const int shown = std::stoi(tk::call({"winfo", "height", table_canvas_.path()}));
  return row_height_ > 0 ? static_cast<std::size_t>(shown / row_height_) + 2 : 0;
}

void QLNVellApp::on_table_view_change() {
  const tk::Words view = tk::split_list(table_canvas_.invoke_subcommand("yview"));
  tk::call({table_scrollbar_.path(), "set", view.at(0), view.at(1)});
  const std::size_t count = package_rows_.size();
  if (count <= kPageRows || repage_pending_) return;
  const auto top = static_cast<std::size_t>(std::floor(std::stod(view.at(0)) * static_cast<double>(count)));
  const std::size_t bottom = std::min(count, top + rows_in_view());
  if (top >= page_first_ && bottom <= page_end_) return;
  // Placed after the canvas has finished the redisplay that reported the view.
  repage_pending_ = true;
  tk::after(0, [this, top] {
    repage_pending_ = false;
    const std::size_t margin = (kPageRows - std::min(kPageRows, rows_in_view())) / 2;
    place_page(top > margin ? top - margin : 0);
  });
}

}  // namespace quillon
