#pragma once

#include <gtkmm/widget.h>

namespace halvio::signin::gtk {

// Lays out one child as a column at most `maxWidth` wide, inset by `sideInset` left and right
// and `endInset` above and below, centred across the width and placed at the top. GTK has no
// maximum width of its own.
class ColumnClamp : public Gtk::Widget {
public:
    ColumnClamp(Gtk::Widget& child, int maxWidth, int sideInset, int endInset);
    ~ColumnClamp() override;

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                       int& minimumBaseline, int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    // The column's width in an allocation `width` wide.
    int columnWidth(int width) const;

    Gtk::Widget* child_;
    int maxWidth_;
    int sideInset_;
    int endInset_;
};

} // namespace halvio::signin::gtk
