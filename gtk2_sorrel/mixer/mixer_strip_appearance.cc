/* MixerStrip: its looks and what it does when the route's state changes: names,
 * colours, comments, selection, the group button, sensitivity. */
#include "console/marten_strip_fader.h"
#include "mixer/mixer_strip.h"

#include <cmath>
#include <optional>

#include "guikit/utils.h"
#include "kiln/string_convert.h"
#include "sorrel/audio_track.h"
#include "sorrel/meter.h"
#include "sorrel/midi_track.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/send.h"
#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_routes.h"

#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "config/utils.h"
#include "lanes/public_editor.h"
#include "strip/meter_scales.h"

using namespace SORREL;

// Puts the route's state on the strip's widgets: button texts, name and number, colours, style
// names, sensitivity and the selection frame. Changes enter through the route's and
// configuration's handlers, which hand on to a few shared methods. A change of the active state
// runs reset_strip_style and then update_sensitivity, which ends in map_frozen and
// set_button_names. The route, the width and whether a send is shown decide most results, so these
// methods can be run again whenever one of them changes.
void
MixerStrip::set_button_names ()
{
	// Before the first layout width is -1, which counts as not wide: the short texts are set until
	// this runs again.
	bool const wide = width == Wide;
	mute_button->set_text (wide ? _ ("Mute") : C_ ("Mute", "M"));
	monitor_input_button->set_text (wide ? _ ("In") : C_ ("MonitorInput", "I"));
	monitor_disk_button->set_text (wide ? _ ("Disk") : C_ ("MonitorDisk", "D"));

	// Without a route or a solo safe control the strip counts as not solo safe.
	bool const safe = _route && _route->solo_safe_control () && _route->solo_safe_control ()->get_value () > 0;
	// Reads the button's real sensitivity, so a caller that changes it has to do so before calling
	// this.
	solo_button->set_visual_insensitive (safe || !solo_button->get_sensitive ());

	if (Config->get_solo_control_is_listen_control ()) {
		switch (Config->get_listen_position ()) {
		case AfterFaderListen:
			solo_button->set_text (wide ? _ ("AFL") : C_ ("AfterFader", "A"));
			break;
		case PreFaderListen:
			solo_button->set_text (wide ? _ ("PFL") : C_ ("Prefader", "P"));
			break;
		}
	} else {
		solo_button->set_text (wide ? _ ("Solo") : C_ ("Solo", "S"));
	}
	solo_isolated_led->set_text (wide ? _ ("Iso") : C_ ("SoloIso", "I"));
	solo_safe_led->set_text (wide ? C_ ("SoloLock", "Lock") : C_ ("SoloLock", "L"));

	meter_point_button.set_text (_route ? meter_point_string (_route->meter_point ()) : std::string ());
}

// The tooltip takes the name at any width, the button's text only when wide.
void
MixerStrip::name_changed ()
{
	if (!_route) {
		return;
	}
	if (width == Wide) {
		name_button.set_text (_route->name ());
	}
	name_button.set_tooltip_text (_route->name ());
	if (session () && session ()->config.get_track_name_number ()) {
		// The sign is dropped and zero becomes a dash: track number -3 reads "3", 0 reads "-".
		int64_t const n = _route->track_number ();
		number_button.set_text (n == 0 ? std::string ("-") : std::to_string (n < 0 ? -n : n));
	} else {
		number_button.set_text ("");
	}
}

void
MixerStrip::route_property_changed (Kiln::PropertyChange const& what)
{
	/* the route view base passes an empty change for a rename */
	if (what.empty () || what.contains (SORREL::Properties::name)) {
		name_changed ();
	}
}

// The route colour goes in as the name button's active colour, so the button is kept active to
// show it.
void
MixerStrip::route_color_changed ()
{
	uint32_t const c = SORREL_UI_UTILS::gdk_color_to_rgba (color ());
	name_button.set_active_color (c);
	name_button.set_active (true);
	number_button.set_fixed_colors (c, c);
	reset_strip_style ();
}

void
MixerStrip::reset_strip_style ()
{
	if (!_route) {
		return;
	}
	// During a send display only the fader's style changes; the strip keeps the style name it had.
	if (showing_send ()) {
		gpm.set_fader_name ("SendStripBase");
		return;
	}
	bool const active = _route->active ();
	std::string base;
	if (is_midi_track ()) {
		base = "MidiTrackStripBase";
		gpm.set_fader_name ("MidiTrackFader");
	} else if (is_audio_track ()) {
		base = "AudioTrackStripBase";
		gpm.set_fader_name ("AudioTrackFader");
	} else {
		// Whatever is no track lands here, the master too.
		base = "AudioBusStripBase";
		gpm.set_fader_name ("AudioBusFader");
	}
	// An inactive audio track gets "AudioTrackStripBaseInactive"; the fader's name is the same in
	// both states.
	set_name (active ? base : base + "Inactive");
}

