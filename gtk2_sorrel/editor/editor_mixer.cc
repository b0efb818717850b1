/* The editor's mixer strip at the left of its window, bound to the
 * selected track or bus lane, and the switching of the lanes' meters. */
#include <cstdlib>

#include <gtkmm/messagedialog.h>
#include <gtkmm/toggleaction.h>

#include "guikit/action_manager.h"
#include "kiln/enumwriter.h"
#include "kiln/xml++.h"
#include "sorrel/control_protocol.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "tableau/canvas.h"

#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "editor/editor.h"
#include "editor/editor_mixer.h"
#include "editor/time_bars.h"
#include "editor/track_canvas.h"
#include "lanes/audio_time_axis.h"
#include "lanes/automation_time_axis.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/stripable_time_axis.h"
#include "mixer/mixer_strip.h"
#include "mixer/mixer_ui.h"

EditorMixer::EditorMixer (Editor* e)
	: EditorComponent (e)
{
}

// Needs a session, since the strip is built with it; both callers return early when there is none.
// They also check that no strip exists, as a second call would overwrite the pointer to the first.
void
EditorMixer::create_editor_mixer ()
{
	_current_mixer_strip = new MixerStrip (*Mixer_UI::instance (), _editor->session (), false);
	_current_mixer_strip->Hidden.connect (sigc::mem_fun (*this, &EditorMixer::current_mixer_strip_hidden));
	_current_mixer_strip->WidthChanged.connect (sigc::mem_fun (*this, &EditorMixer::mixer_strip_width_changed));
	_current_mixer_strip->WidthChanged.connect (sigc::mem_fun (*_editor, &Editor::ensure_all_elements_drawn));
	_current_mixer_strip->set_embedded (true);
}

void
EditorMixer::show_editor_mixer (bool yn)
{
	// Each call replaces an earlier deferred request; only the branches below that can't show the
	// strip yet set it again.
	_show_editor_mixer_when_tracks_arrive = false;

	if (yn && !getenv ("SORREL_LOVES_STUPID_TINY_SCREENS")) {
		Glib::RefPtr<Gdk::Screen> screen;
		Gtk::Window* top = dynamic_cast<Gtk::Window*> (_editor->contents ().get_toplevel ());
		// A top level without a GDK window yet is passed over, and the default screen is measured
		// instead. A height of 699 is refused, 700 is accepted.
		if (top && top->get_window ()) {
			screen = top->get_screen ();
		}
		if (!screen) {
			screen = Gdk::Screen::get_default ();
		}
		if (screen && screen->get_height () < 700) {
			Gtk::MessageDialog msg (_ ("This screen is not tall enough to display the editor mixer"), false,
						Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, true);
			msg.run ();
			return;
		}
	}

	// Remember the request, on or off, for when there is a session to build a strip from.
	if (!_editor->session ()) {
		_show_editor_mixer_when_tracks_arrive = yn;
		return;
	}

	Gtk::HBox& strip_box = _editor->_content_hbox;
	if (yn) {
		Selection& selection = _editor->get_selection ();
		TrackViewList const& lanes = _editor->get_track_views ();
		RouteTimeAxisView* lane = 0;
		if (!selection.tracks.empty ()) {
			/* the selection keeps display order from here on */
			selection.tracks.sort (
				[] (TimeAxisView* a, TimeAxisView* b) { return a->order () < b->order (); });
			// Takes the topmost selected route lane. When none is found, the last failed cast
			// leaves lane null.
			for (TimeAxisView* tv : selection.tracks) {
				if ((lane = dynamic_cast<RouteTimeAxisView*> (tv))) {
					break;
				}
			}
		} else if (lanes.empty ()) {
			_show_editor_mixer_when_tracks_arrive = true;
			return;
		} else {
			for (TimeAxisView* tv : lanes) {
				if ((lane = dynamic_cast<RouteTimeAxisView*> (tv))) {
					break;
				}
			}
		}
		if (lane && !_current_mixer_strip) {
			create_editor_mixer ();
		}
		// The parent tells whether the strip is already in the box, so a repeated show doesn't
		// pack it twice. Packing appends, hence the move to position 0 to put it leftmost.
		if (_current_mixer_strip && !_current_mixer_strip->get_parent ()) {
			strip_box.pack_start (*_current_mixer_strip, false, false);
			strip_box.reorder_child (*_current_mixer_strip, 0);
			_current_mixer_strip->show ();
		}
		// A lane guarantees a strip here, because one was created above if it was missing. With no
		// route lane, an existing strip is still shown, with the route it had.
		if (lane) {
			_current_mixer_strip->set_route (lane->route ());
			_current_mixer_strip->set_width_enum (_mixer_strip_width, (void*) _editor);
		}
	} else if (_current_mixer_strip && _current_mixer_strip->get_parent ()) {
		// Hiding only takes the strip out of the box. It stays allocated and is packed again on
		// the next show.
		strip_box.remove (*_current_mixer_strip);
	}

	_editor->ensure_all_elements_drawn ();
}

