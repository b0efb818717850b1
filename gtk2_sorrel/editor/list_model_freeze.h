/* A side list's rows taken off its view while many regions change at
 * once, so they are added and filled off the screen and unsorted, neither
 * the view nor the sort working per row; put back sorted afterwards. The
 * view lets go of its selection with the model, which is no choice of the
 * user's, so the list's selection handler is blocked meanwhile. */
#pragma once

#include <functional>

#include <gtkmm/treestore.h>
#include <gtkmm/treeview.h>

void detach_list_model (Gtk::TreeView& view, Glib::RefPtr<Gtk::TreeStore> const& store,
			sigc::connection& selection_changed);

/* reselect, when given, runs before the handler is unblocked */
void attach_list_model (Gtk::TreeView& view, Glib::RefPtr<Gtk::TreeStore> const& store,
			Gtk::TreeModelColumnBase const& sort_by, sigc::connection& selection_changed,
			std::function<void ()> const& reselect = std::function<void ()> ());
