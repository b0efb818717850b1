/* The mixer window's strips: built when a session is set and as routes
 * come, forgotten as they go, and listed in the strips list, which decides
 * which of them the panes show and in what order. */
#include <algorithm>
#include <vector>

#include <gtkmm/cellrenderertext.h>
#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/toggleaction.h>

#include "guikit/action_manager.h"
#include "guikit/gtk_ui.h"
#include "guikit/keyboard.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/xml++.h"
#include "sorrel/audio_track.h"
#include "sorrel/core_selection.h"
#include "sorrel/foldback_send.h"
#include "sorrel/midi_track.h"
#include "sorrel/presentation_info.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_monitor.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/stripable.h"
#include "sorrel/vca.h"

#include "config/application_hooks.h"
#include "config/flag_holder.h"
#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "config/visibility_group.h"
#include "lanes/editor_commands.h"
#include "mixer/foldback_strip.h"
#include "mixer/mixer_group_tabs.h"
#include "mixer/mixer_strip.h"
#include "mixer/mixer_ui.h"
#include "mixer/monitor_section.h"
#include "mixer/vca_master_strip.h"
#include "processors/plugin_selector.h"
#include "sorrel/session_configuration.h"
#include "sorrel/vca_manager.h"

using namespace SORREL;
using boost::shared_ptr;

namespace {

/* the engine's presentation-change notice held back for a scope */
class ChangeSuspension
{
public:
	// The destructor lifts the suspension, so leaving the scope by a return or an exception does
	// not leave the signal held back.
	ChangeSuspension () { PresentationInfo::suspend_change_signal (); }
	~ChangeSuspension () { PresentationInfo::unsuspend_change_signal (); }
};

/* the master after every other, the rest by presentation order */
struct PresentationInfoMixerSorter {
	bool operator() (shared_ptr<Stripable> const& a, shared_ptr<Stripable> const& b) const
	{
		// When just one of the two is the master, returning bm puts a first if b is the master and
		// last if a is. With no master in the pair, or the same one twice, the order numbers
		// decide.
		bool const am = a->is_master (), bm = b->is_master ();
		if (am != bm) {
			return bm;
		}
		return a->presentation_info ().order () < b->presentation_info ().order ();
	}
};

// Mix bus numbers count from 1 and marten_cells from 0, so bus 3 sits in marten_cells[2]. A number
// outside 1 to 12 must not be used as an index; zero is what a route that is no mix bus gives.
int const n_mix_bus_cells = 12;

} // namespace

// True with no session as well as with one being deleted. Handlers that may fire late test this
// before they read routes or write orders back.
bool
Mixer_UI::ignore_session () const
{
	return !_session || _session->deletion_in_progress ();
}

/* ---------------------------------------------------------------------- */
/* session */

PluginSelector*
Mixer_UI::plugin_selector ()
{
	// Built on first use. set_session passes a new session on to an existing selector, so one made
	// later has to be given the current session here.
	if (!_plugin_selector) {
		_plugin_selector.reset (new PluginSelector (PluginManager::instance ()));
		_plugin_selector->set_session (_session);
	}
	return _plugin_selector.get ();
}

void
Mixer_UI::set_session (Session* s)
{
	// The base call comes first because it sets _session, which the rest of this method tests and
	// uses. The session may be null.
	SessionHandlePtr::set_session (s);
	group_tabs->set_session (s);
	if (_plugin_selector) {
		_plugin_selector->set_session (s);
	}
	_monitor_section->set_session (s);

	if (!_session) {
		mixer_selection.clear ();
		update_title ();
		return;
	}

	refill_favorite_plugins ();
	refill_tag_combo ();
	if (ApplicationHooks* ui = ApplicationHooks::instance ()) {
		set_state (*ui->mixer_settings (), 0);
	}
	update_title ();
	// Strips are built before the route signals are connected below; routes that come later reach
	// the mixer through routes_added.
	initial_track_display ();
	route_groups_changed ();

	Guikit::UI* gui = Guikit::UI::instance ();
	connect_route_groups ();
	_session->routes ().RouteAdded.connect (
		_session_connections, invalidator (*this), [this] (SORREL::RouteList&) { routes_added (); }, gui);
	// add_stripables makes no strip for a foldback bus, so a session that already has one gets its
	// foldback strip from this call. The handlers connected below keep it up to date afterwards.
	update_foldback_strip ();
	bind_monitor_section ();
	_session->routes ().RouteRemoved.connect (
		_session_connections, invalidator (*this), [this] () { update_foldback_strip (); }, gui);
	SORREL::FoldbackSend::RouteSendsChanged.connect (
		_session_connections, invalidator (*this), [this] () { update_foldback_strip (); }, gui);
	_session->vca_manager ().VCAAdded.connect (
		_session_connections, invalidator (*this), [this] (VCAList& vl) { add_vca_strips (vl); }, gui);
	/* a VCA the user makes shows the VCA pane */
	_session->vca_manager ().VCACreated.connect (
		_session_connections, invalidator (*this),
		[] () { ActionManager::get_toggle_action ("Mixer", "ToggleVCAPane", true)->set_active (true); }, gui);
	_session->config.ParameterChanged.connect (
		_session_connections, invalidator (*this), [this] (std::string k) { parameter_changed (k); }, gui);
	_session->DirtyChanged.connect (
		_session_connections, invalidator (*this), [this] () { update_title (); }, gui);
	_session->state ().StateSaved.connect (
		_session_connections, invalidator (*this), [this] (std::string) { update_title (); }, gui);
	SORREL::Config->ParameterChanged.connect (
		*this, invalidator (*this), [this] (std::string k) { parameter_changed (k); }, gui);

	if (visible ()) {
		show_window ();
	}

	mixer_selection.presentation_info_changed (Kiln::PropertyChange (Properties::selected));
	start_updating ();
}