void
EditorMixer::set_selected_mixer_strip (TimeAxisView& view)
{
	if (!_editor->session ()) {
		return;
	}
	// Stays empty for an automation lane whose parent is not an audio lane, and for lanes that are
	// not stripable. The empty pointer is still passed to the control surfaces below.
	boost::shared_ptr<SORREL::Stripable> s;
	if (AutomationTimeAxisView* atv = dynamic_cast<AutomationTimeAxisView*> (&view)) {
		if (AudioTimeAxisView* parent = dynamic_cast<AudioTimeAxisView*> (atv->get_parent ())) {
			s = parent->stripable ();
		}
	} else if (StripableTimeAxisView* stv = dynamic_cast<StripableTimeAxisView*> (&view)) {
		s = stv->stripable ();
	}
	SORREL::ControlProtocol::set_first_selected_stripable (s);

	Glib::RefPtr<Gtk::ToggleAction> act = ActionManager::get_toggle_action ("Editor", "show-editor-mixer", false);
	// Only an existing action that is switched off stops here; if the action is not found, the
	// strip is updated as though shown.
	if (act && !act->get_active ()) {
		return;
	}
	if (!_current_mixer_strip) {
		create_editor_mixer ();
	}
	boost::shared_ptr<SORREL::Route> r = boost::dynamic_pointer_cast<SORREL::Route> (s);
	// A stripable that is not a route leaves the strip on its present one, and a route already
	// shown is not bound again.
	if (r && r != _current_mixer_strip->route ()) {
		_current_mixer_strip->set_route (r);
		_current_mixer_strip->set_width_enum (_mixer_strip_width, (void*) _editor);
	}
}

void
EditorMixer::current_mixer_strip_hidden ()
{
	// Only the toggle is changed here; taking the strip out of the box is the work of
	// show_editor_mixer, which editor_mixer_button_toggled calls with the toggle's state.
	if (Glib::RefPtr<Gtk::ToggleAction> act =
		    ActionManager::get_toggle_action ("Editor", "show-editor-mixer", false)) {
		act->set_active (false);
	}
}

void
EditorMixer::mixer_strip_width_changed ()
{
	_editor->ensure_all_elements_drawn ();
	// Negative values are not a Width and are ignored. The width kept here is given back to the
	// strip whenever it is bound to another route.
	if (_current_mixer_strip && _current_mixer_strip->get_width_enum () >= 0) {
		_mixer_strip_width = (Width) _current_mixer_strip->get_width_enum ();
	}
}

void
EditorMixer::editor_mixer_button_toggled ()
{
	if (Glib::RefPtr<Gtk::ToggleAction> act =
		    ActionManager::get_toggle_action ("Editor", "show-editor-mixer", false)) {
		show_editor_mixer (act->get_active ());
	}
}

void
EditorMixer::maybe_add_mixer_strip_width (XMLNode& node)
{
	// Without a strip the property is left out of the node altogether, rather than written with
	// the default.
	if (_current_mixer_strip) {
		node.set_property ("mixer-width", Kiln::EnumWriter::instance ().write<Width> (_mixer_strip_width));
	}
}

