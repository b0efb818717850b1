/* TransportControlUI: the row of transport buttons (MIDI panic, metronome,
 * to start, to end, loop, play, stop, record). Each button fires its named
 * action; the bar itself only shows the transport state (play, stop and
 * loop lit or dark, record blinking or steady), keeps loop and record
 * sensitive when they can work, and runs the metronome button's wheel
 * (the click level) and tooltip. The transport bar and the big transport
 * window each hold one, both over the application object's controllables.
 * GUI thread only.
 */
#pragma once

#include <string>

#include <gtkmm/box.h>

#include "controls/sorrel_button.h"
#include "kiln/scoped_connections.h"
#include "sorrel/session_handle.h"

class TransportControlProvider;

class TransportControlUI : public Gtk::HBox, public SORREL::SessionHandlePtr
{
public:
	TransportControlUI ();

	/* tcp must outlive the bar */
	void setup (TransportControlProvider* tcp);
	/* the actions must exist */
	void map_actions ();
	void set_session (SORREL::Session*);

	/* what the play, stop and loop buttons show for a transport state */
	struct TransportView {
		bool session;
		float speed;
		bool play_range;
		bool play_loop;
		bool loop_is_mode;
		bool follow_edits;
		bool external_sync;
	};
	struct ButtonStates {
		SorrelWidgets::ActiveState play, stop, loop;
	};
	static ButtonStates button_states (TransportView const&);
	/* the record button in one blink phase, by the session's record state
	 * (0 disabled, 1 enabled, 2 recording) */
	static SorrelWidgets::ActiveState rec_state (int record_status, bool have_rec_enabled_track, bool onoff);
	/* the metronome level in dB (minus infinity below 1e-15) and back after
	 * one wheel step: up +1, down -1, floor -60 dB, capped at max_gain */
	static float click_gain_db (float gain);
	static float click_gain_after_step (float gain, int step, float max_gain);
	static std::string click_tooltip (float gain);

	SorrelWidgets::SorrelButton roll_button;
	SorrelWidgets::SorrelButton stop_button;
	SorrelWidgets::SorrelButton goto_start_button;
	SorrelWidgets::SorrelButton goto_end_button;
	SorrelWidgets::SorrelButton auto_loop_button;
	SorrelWidgets::SorrelButton rec_button;
	SorrelWidgets::SorrelButton midi_panic_button;
	SorrelWidgets::SorrelButton click_button;

	void map_transport_state ();
	void set_loop_sensitivity ();
	void blink_rec_enable (bool onoff);
	void step_edit_status_change (bool yn);
	void parameter_changed (std::string key);
	bool click_button_scroll (GdkEventScroll*);

private:
	Kiln::ScopedConnection config_connection;
	bool step_editing;
};
