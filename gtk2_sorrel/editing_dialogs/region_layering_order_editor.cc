/*
 * Keeps the rows of a small window in step with the regions stacked at one lane and position.
 * set_context stores the lane and position, hooks the playlist and calls refill, which fills the
 * rows and sets region_count. maybe_present shows or hides the window by that count, so it belongs
 * after set_context. A pick runs row_selected, which raises regions in their playlists, and a
 * playlist change leads back to refill through playlist_modified.
 */
#include "editing_dialogs/region_layering_order_editor.h"

#include <algorithm>
#include <vector>

#include <gdk/gdkkeysyms.h>
#include <gtkmm/box.h>
#include <gtkmm/table.h>

#include "guikit/gtk_ui.h"
#include "kiln/event_loop.h"
#include "sorrel/playlist.h"
#include "sorrel/region.h"
#include "sorrel/session.h"

#include "config/i18n.h"
#include "config/utils.h"
#include "lanes/editor_commands.h"
#include "lanes/region_selection.h"
#include "lanes/region_view.h"
#include "lanes/track_view_list.h"

RegionLayeringOrderEditor::RegionLayeringOrderEditor (EditorCommands& pe)
	: SorrelWindow (_ ("RegionLayeringOrderEditor"))
	, position_clock ("layer dialog", true, "", false, false, false, false, false)
	, owner_editor (pe)
{
	layer_model = Gtk::ListStore::create (layer_columns);

	set_name ("RegionLayeringOrderEditorWindow");
	layer_list_view.set_model (layer_model);
	// Only the name gets a view column. The region_view pointer rides unseen in each row, for
	// row_selected to read back.
	layer_list_view.append_column (_ ("Region Name"), layer_columns.name);
	layer_list_view.set_headers_visible (true);
	layer_list_view.set_reorderable (false);
	layer_list_view.set_rules_hint (true);
	list_scroller.set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
	list_scroller.add (layer_list_view);

	position_clock.set_mode (AudioClock::BBT);

	Gtk::Table* scroller_table = Gtk::manage (new Gtk::Table (1, 1, false));
	scroller_table->set_size_request (300, 250);
	scroller_table->attach (list_scroller, 0, 1, 0, 1);
	scroller_table->set_col_spacings (5);
	scroller_table->set_row_spacings (5);

	track_caption.set_name ("RegionLayeringOrderEditorLabel");
	track_caption.set_text (_ ("Track:"));
	track_caption.set_alignment (0, 0.5);
	track_name_caption.set_name ("RegionLayeringOrderEditorNameLabel");
	track_name_caption.set_alignment (0, 0.5);
	position_caption.set_name ("RegionLayeringOrderEditorLabel");
	position_caption.set_text (_ ("Position:"));
	position_caption.set_alignment (0, 0.5);

	position_clock.set_mode (AudioClock::BBT);

	Gtk::Table* info_table = Gtk::manage (new Gtk::Table (2, 2, false));
	info_table->set_col_spacings (5);
	info_table->set_row_spacings (5);
	info_table->attach (track_caption, 0, 1, 0, 1, Gtk::FILL, Gtk::FILL);
	info_table->attach (track_name_caption, 1, 2, 0, 1, Gtk::FILL, Gtk::FILL);
	info_table->attach (position_caption, 0, 1, 1, 2, Gtk::FILL, Gtk::FILL);
	info_table->attach (position_clock, 1, 2, 1, 2, Gtk::AttachOptions (0), Gtk::FILL);

	Gtk::VBox* vbox = Gtk::manage (new Gtk::VBox (false, 12));
	vbox->pack_start (*info_table, false, false);
	vbox->pack_start (*scroller_table, true, true);
	add (*vbox);

	info_table->set_name ("RegionLayeringOrderTable");
	scroller_table->set_name ("RegionLayeringOrderTable");
	layer_list_view.set_name ("RegionLayeringOrderDisplay");

	// row_selected asks for one row with get_selected, which GTK does not allow in multiple
	// selection mode.
	layer_list_view.get_selection ()->set_mode (Gtk::SELECTION_SINGLE);
	layer_list_view.get_selection ()->signal_changed ().connect (
		sigc::mem_fun (*this, &RegionLayeringOrderEditor::row_selected));
	layer_list_view.grab_focus ();

	set_title (_ ("Choose Top Region"));
	show_all ();
}

