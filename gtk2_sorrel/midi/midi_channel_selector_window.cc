/*
 * Shows a track's capture and playback channel modes and masks and sends the user's changes to the
 * track. Clicks go through mode_toggled, channel_clicked or a bulk button into the track's
 * setters; the track's notices come back into mode_changed and set_selected_channels, which bring
 * the widgets into line. Both directions share one code path for the two sides by way of side,
 * which gathers one side's fields. build has to run before mode_changed, which fills the channel
 * rows and later rebuilds them when the kind of button changes.
 */
#include "midi/midi_channel_selector_window.h"

#include <cmath>
#include <cstdio>
#include <functional>

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>

#include "guikit/gtk_ui.h"
#include "kiln/compose.h"
#include "kiln/event_loop.h"
#include "sorrel/midi_track.h"

#include "config/i18n.h"

using SORREL::ChannelMode;

namespace {

// Counts from 1 so that 0 can mean an empty mask: 0x0014 has bit 2 lowest and gives 3.
int
lowest_channel_plus_one (uint16_t mask)
{
	for (int n = 0; n < 16; ++n) {
		if (mask & (1 << n)) {
			return n + 1;
		}
	}
	return 0;
}

// Escaped because the text goes into markup, where a translation holding & or < would break the
// parsing.
std::string
heading (std::string const& text)
{
	return "<span size=\"large\" weight=\"bold\">" + Glib::Markup::escape_text (text) + "</span>";
}

} // namespace

MidiChannelSelectorWindow::MidiChannelSelectorWindow (boost::shared_ptr<SORREL::MidiTrack> t)
	: SorrelWindow (_ ("MIDI Channel Control"))
	, target_track (t)
	, playback_all_radio (playback_mode_group, _ ("Playback all channels"), false)
	, playback_selected_radio (playback_mode_group, _ ("Play only selected channels"), false)
	, playback_force_radio (playback_mode_group, _ ("Use a single fixed channel for all playback"), false)
	, capture_all_radio (capture_mode_group, _ ("Record all channels"), false)
	, capture_selected_radio (capture_mode_group, _ ("Record only selected channels"), false)
	, capture_force_radio (capture_mode_group, _ ("Force all channels to 1 channel"), false)
{
	build ();
	// The rows are still empty here, so these two calls make the channel buttons.
	mode_changed (false);
	mode_changed (true);
	set_selected_channels (false, target_track->playback_channel_mask ());
	set_selected_channels (true, target_track->capture_channel_mask ());
	Guikit::UI* gui = Guikit::UI::instance ();
	target_track->PlaybackChannelMaskChanged.connect (
		*this, invalidator (static_cast<Gtk::Window&> (*this)),
		[this] () { set_selected_channels (false, target_track->playback_channel_mask ()); }, gui);
	target_track->PlaybackChannelModeChanged.connect (
		*this, invalidator (static_cast<Gtk::Window&> (*this)), [this] () { mode_changed (false); }, gui);
	target_track->CaptureChannelMaskChanged.connect (
		*this, invalidator (static_cast<Gtk::Window&> (*this)),
		[this] () { set_selected_channels (true, target_track->capture_channel_mask ()); }, gui);
	target_track->CaptureChannelModeChanged.connect (
		*this, invalidator (static_cast<Gtk::Window&> (*this)), [this] () { mode_changed (true); }, gui);
}

MidiChannelSelectorWindow::~MidiChannelSelectorWindow ()
{
	// ScopedConnectionList is a base class, so its own destructor would run only after the button
	// vectors and rows are gone. Dropping the connections here keeps a track notice from reaching
	// them in between.
	drop_connections ();
}

