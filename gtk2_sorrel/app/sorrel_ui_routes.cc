/* The application object's adding and duplicating of tracks, busses,
 * VCA masters and foldback busses, and the windows the route views open
 * that are built above them. */
#include <algorithm>
#include <memory>

#include <glibmm/miscutils.h>

#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/xml++.h"
#include "sorrel/audio_track.h"
#include "sorrel/midi_track.h"
#include "sorrel/plugin_manager.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route_group.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"
#include "sorrel/vca_manager.h"

#include "app/sorrel_ui.h"
#include "config/i18n.h"
#include "config/utils.h"
#include "guikit/action_manager.h"
#include "lanes/public_editor.h"
#include "lanes/route_time_axis.h"
#include "lanes/route_ui.h"
#include "lanes/selection.h"
#include "midi/patch_change_widget.h"
#include "mixer/mixer_ui.h"
#include "processors/plugin_pin_dialog.h"
#include "routing/io_selector.h"
#include "session_dialogs/add_route_dialog.h"
#include "session_dialogs/duplicate_route_dialog.h"
#include "session_dialogs/save_template_dialog.h"

using namespace SORREL;

// Turns the choices made in the add dialog into new strips, and opens a few windows for the route
// views. One handler receives the dialog's response, checks the session and the engine, and then
// takes one of three ways: a meta template, a template file, or the strip type that was picked.
// For most types a session_add method asks the session for the strips and reports a short count or
// a lack of ports. Those methods rely on a loaded session, and only the MIDI bus one tests for it
// again.
PresentationInfo::order_t
SORREL_UI::translate_order (RouteDialogs::InsertAt place) const
{
	return RouteDialogs::translate_order (place);
}

void
SORREL_UI::add_route ()
{
	AddRouteDialog* d = dynamic_cast<AddRouteDialog*> (add_route_dialog.get (true));
	connect_add_route_dialog ();
	// A dialog already on screen is left where it is, but its handler has been connected by now.
	if (!_session || d->get_visible ()) {
		return;
	}
	d->set_position (Gtk::WIN_POS_MOUSE);
	d->present ();
}

void
SORREL_UI::connect_add_route_dialog ()
{
	/* once per dialog: a dialog built anew (its proxy dropped the old
	 * one) ends the old connection with it */
	AddRouteDialog* d = add_route_dialog_ptr ();
	// Without this test each opening would add another handler: after three openings, one Add
	// would make three batches.
	if (d && !add_route_connection.connected ()) {
		add_route_connection =
			d->signal_response ().connect (sigc::mem_fun (*this, &SORREL_UI::add_route_dialog_response));
	}
}

