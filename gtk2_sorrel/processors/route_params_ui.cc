/*
 * Lists the session's routes and rebuilds the right-hand side whenever the selected one changes. A
 * selection runs route_selected, which tears down the old grids, box and editor and makes new ones
 * for the route; a choice in the processor box then runs redirect_selected, which puts that
 * processor's editor beside the box. The views are plain owned pointers, each with a cleanup
 * method that removes the widget from its parent, deletes it and zeroes the pointer, so cleanups
 * can be repeated in any state. Engine signals carry weak pointers and are delivered in the GUI
 * loop.
 */
#include "processors/route_params_ui.h"

#include <algorithm>

#include <gtkmm/cellrenderertext.h>

#include "guikit/action_manager.h"
#include "guikit/gtk_ui.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "sorrel/audio_track.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/port_insert.h"
#include "sorrel/return.h"
#include "sorrel/route.h"
#include "sorrel/send.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"
#include "sorrel/track.h"

#include "config/application_hooks.h"
#include "config/i18n.h"
#include "config/timers.h"
#include "processors/generic_plugin_ui.h"
#include "processors/io_processor_ui.h"
#include "processors/plugin_ui_window.h"
#include "processors/processor_box.h"
#include "processors/return_ui.h"
#include "processors/send_ui.h"
#include "routing/io_selector.h"

using boost::shared_ptr;
using boost::weak_ptr;
using namespace SORREL;

RouteParams_UI::RouteParams_UI ()
	: SorrelWindow (_ ("Tracks and Busses"))
	, _insert_box (0)
	, _input_iosel (0)
	, _output_iosel (0)
	, _active_view (0)
	, _track_menu (0)
{
	set_name ("RouteParamsWindow");
	set_default_size (620, 370);
	set_wmclass ("sorrel_route_parameters", "MartenZeta");
	add_events (Gdk::BUTTON_RELEASE_MASK | Gdk::KEY_PRESS_MASK | Gdk::KEY_RELEASE_MASK);

	_route_display_model = Gtk::ListStore::create (_route_display_columns);
	_route_display.set_model (_route_display_model);
	_route_display.set_name ("RouteParamsListDisplay");
	{
		Gtk::CellRendererText* r = Gtk::manage (new Gtk::CellRendererText);
		// A name too long for the narrow list loses its beginning, so endings such as the 12 in
		// "Audio 12" stay readable.
		r->property_ellipsize () = Pango::ELLIPSIZE_START;
		Gtk::TreeViewColumn* c = Gtk::manage (new Gtk::TreeViewColumn (_ ("Tracks/Busses"), *r));
		c->add_attribute (r->property_text (), _route_display_columns.text);
		_route_display.append_column (*c);
		c->set_clickable (true);
		c->signal_clicked ().connect (sigc::mem_fun (*this, &RouteParams_UI::show_track_menu));
	}
	_route_display.get_selection ()->set_mode (Gtk::SELECTION_SINGLE);
	_route_display.set_reorderable (false);
	_route_display.set_headers_visible (true);
	_route_display.set_headers_clickable (true);
	_route_display.set_size_request (75, -1);
	_route_display.get_selection ()->signal_changed ().connect (
		sigc::mem_fun (*this, &RouteParams_UI::route_selected));

	_route_select_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	_route_select_scroller.add (_route_display);
	_route_select_frame.set_name ("RouteSelectBaseFrame");
	_route_select_frame.set_shadow_type (Gtk::SHADOW_IN);
	_route_select_frame.add (_route_select_scroller);
	_list_vpacker.pack_start (_route_select_frame, true, true);

	_title_label.set_name ("RouteParamsTitleLabel");
	_input_frame.set_shadow_type (Gtk::SHADOW_NONE);
	_output_frame.set_shadow_type (Gtk::SHADOW_NONE);
	_notebook.set_name ("InspectorNotebook");
	_notebook.set_show_tabs (true);
	_notebook.set_show_border (true);
	_notebook.append_page (_input_frame, _ ("Inputs"));
	_notebook.append_page (_output_frame, _ ("Outputs"));
	_notebook.append_page (_redir_hpane, _ ("Plugins, Inserts & Sends"));
	_notebook_box.pack_start (_notebook, true, true);
	_route_vpacker.pack_start (_title_label, false, false);
	_route_vpacker.pack_start (_notebook_box, true, true);

	_list_hpane.add (_list_vpacker);
	_list_hpane.add (_route_vpacker);
	add (_list_hpane);
	/* a wide editor takes the room the box and the list leave it rather
	 * than drawing over them */
	_list_hpane.set_fit_children (true);
	_redir_hpane.set_fit_children (true);

	update_title ();
	show_all ();
}