void
Mixer_UI::session_going_away ()
{
	clear_route_groups ();
	// The selection holds pointers to the strips deleted further down, so it is emptied while they
	// are still alive.
	mixer_selection.clear ();
	{
		// Clearing the model reports each row as deleted, and track_list_delete answers by writing
		// the list's order to the engine. Without the flag the session would be renumbered from a
		// half-emptied list.
		FlagHolder noorder (ignore_reorder);
		track_model->clear ();
	}
	/* a strip's end would look for its row and its place in the list */
	std::list<MixerStrip*> const gone (strips);
	// With the list already empty, remove_strip returns at its search. The loop below walks the
	// copy, which no callback can alter.
	strips.clear ();
	for (MixerStrip* ms : gone) {
		delete ms;
	}
	drop_vca_strips ();
	_monitor_section->tearoff ().hide_visible ();
	_foldback_strip.reset ();
	_monitor_section->set_session (0);
	for (SorrelWidgets::EventBoxExt& cell : marten_cells) {
		cell.hide ();
	}
	fast_screen_update_connection.disconnect ();
	// An idle still waiting from add_stripables would otherwise run later, possibly against the
	// next session.
	order_write_connection.disconnect ();
	SessionHandlePtr::session_going_away ();
	// From here on ignore_session answers true, so late callbacks that ask it return at once.
	_session = 0;
	update_title ();
	/* no session, no preset rows */
	refill_favorite_plugins ();
}

void
Mixer_UI::initial_track_display ()
{
	StripableList sl;
	for (shared_ptr<Stripable> const& s : _session->routes ().get_stripables ()) {
		PresentationInfo::Flag const f = s->presentation_info ().flags ();
		// Foldback busses are masked out so that the loop below can add a single one.
		if (f & PresentationInfo::MixerStripables & ~PresentationInfo::FoldbackBus) {
			sl.push_back (s);
		}
	}
	/* one foldback bus at most: the foldback strip shows one at a time */
	for (shared_ptr<Stripable> const& s : _session->routes ().get_stripables ()) {
		if (s->presentation_info ().flags () & PresentationInfo::FoldbackBus) {
			sl.push_back (s);
			break;
		}
	}
	for (shared_ptr<VCA> const& v : _session->vca_manager ().vcas ()) {
		sl.push_back (v);
	}
	sl.sort (PresentationInfoMixerSorter ());

	// The test keeps this to one live connection when further sessions are set.
	if (!vca_deletion_connection.connected ()) {
		VCAMasterStrip::CatchDeletion.connect_same_thread (
			vca_deletion_connection, [this] (VCAMasterStrip* vms) { remove_vca_strip (vms); });
	}
	{
		// Rows are cleared and filled with both flags held, so the panes are not laid out from a
		// partial list and no partial numbering reaches the engine. The sync after this scope
		// orders the rows and lays out the panes once.
		FlagHolder nodisplay (suppress_redisplay);
		FlagHolder noorder (ignore_reorder);
		track_model->clear ();
		add_stripables (sl);
	}
	sync_treeview_from_presentation_info (Kiln::PropertyChange (Properties::order));
}

void
Mixer_UI::routes_added ()
{
	if (ignore_session ()) {
		return;
	}
	// The monitor bus may arrive or be replaced while the session runs. The section gets the
	// session again only when the bus differs from the one it shows.
	if (_session->monitor ().monitor_out () && _session->monitor ().monitor_out () != _monitor_section->route ()) {
		_monitor_section->set_session (_session);
		bind_monitor_section ();
	}
	update_foldback_strip ();
	// The list that came with the signal is not used. The session's whole route list is scanned
	// for routes without a strip, so a repeated notice adds nothing twice.
	std::list<shared_ptr<Route>> fresh;
	for (shared_ptr<Route> const& r : *_session->routes ().get_routes ()) {
		// Monitor, auditioner and foldback routes get no entry in strips, so without these tests
		// they would look new on every call.
		if (!strip_by_stripable (r) && !r->is_monitor () &&
		    !(r->presentation_info ().flags () &
		      (PresentationInfo::Auditioner | PresentationInfo::FoldbackBus))) {
			fresh.push_back (r);
		}
	}
	if (!fresh.empty ()) {
		add_routes (fresh);
	}
}

void
Mixer_UI::update_foldback_strip ()
{
	bool any = false;
	for (shared_ptr<Route> const& r : *_session->routes ().get_routes ()) {
		any = any || r->is_foldback_bus ();
	}
	if (!any) {
		_foldback_strip.reset ();
	} else {
		// One strip serves while there is any foldback bus and is dropped with the last one. When
		// the user has it switched off it is hidden but stays packed, so refresh keeps it current.
		if (!_foldback_strip) {
			_foldback_strip.reset (new FoldbackStrip (*this, _session));
			out_packer.pack_start (*_foldback_strip, false, false);
			_foldback_strip->set_packed (true);
			/* at the start of the output pane, before the master strip */
			out_packer.reorder_child (*_foldback_strip, 0);
			if (!_show_foldback_strip) {
				_foldback_strip->hide ();
			}
		}
		_foldback_strip->refresh ();
	}
	ActionManager::get_toggle_action ("Mixer", "ToggleFoldbackStrip", true)->set_sensitive (any);
}

void
Mixer_UI::add_routes (std::list<shared_ptr<Route>>& routes)
{
	StripableList sl (routes.begin (), routes.end ());
	add_stripables (sl);
}

