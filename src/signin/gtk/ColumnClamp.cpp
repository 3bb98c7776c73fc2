/*
 * Sizes one child for the space offered and places it. Measuring height for a given width and
 * allocating both go through columnWidth(), so the height asked for is what the child needs at the
 * width it will get.
 */
#include "signin/gtk/ColumnClamp.h"

#include <algorithm>

namespace halvio::signin::gtk {

ColumnClamp::ColumnClamp(Gtk::Widget& child, int maxWidth, int sideInset, int endInset)
    : Glib::ObjectBase("HalvioColumnClamp"), child_(&child), maxWidth_(maxWidth), sideInset_(sideInset),
      endInset_(endInset) {
    child_->set_parent(*this);
}

ColumnClamp::~ColumnClamp() {
    // GTK needs a child detached before its parent is finalised. child_ is a plain pointer, so the
    // child must still exist here.
    child_->unparent();
}

Gtk::SizeRequestMode ColumnClamp::get_request_mode_vfunc() const {
    return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH;
}

int ColumnClamp::columnWidth(int width) const {
    int minimum = 0;
    int natural = 0;
    int ignored = 0;
    child_->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored, ignored);
    // With a limit of 400 and side insets of 20, a width of 1000 gives 400 and 300 gives 260. A
    // child that needs at least 280 still gets 280, taking space from the insets.
    return std::max(minimum, std::min(maxWidth_, width - 2 * sideInset_));
}

void ColumnClamp::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                                int& minimumBaseline, int& naturalBaseline) const {
    minimumBaseline = naturalBaseline = -1;
    int ignored = 0;
    if (orientation == Gtk::Orientation::HORIZONTAL) {
        child_->measure(orientation, -1, minimum, natural, ignored, ignored);
        natural = std::max(minimum, std::min(natural, maxWidth_));
        // Insets are added after the limit, which applies to the child alone.
        minimum += 2 * sideInset_;
        natural += 2 * sideInset_;
        return;
    }
    const int width = forSize < 0 ? -1 : columnWidth(forSize);
    child_->measure(orientation, width, minimum, natural, ignored, ignored);
    minimum += 2 * endInset_;
    natural += 2 * endInset_;
}

void ColumnClamp::size_allocate_vfunc(int width, int, int) {
    const int column = columnWidth(width);
    int minimum = 0;
    int natural = 0;
    int ignored = 0;
    child_->measure(Gtk::Orientation::VERTICAL, column, minimum, natural, ignored, ignored);
    child_->size_allocate(Gtk::Allocation((width - column) / 2, endInset_, column, natural), -1);
}

} // namespace halvio::signin::gtk