void
MixerStrip::route_active_changed ()
{
	reset_strip_style ();
	update_sensitivity ();
}

void
MixerStrip::update_sensitivity ()
{
	/* a send's fader, meter and panner are shown: the route's own
	 * controls are out of use; an internal send has no output of its own */
	bool const send = showing_send ();
	// The cast gives null for main outputs, an external send or no delivery at all, and the output
	// button then stays usable.
	bool const aux = (bool) boost::dynamic_pointer_cast<InternalSend> (current_delivery);
	bool const master = _route && _route->is_master ();
	solo_iso_table.set_sensitive (!master && !send);
	/* the list below decides the VCA button's state, the master's too */
	for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*> {
		     &input_button, &group_button, &meter_point_button, mute_button, solo_button, solo_isolated_led,
		     solo_safe_led, monitor_input_button, monitor_disk_button, &comment_button, &trim_knob,
		     &control_slave_ui }) {
		w->set_sensitive (!send);
	}
	set_invert_sensitive (!send);
	if (midi_input_enable_button) {
		midi_input_enable_button->set_sensitive (!send);
	}
	output_button.set_sensitive (!aux);
	map_frozen ();
	// Last, because it reads the solo button's sensitivity set in the list above.
	set_button_names ();
}

// Only a frozen audio track locks the processor box; for other routes the track pointer is null
// and the box is opened again. Open editor windows are hidden as well, since they would still
// reach the processors past the insensitive box.
void
MixerStrip::map_frozen ()
{
	boost::shared_ptr<AudioTrack> at = audio_track ();
	bool const frozen = at && at->freeze_state () == Track::Frozen;
	processor_box.set_sensitive (!frozen);
	if (frozen) {
		hide_redirect_editors ();
	}
	RouteUI::map_frozen ();
}

void
MixerStrip::update_track_number_visibility ()
{
	if (!_route) {
		return;
	}
	/* the lanes show the same numbers: one redisplay for the change */
	std::optional<RedisplaySuspension> rs;
	if (PublicEditor::instance ()) {
		rs.emplace ();
	}
	bool const show = !_route->is_master () && session () && session ()->config.get_track_name_number ();
	number_button.set_visible (show);
	if (show) {
		/* room for the session's widest number and a little more */
		int const digits = std::max (2, (int) session ()->routes ().track_number_decimals ());
		int cw, ch;
		number_button.create_pango_layout ("0")->get_pixel_size (cw, ch);
		int const c = std::max (1, cw);
		// With two digits and a zero 7 pixels wide this gives (2 + 2) * 7 = 28; with three it
		// gives 35, made even as 34.
		int w = (digits + 2) * c;
		if (w % 2) {
			--w;
		}
		number_button.set_size_request (w, -1);
	}
}

// Takes a configuration key and refreshes just what depends on it; other keys are ignored.
void
MixerStrip::parameter_changed (std::string p)
{
	if (p == element_visibility.get_state_name ()) {
		element_visibility.set_state (UIConfiguration::instance ().get_mixer_strip_visibility ());
	} else if (p == "meter-hold") {
		if (fader_canvas) {
			fader_canvas->set_hold_count ((int) floorf (UIConfiguration::instance ().get_meter_hold ()));
		}
	} else if (p == "track-name-number") {
		name_changed ();
		update_track_number_visibility ();
	}
}

void
MixerStrip::set_selected (bool yn)
{
	// The base class keeps the state, so the frame follows selected () afterwards and not the
	// argument.
	AxisView::set_selected (yn);
	if (selected ()) {
		strip_frame.set_shadow_type (Gtk::SHADOW_ETCHED_OUT);
		strip_frame.set_name ("MixerStripSelectedFrame");
	} else {
		strip_frame.set_shadow_type (Gtk::SHADOW_IN);
		strip_frame.set_name ("MixerStripFrame");
	}
	strip_frame.queue_draw ();
}

bool
MixerStrip::mixer_strip_enter_event (GdkEventCrossing*)
{
	// Shared by all strips: the strip entered last replaces the one before.
	_entered_mixer_strip = this;
	processor_box.processor_operation (ProcessorBox::OperationSelectNone);
	// False lets other handlers see the crossing too.
	return false;
}
