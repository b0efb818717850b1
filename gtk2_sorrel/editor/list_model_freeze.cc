/*
 * Brackets a bulk change of a list: detach_list_model first, then attach_list_model with the same
 * store and connection once the rows are in.
 */
#include "editor/list_model_freeze.h"

void
detach_list_model (Gtk::TreeView& view, Glib::RefPtr<Gtk::TreeStore> const& store, sigc::connection& selection_changed)
{
	selection_changed.block (true);
	view.set_model (Glib::RefPtr<Gtk::TreeStore> ());
	selection_changed.block (false);
	// -2 is GTK's id for an unsorted store, so rows stay where they are put.
	store->set_sort_column (-2, Gtk::SORT_ASCENDING);
}

void
attach_list_model (Gtk::TreeView& view, Glib::RefPtr<Gtk::TreeStore> const& store,
		   Gtk::TreeModelColumnBase const& sort_by, sigc::connection& selection_changed,
		   std::function<void ()> const& reselect)
{
	store->set_sort_column (sort_by, Gtk::SORT_ASCENDING);
	selection_changed.block (true);
	view.set_model (store);
	if (reselect) {
		reselect ();
	}
	selection_changed.block (false);
}