// Makes a strip for each stripable and, except for the master, a row. Rows go in with the view
// detached from the model; afterwards the sync puts them in order, sets the selection and lays out
// the panes.
void
Mixer_UI::add_stripables (StripableList& sl)
{
	sl.sort (Stripable::Sorter ());
	bool const had_rows = !track_model->children ().empty ();

	/* new rows go before the row that follows their block in the order */
	Gtk::TreeModel::iterator insert_at = track_model->children ().end ();
	if (!sl.empty ()) {
		// If three new routes have orders 4, 5 and 6, this gives 7 and they go in before the row
		// whose order is 7. Each insertion lands before that same row, so the block keeps its
		// sorted order. With no exact match the rows go to the end, and the sync below places them
		// by their orders.
		PresentationInfo::order_t const after =
			sl.front ()->presentation_info ().order () + (uint32_t) sl.size ();
		for (Gtk::TreeModel::iterator i = track_model->children ().begin ();
		     i != track_model->children ().end (); ++i) {
			shared_ptr<Stripable> s = (*i)[stripable_columns.stripable];
			if (s && s->presentation_info ().order () == after) {
				insert_at = i;
				break;
			}
		}
	}

	{
		FlagHolder nodisplay (suppress_redisplay);
		// The view is detached so that it does not react to each inserted row. The catch below
		// makes sure that a strip which throws a std::exception cannot keep control from reaching
		// set_model.
		track_display.unset_model ();
		Guikit::UI* gui = Guikit::UI::instance ();

		try {
			for (shared_ptr<Stripable> const& s : sl) {
				shared_ptr<Route> route = boost::dynamic_pointer_cast<Route> (s);
				shared_ptr<VCA> vca = boost::dynamic_pointer_cast<VCA> (s);
				PresentationInfo::Flag const f = s->presentation_info ().flags ();
				if (vca) {
					VCAMasterStrip* vms = add_vca_strip (vca);
					// VCA rows are appended rather than put at insert_at; the sync after the loop
					// moves them to their place.
					Gtk::TreeModel::Row row = *(track_model->append ());
					row[stripable_columns.text] = vca->name ();
					row[stripable_columns.visible] = vms->marked_for_display ();
					row[stripable_columns.stripable] = s;
					row[stripable_columns.strip] = vms;
				} else if (route) {
					// The continue also passes over the signal connections at the end of the loop.
					if (f & (PresentationInfo::Auditioner | PresentationInfo::MonitorOut |
						 PresentationInfo::FoldbackBus)) {
						/* no strips of their own here */
						continue;
					}
					// The mixer keeps a plain pointer. session_going_away deletes what is still in
					// strips, while remove_strip takes a strip off the list without deleting it.
					MixerStrip* strip = new MixerStrip (*this, _session, route, true);
					strips.push_back (strip);
					_strip_width = Wide;
					// A strip that names itself as owner of its width keeps that width; the others
					// are set wide with the mixer as owner.
					if (strip->get_width_owner () != strip) {
						strip->set_width_enum (Wide, this);
					}
					// The master gets a strip but no row. Code that works from the list therefore
					// passes it by: the numbering leaves a gap for it, and
					// stripable_property_changed does not report its missing row.
					if (route->is_master ()) {
						master_box.add (*strip);
						strip->set_packed (true);
					} else {
						int const n = route->mix_bus_number ();
						if (n > 0 && n <= n_mix_bus_cells) {
							marten_cells[n - 1].add (*strip);
							marten_cells[n - 1].show ();
						}
						Gtk::TreeModel::Row row = *(track_model->insert (insert_at));
						row[stripable_columns.text] = route->name ();
						row[stripable_columns.visible] = strip->marked_for_display ();
						row[stripable_columns.stripable] = s;
						row[stripable_columns.strip] = strip;
					}
					strip->WidthChanged.connect (
						sigc::mem_fun (*this, &Mixer_UI::strip_width_changed));
					// The false connects the handler ahead of the strip's default one, so its
					// return value of true ends the event there.
					strip->signal_button_release_event ().connect (
						sigc::bind (
							sigc::mem_fun (*this, &Mixer_UI::strip_button_release_event),
							strip),
						false);
				}

				// The handlers are stored in the stripable's own signals. A shared pointer
				// captured there would keep the stripable alive through itself, so they hold a
				// weak one.
				boost::weak_ptr<Stripable> ws (s);
				/* a VCA tells of its new name this way too */
				Kiln::PropertyChange shown (Properties::hidden);
				if (vca) {
					shown.add (Properties::name);
				}
				// Which property changed is not looked at: the handler passes the fixed set, and
				// stripable_property_changed reads the present values from the stripable.
				s->PresentationInfoChanged.connect (
					*this, invalidator (*this),
					[this, ws, shown] () { stripable_property_changed (shown, ws); }, gui);
				if (route) {
					route->NameChanged.connect (
						*this, invalidator (*this),
						[this, ws] () {
							stripable_property_changed (
								Kiln::PropertyChange (Properties::name), ws);
						},
						gui);
				}
			}
		} catch (std::exception const& e) {
			// The loop has ended by now. Stripables before the failing one keep their strips and
			// rows; those after it get none from this call.
			Kiln::error << string_compose (_ ("Error adding GUI elements for new tracks/busses %1"),
						       e.what ())
				    << endmsg;
		}
	}

	track_display.set_model (track_model);
	// Asking for the selected property makes the sync set the selection on the new strips too, as
	// well as sorting the rows.
	sync_treeview_from_presentation_info (Kiln::PropertyChange (Properties::selected));
	// The first fill of an empty list only mirrors the session's orders, so nothing has to be
	// written back. The connected test lets several batches that arrive before the idle runs share
	// one.
	if (had_rows && !order_write_connection.connected ()) {
		/* the engine's order, then the list's numbering of it, so that
		 * the new rows get orders of their own: once a batch of new
		 * routes is in, when the other views have placed theirs too */
		order_write_connection = Glib::signal_idle ().connect ([this] () {
			sync_treeview_from_presentation_info (Kiln::PropertyChange (Properties::order));
			sync_presentation_info_from_treeview ();
			// Returning false removes the idle, so connected is false again and the next batch can
			// set up its own.
			return false;
		});
	}
	sync_switchers ();
	strip_scroller.queue_resize ();
}

