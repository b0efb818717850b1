/*
 * Shows the session's user bundles as rows, each holding a shared pointer to its bundle. The
 * buttons and a row's activation work on that pointer: they open a BundleEditor on it, or take it
 * out of both session and list. Names edited elsewhere come back through the bundle's Changed
 * signal, which add_bundle connects for each row it makes.
 */
#include "routing/bundle_manager.h"

#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/stock.h>

#include "guikit/gtk_ui.h"
#include "sorrel/session.h"
#include "sorrel/session_bundles.h"

#include "config/i18n.h"
#include "routing/bundle_editor.h"

using boost::shared_ptr;
using SORREL::Bundle;
using SORREL::UserBundle;

BundleManager::BundleManager (SORREL::Session* s)
	: SorrelDialog (_ ("Bundle Manager"), false, false)
	, _new_button (_ ("New"))
	, _edit_button (_ ("Edit"))
	, _delete_button (_ ("Delete"))
{
	// Comes first because the filling of the list below reads _session.
	set_session (s);

	_list_model = Gtk::ListStore::create (_list_model_columns);
	_tree_view.set_model (_list_model);
	_tree_view.append_column (_ ("Name"), _list_model_columns.name);
	_tree_view.set_headers_visible (false);

	/* the list is filled once; later it follows only its own buttons */
	if (_session) {
		shared_ptr<SORREL::SessionBundles::BundleList> const all = _session->bundles ().list ();
		for (shared_ptr<Bundle> const& b : *all) {
			add_bundle (b);
		}
	}

	Gtk::VBox* buttons = Gtk::manage (new Gtk::VBox);
	buttons->set_spacing (8);
	_new_button.set_image (*Gtk::manage (new Gtk::Image (Gtk::Stock::NEW, Gtk::ICON_SIZE_BUTTON)));
	_new_button.signal_clicked ().connect (sigc::mem_fun (*this, &BundleManager::new_clicked));
	buttons->pack_start (_new_button, false, false);
	_edit_button.set_image (*Gtk::manage (new Gtk::Image (Gtk::Stock::EDIT, Gtk::ICON_SIZE_BUTTON)));
	_edit_button.signal_clicked ().connect (sigc::mem_fun (*this, &BundleManager::edit_clicked));
	buttons->pack_start (_edit_button, false, false);
	_delete_button.set_image (*Gtk::manage (new Gtk::Image (Gtk::StockID ("gtk-delete"), Gtk::ICON_SIZE_BUTTON)));
	_delete_button.signal_clicked ().connect (sigc::mem_fun (*this, &BundleManager::delete_clicked));
	buttons->pack_start (_delete_button, false, false);

	Gtk::HBox* h = Gtk::manage (new Gtk::HBox);
	h->set_spacing (8);
	h->set_border_width (8);
	h->pack_start (_tree_view, true, true);
	h->pack_start (*buttons, false, false);
	get_vbox ()->set_spacing (8);
	get_vbox ()->pack_start (*h, true, true);

	set_default_size (480, 240);
	_tree_view.get_selection ()->signal_changed ().connect (
		sigc::mem_fun (*this, &BundleManager::set_button_sensitivity));
	_tree_view.signal_row_activated ().connect (sigc::mem_fun (*this, &BundleManager::row_activated));
	// No selection signal has reached the handler yet, so the starting state is set by hand.
	set_button_sensitivity ();
	show_all ();
}

void
BundleManager::add_bundle (shared_ptr<Bundle> b)
{
	// Null for a bundle that is not a UserBundle; such a bundle gets no row.
	shared_ptr<UserBundle> u = boost::dynamic_pointer_cast<UserBundle> (b);
	if (!u) {
		return;
	}
	Gtk::TreeModel::Row row = *_list_model->append ();
	row[_list_model_columns.name] = u->name ();
	row[_list_model_columns.bundle] = u;
	// The slot is kept by the bundle's own signal, so a strong pointer in it would keep the bundle
	// alive through itself. The notice comes by way of the event loop, when the bundle may already
	// be gone; lock () then gives null and nothing happens.
	boost::weak_ptr<UserBundle> w (u);
	u->Changed.connect (
		_bundle_connections, invalidator (*this),
		[this, w] (Bundle::Change c) {
			if (shared_ptr<UserBundle> u = w.lock ()) {
				bundle_changed (c, u);
			}
		},
		Guikit::UI::instance ());
}

void
BundleManager::bundle_changed (Bundle::Change c, shared_ptr<UserBundle> b)
{
	// c is tested as a bit mask, so a name change is found among other changes too.
	if (!(c & Bundle::NameChanged)) {
		return;
	}
	for (Gtk::TreeModel::Row row : _list_model->children ()) {
		// Compared by pointer, since names can repeat: every new bundle starts out as "Bundle". A
		// bundle whose row was deleted matches nothing here.
		if (shared_ptr<UserBundle> (row[_list_model_columns.bundle]) == b) {
			row[_list_model_columns.name] = b->name ();
			return;
		}
	}
}

void
BundleManager::set_button_sensitivity ()
{
	bool const sel = (bool) _tree_view.get_selection ()->get_selected ();
	_edit_button.set_sensitive (sel);
	_delete_button.set_sensitive (sel);
}

// The result of run () is ignored because the editor has already written its changes to the
// bundle. Taking b by value keeps the bundle alive meanwhile.
void
BundleManager::run_editor (shared_ptr<UserBundle> b)
{
	BundleEditor e (_session, b);
	e.run ();
}

void
BundleManager::new_clicked ()
{
	if (!_session) {
		return;
	}
	/* in the session from now on, whatever the editor ends with */
	shared_ptr<UserBundle> b (new UserBundle (_ ("Bundle")));
	b->add_channel ("1", SORREL::DataType::AUDIO);
	_session->bundles ().add_bundle (b, true);
	// Done before the editor opens, so that the row and its connection are there when the name is
	// edited.
	add_bundle (b);
	run_editor (b);
}

void
BundleManager::edit_clicked ()
{
	Gtk::TreeModel::iterator i = _tree_view.get_selection ()->get_selected ();
	if (i) {
		shared_ptr<UserBundle> b = (*i)[_list_model_columns.bundle];
		run_editor (b);
	}
}

void
BundleManager::delete_clicked ()
{
	Gtk::TreeModel::iterator i = _tree_view.get_selection ()->get_selected ();
	if (!i) {
		return;
	}
	if (_session) {
		// Read from the row before erase () drops the row and its reference.
		shared_ptr<UserBundle> b = (*i)[_list_model_columns.bundle];
		_session->bundles ().remove_bundle (b);
	}
	_list_model->erase (i);
}

void
BundleManager::row_activated (Gtk::TreeModel::Path const& path, Gtk::TreeViewColumn*)
{
	// Goes by the activated path, not by the selection.
	Gtk::TreeModel::iterator i = _list_model->get_iter (path);
	if (i) {
		shared_ptr<UserBundle> b = (*i)[_list_model_columns.bundle];
		run_editor (b);
	}
}