// The Side is a temporary, but its buttons, bulk, row and shown_mode are references, so writing to
// them changes the window itself. The radios must stand in the order of ChannelMode's values (all,
// selected, force), since a mode is used as their index.
MidiChannelSelectorWindow::Side
MidiChannelSelectorWindow::side (bool capture)
{
	if (capture) {
		return Side { true,
			      capture_channel_buttons,
			      capture_bulk_buttons,
			      capture_channel_row,
			      { &capture_all_radio, &capture_selected_radio, &capture_force_radio },
			      shown_capture_mode };
	}
	return Side { false,
		      playback_channel_buttons,
		      playback_bulk_buttons,
		      playback_channel_row,
		      { &playback_all_radio, &playback_selected_radio, &playback_force_radio },
		      shown_playback_mode };
}

Gtk::RadioButton&
MidiChannelSelectorWindow::playback_mode_radio (ChannelMode m)
{
	return *side (false).radios[m];
}

Gtk::RadioButton&
MidiChannelSelectorWindow::capture_mode_radio (ChannelMode m)
{
	return *side (true).radios[m];
}

ChannelMode
MidiChannelSelectorWindow::mode_of (bool capture) const
{
	return capture ? target_track->capture_channel_mode () : target_track->playback_channel_mode ();
}

uint16_t
MidiChannelSelectorWindow::mask_of (bool capture) const
{
	return capture ? target_track->capture_channel_mask () : target_track->playback_channel_mask ();
}

void
MidiChannelSelectorWindow::set_mask (bool capture, uint16_t mask)
{
	if (capture) {
		target_track->set_capture_channel_mask (mask);
	} else {
		target_track->set_playback_channel_mask (mask);
	}
}

void
MidiChannelSelectorWindow::build ()
{
	Gtk::VBox* vpacker = Gtk::manage (new Gtk::VBox);
	vpacker->set_spacing (6);
	vpacker->set_border_width (12);
	add (*vpacker);

	for (bool capture : { true, false }) {
		Side s = side (capture);
		if (!capture) {
			vpacker->pack_start (*Gtk::manage (new Gtk::HSeparator), false, false, 6);
		}
		Gtk::Label* l = Gtk::manage (new Gtk::Label);
		l->set_markup (heading (capture ? _ ("Inbound") : _ ("Playback")));
		vpacker->pack_start (*l, true, true);
		for (int m = 0; m < 3; ++m) {
			vpacker->pack_start (*s.radios[m], true, true);
			// toggled fires for the radio going off as well as for the one coming on; mode_toggled
			// passes over the first.
			s.radios[m]->signal_toggled ().connect (
				[this, capture, m] () { mode_toggled (capture, (ChannelMode) m); });
		}
		vpacker->pack_start (s.row, true, true);
		Gtk::HBox* bbox = Gtk::manage (new Gtk::HBox);
		bbox->set_spacing (6);
		struct {
			char const* label;
			char const* capture_tip;
			char const* playback_tip;
			// Works out the new mask from the present one. Invert casts back to 16 bits because ~
			// yields an int, so 0x0005 becomes 0xfffa.
			std::function<uint16_t (uint16_t)> mask;
		} const bulk[] = {
			{ N_ ("All"), N_ ("Click to enable recording all channels"),
			  N_ ("Click to enable playback of all channels"),
			  [] (uint16_t) { return (uint16_t) 0xffff; } },
			{ N_ ("None"), N_ ("Click to disable recording all channels"),
			  N_ ("Click to disable playback of all channels"), [] (uint16_t) { return (uint16_t) 0; } },
			{ N_ ("Invert"), N_ ("Click to invert currently selected recording channels"),
			  N_ ("Click to invert current selected playback channels"),
			  [] (uint16_t m) { return (uint16_t) ~m; } },
		};
		for (auto const& b : bulk) {
			Gtk::Button* btn = Gtk::manage (new Gtk::Button (_ (b.label)));
			btn->set_tooltip_text (_ (capture ? b.capture_tip : b.playback_tip));
			// The handler takes its own copy, as bulk is gone once build returns.
			auto f = b.mask;
			btn->signal_clicked ().connect ([this, capture, f] () {
				/* only the selected channels' mode has a mask to change */
				if (mode_of (capture) == SORREL::FilterChannels) {
					set_mask (capture, f (mask_of (capture)));
				}
			});
			bbox->pack_start (*btn, true, true);
			s.bulk.push_back (btn);
		}
		vpacker->pack_start (*bbox, true, true);
	}
}