// Takes the strip off the list and erases its row; a strip not on the list changes nothing. During
// deletion of the session it does nothing, as session_going_away empties both list and model
// itself.
void
Mixer_UI::remove_strip (MixerStrip* strip)
{
	if (_session && _session->deletion_in_progress ()) {
		return;
	}
	std::list<MixerStrip*>::iterator i = std::find (strips.begin (), strips.end (), strip);
	if (i == strips.end ()) {
		return;
	}
	strips.erase (i);
	// Erasing the row runs track_list_delete. This flag stops it from renumbering the engine,
	// while removing_row tells it to lay out the panes again, which it does not do for the
	// deletion that ends a drag.
	FlagHolder noorder (ignore_reorder);
	for (Gtk::TreeModel::iterator r = track_model->children ().begin (); r != track_model->children ().end ();
	     ++r) {
		if ((*r)[stripable_columns.strip] == strip) {
			FlagHolder erasing (removing_row);
			track_model->erase (r);
			// The iterator no longer points to a row after the erase, so the loop must not step it
			// on.
			break;
		}
	}
}

MixerStrip*
Mixer_UI::strip_by_stripable (shared_ptr<Stripable> s) const
{
	for (MixerStrip* ms : strips) {
		if (ms->stripable () == s) {
			return ms;
		}
	}
	return 0;
}

AxisView*
Mixer_UI::axis_view_by_stripable (shared_ptr<Stripable> s) const
{
	if (MixerStrip* ms = strip_by_stripable (s)) {
		return ms;
	}
	return vca_strip_by_vca (s);
}

AxisView*
Mixer_UI::axis_view_by_control (shared_ptr<AutomationControl>) const
{
	return 0;
}

MixerStrip*
Mixer_UI::strip_by_route (shared_ptr<Route> r) const
{
	// A null route is kept from the search, where it would match a strip that has no stripable.
	return r ? strip_by_stripable (r) : 0;
}

MixerStrip*
Mixer_UI::master_strip () const
{
	for (MixerStrip* ms : strips) {
		if (ms->route () && ms->route ()->is_master ()) {
			return ms;
		}
	}
	return 0;
}

// Gives the strips in the order the packer holds them, not in the order of the strips list. Strips
// of the master and of mix busses sit in other containers and do not appear.
std::list<MixerStrip*>
Mixer_UI::packed_strips () const
{
	std::list<MixerStrip*> l;
	// The const overload of get_children hands out const widgets, hence the cast. The packer has
	// other children as well, which the dynamic_cast filters out.
	for (Gtk::Widget* w : const_cast<Gtk::HBox&> (strip_packer).get_children ()) {
		if (MixerStrip* ms = dynamic_cast<MixerStrip*> (w)) {
			l.push_back (ms);
		}
	}
	return l;
}

/* ---------------------------------------------------------------------- */
/* the strips list */

void
Mixer_UI::setup_track_display ()
{
	track_model = Gtk::ListStore::create (stripable_columns);
	track_display.set_model (track_model);

	Gtk::CellRendererToggle* show = Gtk::manage (new Gtk::CellRendererToggle);
	Gtk::TreeViewColumn* show_column = Gtk::manage (new Gtk::TreeViewColumn (_ ("Show"), *show));
	show_column->add_attribute (show->property_active (), stripable_columns.visible);
	show_column->set_data ("colnum", GUINT_TO_POINTER (0));
	show_column->set_expand (false);
	track_display.append_column (*show_column);

	Gtk::CellRendererText* name = Gtk::manage (new Gtk::CellRendererText);
	name->property_editable () = false;
	Gtk::TreeViewColumn* name_column = Gtk::manage (new Gtk::TreeViewColumn (_ ("Strips"), *name));
	name_column->add_attribute (name->property_text (), stripable_columns.text);
	name_column->set_data ("colnum", GUINT_TO_POINTER (1));
	name_column->set_expand (true);
	name_column->set_sizing (Gtk::TREE_VIEW_COLUMN_FIXED);
	track_display.append_column (*name_column);

	track_display.set_name ("EditGroupList");
	track_display.get_selection ()->set_mode (Gtk::SELECTION_NONE);
	// GTK carries out a drag within the list as an insertion followed by a deletion. That is why a
	// new order made by the user is picked up in track_list_delete.
	track_display.set_reorderable (true);
	track_display.set_headers_visible (true);
	track_display.set_can_focus (false);

	track_model->signal_row_deleted ().connect (sigc::mem_fun (*this, &Mixer_UI::track_list_delete));
	track_model->signal_rows_reordered ().connect (sigc::mem_fun (*this, &Mixer_UI::track_list_reorder));
	show->set_activatable (true);
	show->set_radio (false);
	show->signal_toggled ().connect (sigc::mem_fun (*this, &Mixer_UI::track_visibility_changed));
	track_display.signal_button_press_event ().connect (
		sigc::mem_fun (*this, &Mixer_UI::track_display_button_press), false);

	track_display_scroller.add (track_display);
	track_display_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	Gtk::VBox* v = Gtk::manage (new Gtk::VBox);
	v->show ();
	v->pack_start (track_display_scroller, true, true);
	track_display_frame.set_name ("BaseFrame");
	track_display_frame.set_shadow_type (Gtk::SHADOW_IN);
	track_display_frame.add (*v);

	track_display_scroller.show ();
	track_display_frame.show ();
	track_display.show ();
}