void
SORREL_UI::add_route_dialog_response (int r)
{
	AddRouteDialog* d = add_route_dialog_ptr ();
	if (!_session) {
		Kiln::warning << _ ("You cannot add tracks or busses without a session already loaded.") << endmsg;
		return;
	}
	if (!d) {
		return;
	}
	/* asked quietly: the user is told once, and only when adding */
	if (!engine_running ()) {
		if (r == AddRouteDialog::Add || r == AddRouteDialog::AddAndClose) {
			d->hide ();
			SORREL_UI_UTILS::engine_is_running ();
		}
		return;
	}
	// Add leaves the dialog open for another batch. AddAndClose hides it, yet its fields are still
	// read below. Other responses, closing the window included, make nothing.
	switch (r) {
	case AddRouteDialog::Add:
		d->reset_name_edited ();
		break;
	case AddRouteDialog::AddAndClose:
		d->hide ();
		break;
	default:
		d->hide ();
		return;
	}

	const std::string template_path = d->get_template_path ();
	// The prefix is 11 characters long, so "urn:sorrel:band" passes on "band". A shorter or empty
	// path compares unequal and continues below.
	if (template_path.compare (0, 11, "urn:sorrel:") == 0) {
		meta_route_setup (template_path.substr (11));
		return;
	}
	const int count = d->count ();
	// Stops negative counts before they turn unsigned: -1 would become 4294967295 strips.
	if (count <= 0) {
		return;
	}
	const PresentationInfo::order_t order = translate_order (d->insert_at ());
	const std::string name_template = d->name_template ();
	/* the lanes are laid out once, after the whole batch */
	std::unique_ptr<RedisplaySuspension> held;
	// Held by pointer, the suspension can be left out when there is no editor, and it still ends
	// at each return below.
	if (PublicEditor::instance ()) {
		held.reset (new RedisplaySuspension);
	}

	if (!template_path.empty ()) {
		XMLTree tree;
		if (!tree.read (template_path) || !tree.root ()) {
			Kiln::error << string_compose (_ ("Cannot read the template \"%1\": %2"), template_path,
						       tree.error_message ())
				    << endmsg;
			return;
		}
		// An untouched default name is passed as an empty string, which keeps it apart from a name
		// the user typed.
		_session->routes ().new_route_from_template (
			count, order, *tree.root (), d->name_template_is_default () ? std::string () : name_template,
			SessionRoutes::NewPlaylist);
		return;
	}

	ChanCount input = d->channels ();
	std::shared_ptr<PluginInfo> instrument = d->requested_instrument ();
	RouteGroup* group = d->route_group ();
	const bool strict_io = d->use_strict_io ();
	ChanCount output;
	// Strips bound for the master take its channel count, or their own audio inputs if there is no
	// master: a mono track with a stereo master gets 1 in and 2 out. Otherwise the outputs equal
	// the inputs, MIDI included.
	if (Config->get_output_auto_connect () & AutoConnectMaster) {
		output.set_audio (_session->routes ().master_out () ? _session->routes ().master_out ()->n_channels ()
								    : input.n_audio ());
		output.set_midi (0);
	} else {
		output = input;
	}
	/* the session hears of the new strips' processors once, at the end */
	Session::ProcessorChangeBlocker pcb (_session);

	switch (d->type_wanted ()) {
	case AddRouteDialog::AudioTrack:
		session_add_audio_route (true, input.n_audio (), output.n_audio (), d->mode (), group, count,
					 name_template, strict_io, order);
		break;
	case AddRouteDialog::MidiTrack:
		session_add_midi_route (true, group, count, name_template, strict_io, instrument, nullptr, order);
		break;
	case AddRouteDialog::MixedTrack:
		session_add_mixed_track (input, output, group, count, name_template, strict_io, instrument, nullptr,
					 order);
		break;
	case AddRouteDialog::AudioBus:
		session_add_audio_route (false, input.n_audio (), output.n_audio (), SORREL::Normal, group, count,
					 name_template, strict_io, order);
		break;
	case AddRouteDialog::MidiBus:
		session_add_midi_bus (group, count, name_template, strict_io, instrument, nullptr, order);
		break;
	case AddRouteDialog::VCAMaster:
		// A VCA takes only a count and a name; the channels, group and position are not used.
		_session->vca_manager ().create_vca (count, name_template);
		break;
	case AddRouteDialog::FoldbackBus:
		session_add_foldback_bus (input.n_audio (), count, name_template);
		/* the mixer shows the foldback strip, where it has one */
		if (Glib::RefPtr<Gtk::ToggleAction> t =
			    ActionManager::get_toggle_action ("Mixer", "ToggleFoldbackStrip", false)) {
			t->set_active (true);
		}
		break;
	}
}

// Collects tracks or busses in one list of routes, so that the strict setting is applied in one
// place for both.
void
SORREL_UI::session_add_audio_route (bool track, int32_t input_channels, int32_t output_channels, TrackMode mode,
				    RouteGroup* route_group, uint32_t how_many, std::string const& name_template,
				    bool strict_io, uint32_t order)
{
	RouteList made;
	try {
		if (track) {
			std::list<boost::shared_ptr<AudioTrack>> tracks = _session->routes ().new_audio_track (
				input_channels, output_channels, route_group, how_many, name_template, order, mode);
			// A short count is reported but nothing is undone: with 4 wanted and 3 made, the
			// message speaks of 4 and the 3 stay.
			if (tracks.size () != how_many) {
				Kiln::error
					<< string_compose (
						   g_dngettext (GETTEXT_PACKAGE, "could not create %1 new audio track",
								"could not create %1 new audio tracks", how_many),
						   how_many)
					<< endmsg;
			}
			made.insert (made.end (), tracks.begin (), tracks.end ());
		} else {
			made = _session->routes ().new_audio_route (input_channels, output_channels, route_group,
								    how_many, name_template, PresentationInfo::AudioBus,
								    order);
			if (made.size () != how_many) {
				Kiln::error
					<< string_compose (
						   g_dngettext (GETTEXT_PACKAGE, "could not create %1 new audio bus",
								"could not create %1 new audio busses", how_many),
						   how_many)
					<< endmsg;
			}
		}
	} catch (...) {
		// Whatever was thrown is shown as a lack of ports, and the strict step is skipped.
		display_insufficient_ports_message ();
		return;
	}
	// The creating calls take no strict argument, so it is set on each strip afterwards.
	if (strict_io) {
		for (auto const& r : made) {
			r->set_strict_io (true);
		}
	}
}

// A track becomes a mixed track with one MIDI input and one MIDI output; a bus is passed on
// without channel counts.
void
SORREL_UI::session_add_midi_route (bool track, RouteGroup* route_group, uint32_t how_many,
				   std::string const& name_template, bool strict_io,
				   std::shared_ptr<PluginInfo> instrument, Plugin::PresetRecord* preset, uint32_t order)
{
	if (track) {
		const ChanCount one_midi (DataType::MIDI, 1);
		session_add_mixed_track (one_midi, one_midi, route_group, how_many, name_template, strict_io,
					 instrument, preset, order);
	} else {
		session_add_midi_bus (route_group, how_many, name_template, strict_io, instrument, preset, order);
	}
}