void
EditorMixer::drop_editor_mixer ()
{
	if (!_current_mixer_strip) {
		return;
	}
	// Unpack before deleting, so that the box doesn't hold a child that is gone. The null pointer
	// afterwards lets the next show or selection create a new strip.
	if (_current_mixer_strip->get_parent ()) {
		_editor->_content_hbox.remove (*_current_mixer_strip);
	}
	delete _current_mixer_strip;
	_current_mixer_strip = 0;
}

// Does nothing while some lane still shows the strip's route, so removing an unrelated lane
// doesn't move the strip.
void
EditorMixer::editor_mixer_lane_gone (TimeAxisView* following)
{
	if (!_current_mixer_strip) {
		return;
	}
	TrackViewList const& lanes = _editor->get_track_views ();
	/* a lane that is going is no longer a route lane: what is left decides;
	 * the strip may already have let go of the route that went */
	boost::shared_ptr<SORREL::Route> const current = _current_mixer_strip->route ();
	if (current) {
		for (TimeAxisView* tv : lanes) {
			RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
			if (rtv && rtv->route () == current) {
				return;
			}
		}
	}
	/* the lane after the one that went, else the first; a VCA lane has no
	 * strip to show, so the first instead, else none */
	TimeAxisView* next = following;
	if (!next && !lanes.empty ()) {
		next = lanes.front ();
	}
	// For example, if the lane between an audio track and a VCA goes, following is the VCA lane,
	// and the strip moves to the audio track at the front of the list.
	if (next && !dynamic_cast<RouteTimeAxisView*> (next)) {
		next = lanes.empty () ? 0 : lanes.front ();
	}
	if (next && dynamic_cast<RouteTimeAxisView*> (next)) {
		set_selected_mixer_strip (*next);
	} else {
		current_mixer_strip_hidden ();
	}
}

/* ---- the lanes' meters ---- */

void
EditorMixer::start_updating_meters ()
{
	if (_editor->contents ().get_mapped () && _editor->session ()) {
		for (TimeAxisView* tv : _editor->get_track_views ()) {
			if (RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv)) {
				rtv->reset_meter ();
			}
		}
	}
	// Set even when the contents are unmapped or there is no session, so meters_running () tells
	// what was asked for, not whether any lane was reset.
	_meters_running = true;
}

void
EditorMixer::stop_updating_meters ()
{
	_meters_running = false;
	if (_editor->contents ().get_mapped () && _editor->session ()) {
		for (TimeAxisView* tv : _editor->get_track_views ()) {
			if (RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv)) {
				rtv->hide_meter ();
			}
		}
	}
}

void
EditorMixer::toggle_meter_updating ()
{
	// Lives to the end of the function, so redisplays asked for while the lanes' meters change are
	// held back until the viewport has been allocated again.
	RedisplaySuspension rs;
	if (UIConfiguration::instance ().get_show_track_meters ()) {
		start_updating_meters ();
	} else {
		stop_updating_meters ();
	}
	// Passes the viewport its present allocation again: the size is the same, but the allocation
	// handling runs once more after the meters came or went.
	_editor->canvas ().viewport_allocate (_editor->canvas ().viewport ()->get_allocation ());
}

/* ---- the editor's side ---- */

void
Editor::ensure_all_elements_drawn ()
{
	// queue_draw only marks the widgets for repainting; the drawing happens later in the main
	// loop, so calling this several times in a row costs little.
	_controls_layout.queue_draw ();
	_time_bars->label_box ().queue_draw ();
}

void
Editor::set_selected_mixer_strip (TimeAxisView& view)
{
	_mixer->set_selected_mixer_strip (view);
}

MixerStrip*
Editor::get_current_mixer_strip () const
{
	return _mixer->current_mixer_strip ();
}

void
Editor::toggle_meter_updating ()
{
	_mixer->toggle_meter_updating ();
}