// Lays out the panes from the rows. Methods that change many rows hold suppress_redisplay
// meanwhile and call this once at the end.
void
Mixer_UI::redisplay_track_list ()
{
	if (suppress_redisplay) {
		return;
	}
	// The VCA pane is laid out before the spill is looked at, since a spill takes over the strip
	// pane alone.
	redisplay_vcas ();
	if (redisplay_spill ()) {
		return;
	}
	for (Gtk::TreeModel::Row const& row : track_model->children ()) {
		AxisView* av = row[stripable_columns.strip];
		MixerStrip* strip = dynamic_cast<MixerStrip*> (av);
		if (!strip) {
			continue;
		}
		bool const visible = row[stripable_columns.visible];
		shared_ptr<Route> route = strip->route ();
		int const n = route ? route->mix_bus_number () : 0;
		bool const mix_bus = n > 0 && n <= n_mix_bus_cells;
		if (visible) {
			// A mix bus strip stays in its cell; showing and hiding act on the cell, not on
			// strip_packer.
			if (mix_bus) {
				marten_cells[n - 1].show ();
			} else if (strip->get_packed ()) {
				// Moving every visible strip to the end in turn leaves them in row order. With A B
				// C packed and rows C A B, the moves give A B C, then B C A, then C A B.
				strip_packer.reorder_child (*strip, -1);
			} else {
				strip_packer.pack_start (*strip, false, false);
				strip->set_packed (true);
			}
			if (mix_bus) {
				strip->set_packed (true);
			}
		} else {
			if (route && (route->is_master () || route->is_monitor ())) {
				continue;
			}
			if (mix_bus) {
				marten_cells[n - 1].hide ();
			} else if (strip->get_packed ()) {
				strip_packer.remove (*strip);
				strip->set_packed (false);
			}
		}
	}
	/* the shadow, the add button and the background are packed at the
	 * row's end and stay first among its children: moved after the
	 * strips, they would be laid out at the far edge */

	strip_scroller.queue_draw ();
	group_tabs->set_dirty ();
}

// Writes the list's order and visibility to the engine, the reverse of
// sync_treeview_from_presentation_info. It does nothing while ignore_reorder is held, as the list
// is then following the engine or being torn down.
void
Mixer_UI::sync_presentation_info_from_treeview ()
{
	if (ignore_reorder || ignore_session () || track_model->children ().empty ()) {
		return;
	}
	shared_ptr<Route> master = _session->routes ().master_out ();
	// The master has no row, so its number has to be left free. With no master, max_order stands
	// in as a number the count is not expected to reach.
	PresentationInfo::order_t const m =
		master ? master->presentation_info ().order () : PresentationInfo::max_order;

	bool changed = false;
	{
		// Each set_hidden or set_presentation_order could otherwise call back into the mixer while
		// the rows are still being walked.
		ChangeSuspension cs;
		PresentationInfo::order_t i = 0;
		for (Gtk::TreeModel::Row const& row : track_model->children ()) {
			shared_ptr<Stripable> s = row[stripable_columns.stripable];
			if (!s) {
				continue;
			}
			bool const visible = row[stripable_columns.visible];
			if (s->presentation_info ().hidden () != !visible) {
				s->presentation_info ().set_hidden (!visible);
				changed = true;
			}
			// With the master at 2, three rows are numbered 0, 1 and 3. Rows without a stripable
			// use up no number.
			if (i == m) {
				/* the master keeps its number */
				++i;
			}
			if (s->presentation_info ().order () != i) {
				s->set_presentation_order (i);
				changed = true;
			}
			++i;
		}
		/* rows the list does not hold (a second foldback bus) may share a number now */
		changed = _session->routes ().ensure_stripable_sort_order () || changed;
		// The sort-order call stands left of the || above so that it runs even when changed is
		// already true. If nothing differed, no notice is sent and the session is not marked
		// dirty.
		if (changed) {
			Kiln::PropertyChange pc (Properties::order);
			pc.add (Properties::hidden);
			PresentationInfo::send_static_change (pc);
		}
	}
	if (changed) {
		_session->set_dirty ();
	}
}

// Brings the rows into the engine's order, copies the selection to the strips if asked, and lays
// out the panes. The rows' visible flags are left as they are; stripable_property_changed sets
// those.
void
Mixer_UI::sync_treeview_from_presentation_info (Kiln::PropertyChange const& what)
{
	if (ignore_session () || track_model->children ().empty ()) {
		return;
	}

	std::vector<std::pair<int, shared_ptr<Stripable>>> keys;
	int n = 0;
	for (Gtk::TreeModel::Row const& row : track_model->children ()) {
		keys.push_back (std::make_pair (n++, shared_ptr<Stripable> (row[stripable_columns.stripable])));
	}
	// Rows without a stripable sort last. A stable sort keeps rows that compare equal where they
	// are, so ties cause no needless move.
	std::stable_sort (keys.begin (), keys.end (), [] (auto const& a, auto const& b) {
		if (!a.second || !b.second) {
			return (bool) a.second && !b.second;
		}
		return Stripable::Sorter () (a.second, b.second);
	});
	std::vector<int> order;
	bool moved = false;
	for (size_t i = 0; i < keys.size (); ++i) {
		// Each entry is the old position of the row that belongs at i. Rows A B C with orders 2 0
		// 1 become B C A, given to reorder as 1 2 0.
		order.push_back (keys[i].first);
		moved |= keys[i].first != (int) i;
	}
	if (moved) {
		// The reorder emits rows_reordered, whose handler would write the order just read straight
		// back to the engine.
		FlagHolder noorder (ignore_reorder);
		track_model->reorder (order);
	}

	if (what.contains (Properties::selected)) {
		ChangeSuspension cs;
		// The strip lists are walked rather than the rows, so that the master, which has no row,
		// is covered too.
		std::vector<AxisView*> views (strips.begin (), strips.end ());
		views.insert (views.end (), vca_strips.begin (), vca_strips.end ());
		for (AxisView* av : views) {
			shared_ptr<Stripable> s = av->stripable ();
			if (s && s->is_selected ()) {
				mixer_selection.add (av, false);
			} else {
				mixer_selection.remove (av, false);
			}
		}
		/* a strip selected elsewhere comes into view, unless the click
		 * that selected it was on the strip itself */
		EditorCommands* pe = EditorCommands::instance ();
		if (!_selection_without_scroll && !(pe && pe->track_selection_change_without_scroll ())) {
			for (Gtk::TreeModel::Row const& row : track_model->children ()) {
				AxisView* av = row[stripable_columns.strip];
				MixerStrip* ms = dynamic_cast<MixerStrip*> (av);
				if (ms && mixer_selection.selected (ms)) {
					move_stripable_into_view (ms->stripable ());
					// Only the first selected strip in row order is scrolled to; going on would
					// leave the pane at the last one.
					break;
				}
			}
		}
	}

	redisplay_track_list ();
}