RouteParams_UI::~RouteParams_UI ()
{
	// The signals kept in the window's own list go first, so that none of them calls in while the
	// views are being deleted. The views follow here, in the body, because the panes and frames
	// that hold them are members and are destroyed only afterwards.
	drop_connections ();
	cleanup_view ();
	cleanup_processor_boxes ();
	cleanup_io_selector ();
	delete _track_menu;
	stop_updating ();
}

PluginSelector*
RouteParams_UI::plugin_selector ()
{
	/* the mixer's, through the application object */
	ApplicationHooks* h = ApplicationHooks::instance ();
	// Null when there is no application object.
	return h ? h->plugin_selector () : 0;
}

void
RouteParams_UI::set_session (Session* s)
{
	SorrelWindow::set_session (s);
	/* the list is made again, with one watch per route */
	drop_connections ();
	// Emptying the list also empties the selection, so route_selected runs with no row and lets
	// the previous route's views go.
	_route_display_model->clear ();
	if (!_session) {
		stop_updating ();
		return;
	}
	// The routes already present are added first, and later ones come through RouteAdded by the
	// same method, which skips a route that has a row.
	add_routes (*_session->routes ().get_routes ());
	Guikit::UI* gui = Guikit::UI::instance ();
	_session->routes ().RouteAdded.connect (
		_session_connections, invalidator (*this), [this] (SORREL::RouteList& rl) { add_routes (rl); }, gui);
	start_updating ();
}

void
RouteParams_UI::add_routes (RouteList const& routes)
{
	Guikit::UI* gui = Guikit::UI::instance ();
	for (shared_ptr<Route> const& r : routes) {
		if (r->presentation_info ().flags () & PresentationInfo::Auditioner) {
			/* what follows the auditioner is not the user's */
			break;
		}
		// A second row for the same route would also mean a second pair of connections, so each
		// rename or removal would be handled twice.
		bool listed = false;
		for (Gtk::TreeModel::Row row : _route_display_model->children ()) {
			if (shared_ptr<Route> (row[_route_display_columns.route]) == r) {
				listed = true;
				break;
			}
		}
		if (listed) {
			continue;
		}
		Gtk::TreeModel::Row row = *_route_display_model->append ();
		row[_route_display_columns.text] = r->name ();
		row[_route_display_columns.route] = r;
		// The handlers hold the route weakly: a shared pointer stored in the route's own signal
		// would keep the route alive for as long as the connection lasts.
		weak_ptr<Route> w (r);
		r->NameChanged.connect (
			*this, invalidator (*this), [this, w] () { route_name_changed (w); }, gui);
		r->DropReferences.connect (
			*this, invalidator (*this), [this, w] () { route_removed (w); }, gui);
	}
}

void
RouteParams_UI::update_views ()
{
	// Only a send's editor is refreshed from this timer. The cast gives null for other editors and
	// for an empty pane, and the tick then does nothing.
	if (SendUI* sui = dynamic_cast<SendUI*> (_active_view)) {
		sui->update ();
	}
}

void
RouteParams_UI::start_updating ()
{
	// Dropping the old connection first keeps a single timer running when one session is set after
	// another.
	_update_connection.disconnect ();
	_update_connection = Timers::rapid_connect (sigc::mem_fun (*this, &RouteParams_UI::update_views));
}

void
RouteParams_UI::stop_updating ()
{
	_update_connection.disconnect ();
}

void
RouteParams_UI::route_name_changed (weak_ptr<Route> w)
{
	shared_ptr<Route> r = w.lock ();
	if (!r) {
		return;
	}
	bool found = false;
	for (Gtk::TreeModel::Row row : _route_display_model->children ()) {
		if (shared_ptr<Route> (row[_route_display_columns.route]) == r) {
			row[_route_display_columns.text] = r->name ();
			found = true;
			break;
		}
	}
	if (!found) {
		Kiln::error << _ ("route display list item for renamed route not found!") << endmsg;
	}
	// The title names the selected route, so renaming another one changes only its row.
	if (r == _route) {
		update_title ();
	}
}

void
RouteParams_UI::route_removed (weak_ptr<Route> w)
{
	shared_ptr<Route> r = w.lock ();
	if (!r) {
		return;
	}
	for (Gtk::TreeModel::iterator i = _route_display_model->children ().begin ();
	     i != _route_display_model->children ().end (); ++i) {
		if (shared_ptr<Route> ((*i)[_route_display_columns.route]) == r) {
			// The loop must end here, since erasing invalidates the iterator it would go on to
			// advance.
			_route_display_model->erase (i);
			break;
		}
	}
	// If the erased row was the selected one, route_selected may already have forgotten the route.
	// _route is then null, differs from r, and this is skipped.
	if (r == _route) {
		forget_route ();
	}
}

