#pragma once

typedef struct _GtkWidget GtkWidget;

namespace halvio::widgets::gtk {

// Names every button under `widget` by its label for screen readers: GTK 4.8 names a button with
// a mnemonic label twice over ("Stay Stay").
void nameButtonsByTheirLabels(GtkWidget* widget);

} // namespace halvio::widgets::gtk