void
Mixer_UI::presentation_info_changed (Kiln::PropertyChange const& what)
{
	if (what.contains (Properties::selected)) {
		mixer_selection.presentation_info_changed (what);
	}
	if (what.contains (Properties::selected) || what.contains (Properties::order) ||
	    what.contains (Properties::hidden)) {
		sync_treeview_from_presentation_info (what);
	}
}

void
Mixer_UI::stripable_property_changed (Kiln::PropertyChange const& what, boost::weak_ptr<Stripable> ws)
{
	if (!what.contains (Properties::hidden) && !what.contains (Properties::name)) {
		return;
	}
	// The stripable may have gone between the signal and this call, in which case there is nothing
	// left to update.
	shared_ptr<Stripable> s = ws.lock ();
	if (!s) {
		return;
	}
	for (Gtk::TreeModel::Row row : track_model->children ()) {
		if (shared_ptr<Stripable> (row[stripable_columns.stripable]) != s) {
			continue;
		}
		if (what.contains (Properties::name)) {
			row[stripable_columns.text] = s->name ();
		}
		if (what.contains (Properties::hidden)) {
			bool const visible = !s->presentation_info ().hidden ();
			if (row[stripable_columns.visible] != visible) {
				row[stripable_columns.visible] = visible;
				AxisView* av = row[stripable_columns.strip];
				av->set_marked_for_display (visible);
			}
			// Laid out even when the row already agreed, since the row may have been set before
			// the pane was.
			redisplay_track_list ();
		}
		return;
	}
	// The master has no row, so finding none is normal for it and an error for anything else.
	if (!s->is_master ()) {
		Kiln::error << _ ("track display list item for renamed strip not found!") << endmsg;
	}
}

void
Mixer_UI::track_list_reorder (Gtk::TreeModel::Path const&, Gtk::TreeModel::iterator const&, int*)
{
	sync_presentation_info_from_treeview ();
}

// GTK reports the deletion after the row is gone, so at the end of a drag the list already holds
// its final order.
void
Mixer_UI::track_list_delete (Gtk::TreeModel::Path const&)
{
	sync_presentation_info_from_treeview ();
	if (removing_row) {
		redisplay_track_list ();
	}
}

// The click changes the strip's mark first, and update_track_visibility then copies the mark to
// the row. If the mark did not change, the row is left alone.
void
Mixer_UI::track_visibility_changed (std::string const& path)
{
	if (ignore_session ()) {
		return;
	}
	Gtk::TreeModel::iterator i = track_model->get_iter (path);
	if (!i) {
		return;
	}
	AxisView* av = (*i)[stripable_columns.strip];
	bool const visible = (*i)[stripable_columns.visible];
	if (av && av->set_marked_for_display (!visible)) {
		update_track_visibility ();
	}
}

void
Mixer_UI::update_track_visibility ()
{
	{
		FlagHolder nodisplay (suppress_redisplay);
		for (Gtk::TreeModel::Row row : track_model->children ()) {
			AxisView* av = row[stripable_columns.strip];
			row[stripable_columns.visible] = av->marked_for_display ();
		}
		// Written while the redisplay is still suppressed, so that notices coming back from the
		// engine do not lay out the panes in between.
		sync_presentation_info_from_treeview ();
	}
	redisplay_track_list ();
}

void
Mixer_UI::show_strip (MixerStrip* ms)
{
	for (Gtk::TreeModel::Row row : track_model->children ()) {
		if ((AxisView*) row[stripable_columns.strip] == ms) {
			row[stripable_columns.visible] = true;
			// The mark has to be set along with the row, because update_track_visibility copies
			// every row's flag from its strip's mark and would undo the row's new value.
			ms->set_marked_for_display (true);
			update_track_visibility ();
			return;
		}
	}
}

void
Mixer_UI::hide_strip (MixerStrip* ms)
{
	for (Gtk::TreeModel::Row row : track_model->children ()) {
		if ((AxisView*) row[stripable_columns.strip] == ms) {
			row[stripable_columns.visible] = false;
			ms->set_marked_for_display (false);
			update_track_visibility ();
			return;
		}
	}
}

void
Mixer_UI::set_all_strips_visibility (bool yn)
{
	set_all_audio_midi_visibility (0, yn);
}

// Kind 0 takes every strip, 1 audio tracks, 2 busses (neither audio nor MIDI track) and 3 MIDI
// tracks; other values do nothing. VCA rows hold no MixerStrip, so they keep their visibility
// whatever the kind.
void
Mixer_UI::set_all_audio_midi_visibility (int kind, bool yn)
{
	if (kind < 0 || kind > 3) {
		return;
	}
	{
		FlagHolder nodisplay (suppress_redisplay);
		for (Gtk::TreeModel::Row row : track_model->children ()) {
			AxisView* av = row[stripable_columns.strip];
			MixerStrip* ms = dynamic_cast<MixerStrip*> (av);
			shared_ptr<Route> r = ms ? ms->route () : shared_ptr<Route> ();
			if (!r || r->is_master () || r->is_monitor ()) {
				continue;
			}
			bool const audio = (bool) ms->audio_track ();
			bool const midi = (bool) ms->midi_track ();
			bool const match = kind == 0 || (kind == 1 && audio) || (kind == 2 && !audio && !midi) ||
					   (kind == 3 && midi);
			if (match) {
				row[stripable_columns.visible] = yn;
				ms->set_marked_for_display (yn);
			}
		}
		sync_presentation_info_from_treeview ();
	}
	redisplay_track_list ();
}