// Returns the window to its state with nothing selected. The widgets are deleted before the shared
// pointers are reset, so the route is still held while its views are taken apart.
void
RouteParams_UI::forget_route ()
{
	_route_processors_connection.disconnect ();
	cleanup_io_selector ();
	cleanup_view ();
	cleanup_processor_boxes ();
	_route.reset ();
	_processor.reset ();
	update_title ();
}

void
RouteParams_UI::route_selected ()
{
	Glib::RefPtr<Gtk::TreeSelection> sel = _route_display.get_selection ();
	Gtk::TreeModel::iterator i = sel->get_selected ();
	if (!i) {
		if (_route) {
			forget_route ();
		}
		return;
	}
	shared_ptr<Route> r = (*i)[_route_display_columns.route];
	// GTK may report a selection change when the row is the same. Returning here keeps the open
	// editor and the chosen processor instead of rebuilding everything.
	if (r == _route) {
		return;
	}
	if (_route) {
		// The old route is disconnected before its views go, so that its processor changes cannot
		// reach the new route's editor.
		_route_processors_connection.disconnect ();
		cleanup_processor_boxes ();
		cleanup_view ();
		cleanup_io_selector ();
	}
	// _route has to be set before the two setup calls, which read it and return without building
	// anything when it is null.
	_route = r;
	_processor.reset ();
	setup_io_selector ();
	setup_processor_boxes ();
	_route->processors_changed.connect (
		_route_processors_connection, invalidator (*this), [this] () { processors_changed (); },
		Guikit::UI::instance ());
	update_title ();
}

void
RouteParams_UI::setup_io_selector ()
{
	// Both selectors are made anew for the current route, so any old pair is deleted before the
	// pointers are overwritten. Without a session or a route the frames stay empty.
	cleanup_io_selector ();
	if (!_session || !_route) {
		return;
	}
	_input_iosel = new IOSelector (this, _session, _route->input ());
	_input_iosel->setup ();
	_input_frame.add (*_input_iosel);
	_input_frame.show_all ();
	_output_iosel = new IOSelector (this, _session, _route->output ());
	_output_iosel->setup ();
	_output_frame.add (*_output_iosel);
	_output_frame.show_all ();
}

void
RouteParams_UI::cleanup_io_selector ()
{
	// The loop takes the addresses of the members rather than their values, so that it can zero
	// the members themselves after deleting what they point to.
	for (IOSelector** s : { &_input_iosel, &_output_iosel }) {
		if (*s) {
			(*s)->Finished (PortMatrix::Cancelled); /* EMIT SIGNAL */
			if (Gtk::Container* p = (*s)->get_parent ()) {
				p->remove (**s);
			}
			delete *s;
			*s = 0;
		}
	}
}

void
RouteParams_UI::setup_processor_boxes ()
{
	if (!_session || !_route) {
		return;
	}
	cleanup_processor_boxes ();
	// The box gets a function rather than the selector itself, so the application object is asked
	// at the time of the call and not when the box is built.
	_insert_box = new ProcessorBox (
		_session, [this] () { return plugin_selector (); }, _rp_selection, 0, false);
	_insert_box->set_route (_route);
	if (shared_ptr<AudioTrack> t = boost::dynamic_pointer_cast<AudioTrack> (_route)) {
		t->FreezeChange.connect (
			_freeze_connections, invalidator (*this), [this] () { map_frozen (); },
			Guikit::UI::instance ());
	}
	// The box enters the pane before any editor does, which gives it the first place;
	// redirect_selected adds the editor after it.
	_redir_hpane.add (*_insert_box);
	_insert_box->processor_selected.connect (sigc::mem_fun (*this, &RouteParams_UI::redirect_selected));
	_redir_hpane.show_all ();
}

void
RouteParams_UI::cleanup_processor_boxes ()
{
	if (_insert_box) {
		_redir_hpane.remove (*_insert_box);
		delete _insert_box;
		_insert_box = 0;
	}
}

void
RouteParams_UI::map_frozen ()
{
	// Works from the route shown now. The cast gives null for a route that is not an audio track,
	// and then nothing happens. Only the Frozen state makes the box insensitive; every other state
	// makes it usable again.
	shared_ptr<AudioTrack> t = boost::dynamic_pointer_cast<AudioTrack> (_route);
	if (t && _insert_box) {
		_insert_box->set_sensitive (t->freeze_state () != Track::Frozen);
	}
}