// The unnamed bool is the caller's strict setting, which is accepted but not read. The returned
// list serves only for its size.
void
SORREL_UI::session_add_mixed_track (ChanCount const& input, ChanCount const& output, RouteGroup* route_group,
				    uint32_t how_many, std::string const& name_template, bool,
				    std::shared_ptr<PluginInfo> instrument, Plugin::PresetRecord* preset,
				    uint32_t order)
{
	try {
		/* MIDI routes are always strict: the instrument fills the strip */
		if (_session->routes ()
			    .new_midi_track (input, output, true, instrument, preset, route_group, how_many,
					     name_template, order, SORREL::Normal)
			    .size () != how_many) {
			Kiln::error << string_compose (g_dngettext (GETTEXT_PACKAGE,
								    "could not create %1 new mixed track",
								    "could not create %1 new mixed tracks", how_many),
						       how_many)
				    << endmsg;
		}
	} catch (...) {
		display_insufficient_ports_message ();
	}
}

// Tests for a session itself and warns if there is none. Here too the strict argument is ignored
// and true is passed.
void
SORREL_UI::session_add_midi_bus (RouteGroup* route_group, uint32_t how_many, std::string const& name_template, bool,
				 std::shared_ptr<PluginInfo> instrument, Plugin::PresetRecord* preset, uint32_t order)
{
	if (!_session) {
		Kiln::warning << _ ("You cannot add a track without a session already loaded.") << endmsg;
		return;
	}
	try {
		if (_session->routes ()
			    .new_midi_route (route_group, how_many, name_template, true, instrument, preset,
					     PresentationInfo::MidiBus, order)
			    .size () != how_many) {
			Kiln::error << string_compose (g_dngettext (GETTEXT_PACKAGE, "could not create %1 new Midi Bus",
								    "could not create %1 new Midi Busses", how_many),
						       how_many)
				    << endmsg;
		}
	} catch (...) {
		display_insufficient_ports_message ();
	}
}

// One channel count serves for both inputs and outputs. There is no group and the order is fixed,
// so the position chosen in the dialog has no effect.
void
SORREL_UI::session_add_foldback_bus (int32_t channels, uint32_t how_many, std::string const& name_template)
{
	try {
		if (_session->routes ()
			    .new_audio_route (channels, channels, nullptr, how_many, name_template,
					      PresentationInfo::FoldbackBus, 0xffffffff)
			    .size () != how_many) {
			Kiln::error << string_compose (
					       g_dngettext (GETTEXT_PACKAGE, "could not create %1 new foldback bus",
							    "could not create %1 new foldback busses", how_many),
					       how_many)
				    << endmsg;
		}
	} catch (...) {
		display_insufficient_ports_message ();
	}
}

void
SORREL_UI::start_duplicate_routes ()
{
	// The dialog is built on first use and kept, so restart () hands it the current session each
	// time. A non-zero result keeps it from being shown.
	if (!duplicate_routes_dialog) {
		duplicate_routes_dialog.reset (new DuplicateRouteDialog);
	}
	if (duplicate_routes_dialog->restart (_session) == 0) {
		duplicate_routes_dialog->present ();
	}
}

SorrelWindow*
SORREL_UI::new_io_selector (SORREL::Session* s, boost::shared_ptr<SORREL::IO> io)
{
	return new IOSelectorWindow (s, io, false);
}

SorrelWindow*
SORREL_UI::new_pin_dialog (boost::shared_ptr<SORREL::Route> r)
{
	return new PluginPinDialog (r);
}

// Hands out the selector the mixer holds, whereas the two methods above build a new window on each
// call and keep no pointer to it.
PluginSelector*
SORREL_UI::plugin_selector ()
{
	return Mixer_UI::instance ()->plugin_selector ();
}

// Returns null for a view without a route, so callers must test the result.
SorrelDialog*
SORREL_UI::new_patch_selector (RouteUI& view)
{
	if (!view.route ()) {
		return 0;
	}
	PatchChangeGridDialog* d = new PatchChangeGridDialog (view.route ());
	// The slot is bound to the dialog, and sigc drops it when the dialog is deleted, so the view
	// may outlive it.
	view.PatchNamesChanged.connect (sigc::mem_fun (*d, &PatchChangeGridDialog::refresh));
	return d;
}

void
SORREL_UI::save_route_template (boost::shared_ptr<SORREL::Route> route)
{
	SaveTemplateDialog::save_route (route);
}