void
Mixer_UI::build_track_menu ()
{
	delete track_menu;
	track_menu = new Gtk::Menu;
	track_menu->set_name ("SorrelContextMenu");
	struct Item {
		const char* label;
		void (Mixer_UI::*op) ();
	};
	// N_ only marks the labels for translation; the lookup happens with _ when the items are made.
	Item const items[] = {
		{ N_ ("Show All"), &Mixer_UI::show_all_routes },
		{ N_ ("Hide All"), &Mixer_UI::hide_all_routes },
		{ N_ ("Show All Audio Tracks"), &Mixer_UI::show_all_audiotracks },
		{ N_ ("Hide All Audio Tracks"), &Mixer_UI::hide_all_audiotracks },
		{ N_ ("Show All Midi Tracks"), &Mixer_UI::show_all_miditracks },
		{ N_ ("Hide All Midi Tracks"), &Mixer_UI::hide_all_miditracks },
		{ N_ ("Show All Busses"), &Mixer_UI::show_all_audiobus },
		{ N_ ("Hide All Busses"), &Mixer_UI::hide_all_audiobus },
	};
	for (Item const& i : items) {
		Gtk::MenuItem* mi = Gtk::manage (new Gtk::MenuItem (_ (i.label)));
		mi->signal_activate ().connect (sigc::mem_fun (*this, i.op));
		track_menu->append (*mi);
	}
	track_menu->show_all ();
}

bool
Mixer_UI::track_display_button_press (GdkEventButton* ev)
{
	if (Guikit::Keyboard::is_context_menu_event (ev)) {
		if (!track_menu) {
			build_track_menu ();
		}
		track_menu->popup (ev->button, ev->time);
		return true;
	}
	// A double click sends a GDK_2BUTTON_PRESS as well, which this test leaves out.
	if (ev->type == GDK_BUTTON_PRESS && ev->button == 1) {
		Gtk::TreeModel::Path path;
		Gtk::TreeViewColumn* column;
		int cx, cy;
		if (track_display.get_path_at_pos ((int) ev->x, (int) ev->y, path, column, cx, cy)) {
			Gtk::TreeModel::iterator i = track_model->get_iter (path);
			// A hidden strip has no place in the pane to scroll to.
			if (i && (*i)[stripable_columns.visible]) {
				move_stripable_into_view ((*i)[stripable_columns.stripable]);
			}
		}
	}
	// Returning false lets the tree view handle the press too, which the Show toggles and row
	// dragging need.
	return false;
}

namespace {

/* scrolls the pane so that the item shows whole; nothing when it does */
void
scroll_into_view (Gtk::Adjustment& adj, Gtk::Widget& item, Gtk::Widget& row)
{
	int x, y;
	// Fails when the two widgets have no common place on screen yet, for example before they are
	// realized.
	if (!item.translate_coordinates (row, 0, 0, x, y)) {
		return;
	}
	double const w = item.get_allocation ().get_width ();
	double target;
	// With a page of 400 at value 100, an item at 60 sets the value to 60. One at 450 that is 80
	// wide ends at 530, past 500, and sets it to 130.
	if (x < adj.get_value ()) {
		target = x;
	} else if (x + w >= adj.get_value () + adj.get_page_size ()) {
		target = (int) (x + w - adj.get_page_size ());
	} else {
		return;
	}
	// The highest useful value is the upper bound less one page. The outer max wins when the row
	// is shorter than the page and this falls below the lower bound.
	double const upper = adj.get_upper () - adj.get_page_size ();
	adj.set_value (std::max (adj.get_lower (), std::min (upper, target)));
}

struct MixerStripSorter {
	bool operator() (MixerStrip const* a, MixerStrip const* b) const
	{
		return Stripable::Sorter (true) (a->stripable (), b->stripable ());
	}
};

} // namespace

// Picks the pane by kind: VCAs and mix busses scroll in panes of their own, other routes in the
// strip pane. The master, monitor and auditioner are not in a scrolling pane, and a null stripable
// is ignored.
void
Mixer_UI::move_stripable_into_view (shared_ptr<Stripable> s)
{
	if (!s || !strip_scroller.get_hscrollbar ()) {
		return;
	}
	uint32_t const flags = s->presentation_info ().flags ();
	if (flags & (PresentationInfo::MasterOut | PresentationInfo::MonitorOut | PresentationInfo::Auditioner)) {
		return;
	}
	if (flags & PresentationInfo::VCA) {
		move_vca_into_view (s);
		return;
	}
	if (s->mix_bus_number () != 0) {
		move_marten_into_view (s);
		return;
	}
	MixerStrip* ms = strip_by_route (boost::dynamic_pointer_cast<Route> (s));
	if (ms) {
		scroll_into_view (*strip_scroller.get_hadjustment (), *ms, strip_packer);
	}
}

void
Mixer_UI::move_vca_into_view (shared_ptr<Stripable> s)
{
	if (!vca_scroller.get_hscrollbar ()) {
		return;
	}
	if (VCAMasterStrip* vms = vca_strip_by_vca (s)) {
		scroll_into_view (*vca_scroller.get_hadjustment (), *vms, vca_hpacker);
	}
}