// Brings one side into line with the track's mode. The row holds radio buttons in force mode and
// plain toggles in the other two, so after the first fill it is rebuilt only when force mode is
// entered or left. Between all and selected the same toggles stay and only their sensitivity
// changes.
void
MidiChannelSelectorWindow::mode_changed (bool capture)
{
	Side s = side (capture);
	const ChannelMode m = mode_of (capture);
	int force = 0;
	switch (m) {
	case SORREL::FilterChannels:
		if (s.shown_mode == SORREL::ForceChannel) {
			// Emptying the list marks the row for rebuilding; the widgets themselves are removed
			// further down.
			s.buttons.clear ();
		} else if (s.shown_mode == SORREL::AllChannels) {
			for (Gtk::ToggleButton* b : s.buttons) {
				b->set_sensitive (true);
			}
		}
		for (Gtk::Widget* b : s.bulk) {
			b->set_sensitive (true);
		}
		s.radios[1]->set_active (true);
		break;
	case SORREL::ForceChannel:
		if (s.shown_mode == SORREL::AllChannels || s.shown_mode == SORREL::FilterChannels) {
			s.buttons.clear ();
			// The lowest bit names the channel: 0x0014 gives 2, the button labelled 3. An empty
			// mask gives -1, which matches no button, and the radio group then keeps its first one
			// on.
			force = lowest_channel_plus_one (mask_of (capture)) - 1;
		}
		for (Gtk::Widget* b : s.bulk) {
			b->set_sensitive (false);
		}
		s.radios[2]->set_active (true);
		break;
	default:
		if (s.shown_mode == SORREL::ForceChannel) {
			s.buttons.clear ();
		}
		for (Gtk::Widget* b : s.bulk) {
			b->set_sensitive (false);
		}
		s.radios[0]->set_active (true);
		break;
	}
	if (s.buttons.empty ()) {
		/* the row owns its buttons: removed, they go */
		for (Gtk::Widget* w : s.row.get_children ()) {
			s.row.remove (*w);
		}
		Gtk::RadioButtonGroup group;
		for (uint16_t n = 0; n < 16; ++n) {
			char label[4];
			snprintf (label, sizeof (label), "%d", n + 1);
			Gtk::ToggleButton* b;
			if (m == SORREL::ForceChannel) {
				Gtk::RadioButton* r = Gtk::manage (new Gtk::RadioButton (group, label));
				r->set_mode (false);
				// Set before this button's handler is connected. When a later button comes on here
				// the group's first one goes off and its handler does run, but channel_clicked
				// does nothing for a button going off in force mode.
				r->set_active (n == force);
				r->set_tooltip_text (string_compose (
					capture ? _ ("Click to force all recorded channels to %1")
						: _ ("Click to force all MIDI channel messages to channel %1"),
					n + 1));
				b = r;
			} else {
				b = Gtk::manage (new Gtk::ToggleButton (label));
				b->set_tooltip_text (
					string_compose (capture ? _ ("Click to toggle recording of channel %1")
								: _ ("Click to toggle playback of channel %1"),
							n + 1));
			}
			s.buttons.push_back (b);
			b->set_name ("MidiChannelSelectorButton");
			s.row.pack_start (*b, true, true);
			b->signal_toggled ().connect ([this, capture, n] () { channel_clicked (capture, n); });
			b->show ();
			if (m == SORREL::AllChannels) {
				b->set_sensitive (false);
			}
		}
	}
	// Covers the toggles kept from selected mode, which were still sensitive.
	if (m == SORREL::AllChannels) {
		for (Gtk::ToggleButton* b : s.buttons) {
			b->set_sensitive (false);
		}
	}
	set_selected_channels (capture, mask_of (capture));
	// Written last, since the switch above compares the new mode with the old layout.
	s.shown_mode = m;
}