void
RouteParams_UI::redirect_selected (shared_ptr<Processor> p)
{
	/* an aux send is also a send: its bus is its editor */
	if (boost::dynamic_pointer_cast<InternalSend> (p)) {
		cleanup_view ();
		_processor.reset ();
		update_title ();
		return;
	}
	// The new editor is made in a local variable while the old one is still in the pane. The old
	// one is removed only once the processor is known to have an editor, which is what lets the
	// last branch return with the pane untouched.
	Gtk::Widget* view = 0;
	PortInsertUI* insert_ui = 0;
	if (shared_ptr<Send> send = boost::dynamic_pointer_cast<Send> (p)) {
		view = new SendUI (this, send, _session);
	} else if (shared_ptr<Return> ret = boost::dynamic_pointer_cast<Return> (p)) {
		view = new ReturnUI (this, ret, _session);
	} else if (shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (p)) {
		GenericPluginUI* const g = new GenericPluginUI (pi, true);
		/* outputs are polled only while they can be seen */
		g->signal_map ().connect ([g] () { g->start_updating (0); });
		g->signal_unmap ().connect ([g] () { g->stop_updating (0); });
		view = g;
	} else if (shared_ptr<PortInsert> ins = boost::dynamic_pointer_cast<PortInsert> (p)) {
		view = insert_ui = new PortInsertUI (this, _session, ins);
	} else {
		/* the fader, meters and the like have no editor here: the pane
		 * keeps what it shows */
		_processor = p;
		update_title ();
		return;
	}
	cleanup_view ();
	weak_ptr<Processor> wp (p);
	// This must come after cleanup_view, which disconnects this same connection; in the other
	// order the new editor would lose its notice at once. The processor is captured weakly so that
	// its own signal does not keep it alive.
	p->DropReferences.connect (
		_processor_going_away_connection, invalidator (*this), [this, wp] () { processor_going_away (wp); },
		Guikit::UI::instance ());
	_active_view = view;
	_redir_hpane.add (*_active_view);
	// Only a port insert's editor needs this extra call, made once it is in the pane.
	if (insert_ui) {
		insert_ui->redisplay ();
	}
	_redir_hpane.show_all ();
	_processor = p;
	update_title ();
}

void
RouteParams_UI::processor_going_away (weak_ptr<Processor> wp)
{
	shared_ptr<Processor> p = wp.lock ();
	if (p && p == _processor) {
		cleanup_view ();
		_processor.reset ();
	}
}

void
RouteParams_UI::cleanup_view ()
{
	// Disconnected even when there is no view, so that a notice meant for an earlier editor cannot
	// close a later one.
	_processor_going_away_connection.disconnect ();
	if (_active_view) {
		_redir_hpane.remove (*_active_view);
		delete _active_view;
		_active_view = 0;
	}
}

// Closes the editor on every change of the route's processors, even if the one shown is still
// among them; it has to be chosen in the box again.
void
RouteParams_UI::processors_changed ()
{
	/* the box follows by itself; the editor may show a processor that went */
	cleanup_view ();
	_processor.reset ();
}

void
RouteParams_UI::show_track_menu ()
{
	// The menu is built on first use, kept for later clicks and deleted by the destructor.
	if (!_track_menu) {
		_track_menu = new Gtk::Menu;
		_track_menu->set_name ("SorrelContextMenu");
		Gtk::MenuItem* add = Gtk::manage (new Gtk::MenuItem (_ ("Add Track or Bus")));
		add->signal_activate ().connect ([] () {
			// The action is looked up when the item is chosen, not when the menu is built; if none
			// is found, the item does nothing.
			if (Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Main", "AddTrackBus", false)) {
				a->activate ();
			}
		});
		_track_menu->append (*add);
		_track_menu->show_all ();
	}
	_track_menu->popup (1, gtk_get_current_event_time ());
}

void
RouteParams_UI::update_title ()
{
	if (_route) {
		_title_label.set_text (_route->name ());
		// For a route called "Drums" the window reads "Tracks and Busses - Drums", while the label
		// above the notebook shows just "Drums".
		set_title (string_compose ("%1 - %2", _ ("Tracks and Busses"), _route->name ()));
	} else {
		_title_label.set_text (_ ("No Track or Bus Selected"));
		set_title (string_compose ("%1 - %2", _ ("Tracks and Busses"), _ ("No Track or Bus Selected")));
	}
}

void
RouteParams_UI::session_going_away ()
{
	SorrelWindow::session_going_away ();
	// The rows, _route and _processor all hold shared pointers, so they are let go here rather
	// than keeping the session's objects alive. Clearing the rows can already run forget_route
	// through the selection; the calls below then find null pointers and do nothing more.
	_route_display_model->clear ();
	cleanup_io_selector ();
	cleanup_view ();
	cleanup_processor_boxes ();
	_route_processors_connection.disconnect ();
	_route.reset ();
	_processor.reset ();
	update_title ();
}