void
RegionLayeringOrderEditor::set_context (std::string const& track_name, SORREL::Session* s, TimeAxisView* lane,
					boost::shared_ptr<SORREL::Playlist> pl, SORREL::samplepos_t pos)
{
	track_name_caption.set_text (track_name);
	position_clock.set_session (s);
	position_clock.set (pos, true, 0);

	// The hook to the previous playlist goes first, so the window follows at most one. With a null
	// playlist the list is still filled once but follows no later change.
	playlist_connection.disconnect ();
	if (pl) {
		pl->ContentsChanged.connect (
			playlist_connection, invalidator (*this), [this] () { playlist_modified (); },
			Guikit::UI::instance ());
	}
	context_lane = lane;
	context_position = pos;
	// Has to come last: refill reads the lane and position set just above, and with fewer than two
	// regions it also drops the connection made here.
	refill ();
}

void
RegionLayeringOrderEditor::refill ()
{
	region_count = 0;
	// Clearing the model and selecting the first row can both emit the selection's changed signal.
	// While the flag is set row_selected ignores them; otherwise a mere refill would raise
	// regions.
	refilling = true;
	layer_model->clear ();

	RegionSelection rs;
	// Without a lane the selection stays empty, so the count is 0 and the window hides below.
	if (context_lane) {
		TrackViewList lanes;
		lanes.push_back (context_lane);
		owner_editor.get_regions_at (rs, context_position, lanes);
	}
	region_count = rs.size ();

	// A single region leaves no order to choose. The list stays empty and the playlist is no
	// longer followed until the next set_context.
	if (region_count < 2) {
		playlist_connection.disconnect ();
		hide ();
		refilling = false;
		return;
	}

	std::vector<RegionView*> views (rs.begin (), rs.end ());
	// Layers 0, 2, 1 are listed as 2, 1, 0. The sort is stable, so views on equal layers keep the
	// order get_regions_at gave them.
	std::stable_sort (views.begin (), views.end (), [] (RegionView* a, RegionView* b) {
		return a->region ()->layer () > b->region ()->layer ();
	});

	bool first = true;
	for (RegionView* rv : views) {
		Gtk::TreeModel::Row row = *layer_model->append ();
		row[layer_columns.name] = rv->region ()->name ();
		row[layer_columns.region_view] = rv;
		if (first) {
			layer_list_view.get_selection ()->select (row);
			first = false;
		}
	}
	refilling = false;
}

void
RegionLayeringOrderEditor::playlist_modified ()
{
	refill ();
}

void
RegionLayeringOrderEditor::maybe_present ()
{
	if (region_count <= 1) {
		hide ();
		return;
	}
	present ();
}

void
RegionLayeringOrderEditor::row_selected ()
{
	if (refilling) {
		return;
	}
	Gtk::TreeModel::iterator i = layer_list_view.get_selection ()->get_selected ();
	if (!i) {
		return;
	}
	RegionView* rv = (*i)[layer_columns.region_view];

	std::vector<RegionView*> eq;
	owner_editor.get_equivalent_regions (rv, eq, g_quark_from_static_string ("group_select"));

	/* not recorded for undo: picking again in the window puts any
	 * region of the stack back on top */
	for (RegionView* v : eq) {
		boost::shared_ptr<SORREL::Region> r = v->region ();
		// A region that has no playlist is skipped.
		if (boost::shared_ptr<SORREL::Playlist> pl = r->playlist ()) {
			pl->raise_region_to_top (r);
		}
	}
}

bool
RegionLayeringOrderEditor::on_key_press_event (GdkEventKey* ev)
{
	// Return is offered to the window's own handler before relay_key_press sees it; other keys go
	// to the relay first.
	if (ev->keyval == GDK_Return && SorrelWindow::on_key_press_event (ev)) {
		return true;
	}
	if (SORREL_UI_UTILS::relay_key_press (ev, this)) {
		return true;
	}
	return SorrelWindow::on_key_press_event (ev);
}
