/*
 * Walks the widget tree depth first and gives each labelled button its label as its accessible
 * name.
 */
#include "widgets/gtk/ButtonNames.h"

#include <gtk/gtk.h>

namespace halvio::widgets::gtk {

void nameButtonsByTheirLabels(GtkWidget* widget) {
    if (GTK_IS_BUTTON(widget)) {
        if (const char* label = gtk_button_get_label(GTK_BUTTON(widget))) {
            // A labelled-by relation takes precedence over the label property, so it is cleared
            // for the name to count.
            gtk_accessible_reset_relation(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_RELATION_LABELLED_BY);
            gtk_accessible_update_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL, label, -1);
        }
    }
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child != nullptr;
         child = gtk_widget_get_next_sibling(child))
        nameButtonsByTheirLabels(child);
}

} // namespace halvio::widgets::gtk
