/* PatchChangeWidget: the bank and program of a route's instrument, one
 * MIDI channel at a time: a channel and a bank menu, the bank's MSB and
 * LSB, a grid of the 128 programs named from the route's instrument
 * information, an on-screen keyboard and an audition of a range of notes
 * after each change. On a MIDI track the choice is the track's own
 * controls (kept with the track); on another route it goes to the
 * instrument plug-in as raw MIDI and is kept nowhere.
 *
 * PatchChangeGridDialog: the route's patch selector window around it.
 *
 * GUI thread only.
 */
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>
#include <gtkmm/box.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/table.h>

#include "controls/sorrel_button.h"
#include "controls/sorrel_dropdown.h"
#include "kiln/scoped_connections.h"

#include "config/piano_keyboard.h"
#include "config/sorrel_dialog.h"

namespace SORREL {
class AutomationControl;
class InstrumentInfo;
class MidiTrack;
class MidnamProvider;
class PluginInsert;
class Route;
} // namespace SORREL

namespace MIDI {
namespace Name {
struct ChannelNameSet;
struct PatchBank;
} // namespace Name
} // namespace MIDI

class PatchChangeWidget : public Gtk::VBox
{
public:
	explicit PatchChangeWidget (boost::shared_ptr<SORREL::Route>);
	~PatchChangeWidget ();

	/* while shown: back to channel 1 with everything loaded again */
	void refresh ();

	/* the channel's program (255: cannot tell) and 14-bit bank (0: cannot tell) */
	uint8_t program (uint8_t channel) const;
	uint32_t bank (uint8_t channel) const;

	uint8_t selected_channel () const { return _channel; }
	SorrelWidgets::SorrelDropdown& channel_selector () { return _channel_select; }
	SorrelWidgets::SorrelDropdown& bank_selector () { return _bank_select; }
	Gtk::SpinButton& msb_spin () { return _bank_msb_spin; }
	Gtk::SpinButton& lsb_spin () { return _bank_lsb_spin; }
	SorrelWidgets::SorrelButton& program_button (uint8_t p) { return *_program_btn[p & 0x7f]; }
	SorrelWidgets::SorrelButton& audition_switch () { return _audition_enable; }
	Gtk::SpinButton& audition_start_spin () { return _audition_start_spin; }
	Gtk::SpinButton& audition_end_spin () { return _audition_end_spin; }
	Gtk::SpinButton& velocity_spin () { return _audition_velocity; }
	APianoKeyboard& keyboard () { return _piano; }

	void select_channel (uint8_t);
	void select_bank (uint32_t);
	void select_bank_spin ();
	void select_program (uint8_t);

protected:
	void on_show ();
	void on_hide ();

private:
	boost::shared_ptr<SORREL::Route> _route;

	SorrelWidgets::SorrelDropdown _channel_select;
	SorrelWidgets::SorrelDropdown _bank_select;
	Gtk::Adjustment _bank_msb_adj;
	Gtk::Adjustment _bank_lsb_adj;
	Gtk::SpinButton _bank_msb_spin;
	Gtk::SpinButton _bank_lsb_spin;
	std::array<std::unique_ptr<SorrelWidgets::SorrelButton>, 128> _program_btn;
	Gtk::Table _program_table;

	uint8_t _channel = 255;
	bool _ignore_spin_btn_signals = false;
	bool _no_notifications = false;

	Kiln::ScopedConnection _info_changed_connection;
	Kiln::ScopedConnection _route_connection;
	Kiln::ScopedConnectionList _ac_connections;
	Kiln::ScopedConnectionList _names_connections;

	SORREL::InstrumentInfo& _info;
	/* the named bank of the channel's current bank, and the names that hold it */
	std::shared_ptr<MIDI::Name::ChannelNameSet> _names;
	MIDI::Name::PatchBank const* _current_patch_bank = nullptr;

	sigc::connection _note_queue_connection;
	SorrelWidgets::SorrelButton _audition_enable;
	Gtk::Adjustment _audition_start_adj;
	Gtk::Adjustment _audition_end_adj;
	Gtk::Adjustment _audition_velocity_adj;
	Gtk::SpinButton _audition_start_spin;
	Gtk::SpinButton _audition_end_spin;
	Gtk::SpinButton _audition_velocity;
	uint8_t _audition_note = 0;
	bool _note_on = false;

	APianoKeyboard _piano;

	boost::shared_ptr<SORREL::MidiTrack> midi_track () const;
	/* the route's instrument, when it is no MIDI track's */
	boost::shared_ptr<SORREL::PluginInsert> instrument_insert () const;
	/* the route's instrument when it tells its bank and program */
	SORREL::MidnamProvider* telling_instrument () const;
	boost::shared_ptr<SORREL::AutomationControl> control (uint32_t type, uint8_t channel, uint32_t id) const;
	void send (size_t size, uint8_t const* bytes);
	void reload ();

	void refill_banks ();
	void refill_program_list ();
	void program_changed ();
	void bank_changed ();
	void instrument_info_changed ();
	void bankpatch_changed (uint8_t channel);
	void processors_changed ();

	void audition ();
	bool audition_next ();
	void audition_toggle ();
	void cancel_audition ();
	void check_note_range (bool end_changed);
	void note_on_event_handler (int note, bool for_audition);
	void note_off_event_handler (int note);
	void _note_on_event_handler (int note, int velocity);
};

class PatchChangeGridDialog : public SorrelDialog
{
public:
	explicit PatchChangeGridDialog (boost::shared_ptr<SORREL::Route>);
	~PatchChangeGridDialog ();

	PatchChangeWidget& widget () { return _w; }
	void refresh () { _w.refresh (); }

protected:
	void on_show ();
	void on_hide ();

private:
	Kiln::ScopedConnection _route_connection;
	PatchChangeWidget _w;

	void route_property_changed (boost::weak_ptr<SORREL::Route>);
};