void
MidiChannelSelectorWindow::set_selected_channels (bool capture, uint16_t mask)
{
	Side s = side (capture);
	switch (mode_of (capture)) {
	case SORREL::FilterChannels:
		for (uint16_t n = 0; n < 16 && n < s.buttons.size (); ++n) {
			// A button that changes fires channel_clicked, which sends a mask back. As the callers
			// pass the track's present mask, that request alters nothing: with 0x0005, button 2
			// coming on gives 0x0005 | 0x0004, the same mask.
			s.buttons[n]->set_active (mask & (1 << n));
		}
		break;
	case SORREL::ForceChannel:
		for (uint16_t n = 0; n < 16 && n < s.buttons.size (); ++n) {
			s.buttons[n]->set_active (lowest_channel_plus_one (mask) == n + 1);
		}
		break;
	default:
		break;
	}
}

void
MidiChannelSelectorWindow::mode_toggled (bool capture, ChannelMode mode)
{
	if (!side (capture).radios[mode]->get_active ()) {
		return;
	}
	/* the window lays itself out again when the track tells */
	if (capture) {
		// The present mask is passed along, so the request changes only the mode.
		target_track->set_capture_channel_mode (mode, target_track->capture_channel_mask ());
	} else {
		target_track->set_playback_channel_mode (mode, target_track->playback_channel_mask ());
	}
}

// Turns a button's new state into a new mask. In selected mode its bit is set or cleared: 0x0005
// with channel 2 going off gives 0x0001. In force mode the mask becomes the single bit of the
// button coming on and the one going off is passed over, so a change of radio sends one request.
void
MidiChannelSelectorWindow::channel_clicked (bool capture, uint16_t n)
{
	Side s = side (capture);
	if (n >= s.buttons.size ()) {
		return;
	}
	const ChannelMode m = mode_of (capture);
	const uint16_t mask = mask_of (capture);
	if (s.buttons[n]->get_active ()) {
		if (m == SORREL::FilterChannels) {
			set_mask (capture, mask | (1 << n));
		} else if (m == SORREL::ForceChannel) {
			set_mask (capture, 1 << n);
		}
	} else if (m == SORREL::FilterChannels) {
		set_mask (capture, mask & ~(1 << n));
	}
}

// colors must hold 16 entries, as all are read even when a row is empty. The colours go on the
// buttons now in the rows, not on those a later rebuild makes. 0x80ff40ff gives "#80ff40" for
// active and "#33661a" for normal.
void
MidiChannelSelectorWindow::set_channel_colors (uint32_t const* colors)
{
	for (int n = 0; n < 16; ++n) {
		const uint32_t c = colors[n];
		const int r = (c >> 24) & 0xff, g = (c >> 16) & 0xff, b = (c >> 8) & 0xff;
		char normal[8], active[8];
		snprintf (normal, sizeof (normal), "#%02x%02x%02x", (int) std::lrint (0.4 * r),
			  (int) std::lrint (0.4 * g), (int) std::lrint (0.4 * b));
		snprintf (active, sizeof (active), "#%02x%02x%02x", r, g, b);
		for (auto* v : { &playback_channel_buttons, &capture_channel_buttons }) {
			if ((size_t) n < v->size ()) {
				(*v)[n]->modify_bg (Gtk::STATE_NORMAL, Gdk::Color (normal));
				(*v)[n]->modify_bg (Gtk::STATE_ACTIVE, Gdk::Color (active));
			}
		}
	}
}

void
MidiChannelSelectorWindow::set_default_channel_color ()
{
	for (auto* v : { &playback_channel_buttons, &capture_channel_buttons }) {
		for (Gtk::ToggleButton* b : *v) {
			for (Gtk::StateType st : { Gtk::STATE_NORMAL, Gtk::STATE_ACTIVE }) {
				// A null colour undoes earlier modify calls, so the theme's colours show again.
				gtk_widget_modify_fg (GTK_WIDGET (b->gobj ()), (GtkStateType) st, nullptr);
				gtk_widget_modify_bg (GTK_WIDGET (b->gobj ()), (GtkStateType) st, nullptr);
			}
		}
	}
}