void
Mixer_UI::move_marten_into_view (shared_ptr<Stripable> s)
{
	if (!marten_scroller.get_hscrollbar ()) {
		return;
	}
	int const n = s->mix_bus_number ();
	if (n < 1 || n > n_mix_bus_cells || !marten_cells[n - 1].get_visible ()) {
		return;
	}
	// The cell is measured rather than the strip, as the cells are what the mix bus row lays out.
	scroll_into_view (*marten_scroller.get_hadjustment (), marten_cells[n - 1], marten_hpacker);
}

bool
Mixer_UI::strip_button_release_event (GdkEventButton* ev, MixerStrip* strip)
{
	/* the selection this click makes must not scroll the pane again */
	FlagHolder no_scroll (_selection_without_scroll);
	move_stripable_into_view (strip->stripable ());
	// Other buttons bring the strip into view but leave the selection alone.
	if (ev->button != 1) {
		return true;
	}
	bool const primary = Guikit::Keyboard::modifier_state_equals (ev->state, Guikit::Keyboard::PrimaryModifier);
	// On a selected strip the primary modifier takes it out of the selection. Without it, a click
	// narrows a larger selection to this strip and leaves a single one as it is.
	if (mixer_selection.selected (strip)) {
		if (primary) {
			mixer_selection.remove (strip, true);
		} else if (mixer_selection.views ().size () > 1) {
			mixer_selection.set (strip);
		}
		EditorCommands* pe = EditorCommands::instance ();
		if (TimeAxisView* tv = pe ? pe->time_axis_view_from_stripable (strip->stripable ()) : 0) {
			pe->set_selected_mixer_strip (*tv);
		}
		return true;
	}
	if (primary) {
		mixer_selection.add (strip, true);
	} else if (Guikit::Keyboard::modifier_state_equals (ev->state, Guikit::Keyboard::RangeSelectModifier)) {
		// The list is otherwise in the order the strips were made, so it is sorted before
		// neighbours can be read off it. The sort changes strips itself; the lookups by stripable
		// do not depend on its order.
		strips.sort (MixerStripSorter ());
		std::vector<MixerStrip*> range;
		bool inside = false;
		bool had_selection = false;
		for (MixerStrip* ms : strips) {
			bool const selected = mixer_selection.selected (ms);
			had_selection |= selected;
			if (ms == strip || selected) {
				if (inside) {
					break;
				}
				inside = true;
			} else if (inside) {
				range.push_back (ms);
			}
		}
		range.push_back (strip);
		if (had_selection) {
			ChangeSuspension cs;
			for (MixerStrip* ms : range) {
				mixer_selection.add (ms, true);
			}
		} else {
			// With no strip selected there is no other end for a range, so the click selects this
			// strip alone.
			mixer_selection.set (strip);
		}
	} else {
		mixer_selection.set (strip);
	}
	return true;
}

bool
Mixer_UI::scroller_drag_data_received (Glib::RefPtr<Gdk::DragContext> const& context, int, int,
				       Gtk::SelectionData const& data, guint, guint time)
{
	if (data.get_target () != "PluginFavoritePtr") {
		context->drag_finish (false, false, time);
		return false;
	}
	// The entries are read from the drag source's own selection through this shared record, not
	// from the data GTK delivers, so a drag has to start inside this program.
	Guikit::DnDTreeViewBase::DragData const& dd = Guikit::DnDTreeViewBase::drag_data;
	std::list<std::shared_ptr<PluginPreset>> entries;
	if (dd.source && dd.data_column >= 0) {
		for (Gtk::TreeModel::Path const& path : dd.source->get_selection ()->get_selected_rows ()) {
			std::shared_ptr<PluginPreset> ppp;
			dd.source->get_model ()->get_iter (path)->get_value (dd.data_column, ppp);
			// A selected row may hold no preset, and such rows are left out.
			if (ppp) {
				entries.push_back (ppp);
			}
		}
	}
	return add_instrument_tracks (entries, context, time);
}

bool
Mixer_UI::add_instrument_tracks (std::list<std::shared_ptr<PluginPreset>> const& entries,
				 Glib::RefPtr<Gdk::DragContext> const& context, guint time)
{
	/* one MIDI track per instrument, at the end; effects are skipped */
	ApplicationHooks* ui = ApplicationHooks::instance ();
	bool added = false;
	for (std::shared_ptr<PluginPreset> const& ppp : entries) {
		// Entries whose plugin is missing or is no instrument add no track, and the rest of the
		// list still goes through.
		if (!ui || !ppp->_pip || !ppp->_pip->is_instrument ()) {
			continue;
		}
		// A local copy gives the call a pointer it can take without touching the entry. An entry
		// without a valid preset passes null instead.
		Plugin::PresetRecord preset = ppp->_preset;
		ui->session_add_midi_route (true, 0, 1, _ ("MIDI"), Config->get_strict_io (), ppp->_pip,
					    preset.valid ? &preset : 0, PresentationInfo::max_order);
		added = true;
	}
	// The context may be empty when no drag is behind the call. Otherwise the drag ends as a
	// success if at least one track was asked for.
	if (context) {
		context->drag_finish (added, false, time);
	}
	return added;
}

// x is measured in content_box. Both edges count as inside, so at an edge shared by two strips the
// one earlier in the strips list is returned, and null where there is no strip.
MixerStrip*
Mixer_UI::strip_by_x (int x)
{
	for (MixerStrip* ms : strips) {
		int x0, y0;
		if (!ms->translate_coordinates (content_box, 0, 0, x0, y0)) {
			continue;
		}
		if (x0 <= x && x <= x0 + ms->get_allocation ().get_width ()) {
			return ms;
		}
	}
	return 0;
}

void
Mixer_UI::new_track_or_bus ()
{
	if (ApplicationHooks* ui = ApplicationHooks::instance ()) {
		ui->add_route ();
	}
}
