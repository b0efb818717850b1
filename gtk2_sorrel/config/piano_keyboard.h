/* APianoKeyboard: a drawn piano keyboard over a range of MIDI notes,
 * played with the mouse (the height on a key gives the velocity) and
 * with the computer keys of a chosen layout (QWERTY at first). It makes
 * no MIDI: it keeps which of the 128 notes are pressed and sustained and
 * reports what the player does through its signals, for the owner to
 * turn into MIDI.
 *
 * GUI thread only. */
#pragma once

#include <map>
#include <string>

#include <gtkmm/drawingarea.h>
#include <pangomm/fontdescription.h>

class APianoKeyboard : public Gtk::DrawingArea
{
public:
	APianoKeyboard ();

	sigc::signal<void, int, int> NoteOn; // note, velocity
	sigc::signal<void, int> NoteOff;
	sigc::signal<void> Rest;
	sigc::signal<void, bool> SustainChanged;
	sigc::signal<void, int, bool> PitchBend; // 0..16383, glide
	sigc::signal<void, bool> SwitchOctave;   // up

	/* the computer keys that play notes */
	enum Layout { QWERTY = 0, QWERTZ = 1, AZERTY = 2, DVORAK = 3, QWERTY_SINGLE = 4, QWERTZ_SINGLE = 5 };
	/* another number changes nothing */
	void set_keyboard_layout (int);

	void set_monophonic (bool yn) { _monophonic = yn; }
	void set_velocities (int min, int max, int key);
	void set_grand_piano_highlight (bool);
	/* "C4" on each C, and the computer key's letter on each key it plays */
	void set_annotate_octave (bool);
	void set_annotate_layout (bool);
	/* the shown range follows the octave (-1..7) and the octave count (2..11) */
	void set_octave (int);
	void set_octave_range (int);
	int octave () const { return _octave; }
	int min_note () const { return _min_note; }
	int max_note () const { return _max_note; }

	/* display only: nothing is emitted */
	void set_note_on (int note);
	void set_note_off (int note);
	void sustain_press ();
	/* every sounding note ends */
	void reset ();

	bool pressed (int note) const { return note >= 0 && note < 128 && _keys[note].pressed; }
	bool sustained (int note) const { return note >= 0 && note < 128 && _keys[note].sustained; }
	/* the key's rectangle in the widget */
	Gdk::Rectangle key_rect (int note) const;
	int note_at (int x, int y) const;
	static bool is_black (int note);

protected:
	void on_size_request (Gtk::Requisition*) override;
	void on_size_allocate (Gtk::Allocation&) override;
	bool on_button_press_event (GdkEventButton*) override;
	bool on_button_release_event (GdkEventButton*) override;
	bool on_motion_notify_event (GdkEventMotion*) override;
	bool on_expose_event (GdkEventExpose*) override;
	bool on_key_press_event (GdkEventKey*) override;
	bool on_key_release_event (GdkEventKey*) override;

private:
	struct PianoKey {
		bool pressed = false;
		bool sustained = false;
		bool white = true;
		int x = 0, w = 0, h = 0;
	};
	PianoKey _keys[128];
	bool _sustain_on = false;
	bool _grand_piano_highlight = true;
	bool _annotate_octave = false;
	bool _annotate_layout = false;
	int _octave = 4;
	int _octave_range = 7;
	int _mouse_note = -1;
	int _min_note = 0;
	int _max_note = 127;
	int _last_note = 0;
	bool _monophonic = false;
	int _min_velocity = 1;
	int _max_velocity = 127;
	int _key_velocity = 100;
	std::map<std::string, int> _key_bindings;
	/* note offset to the key that labels it: the one bound last */
	std::map<int, std::string> _note_bindings;
	Pango::FontDescription _cue_font;
	Pango::FontDescription _octave_font;
	std::map<std::string, int> _held_keys;

	void press_key (int note, int velocity);
	void release_key (int note);
	void sustain_release ();
	void queue_note_draw (int note);
	void recompute_dimensions ();
	void update_range ();
	int velocity_at (int note, int y) const;
	/* the arrows and F1..F4; true when handled */
	bool handle_fixed_keys (GdkEventKey*);
	/* the bound value of the key at the event's place, -1 for none */
	int key_binding (GdkEventKey*, std::string& name) const;
	void draw_note (Cairo::RefPtr<Cairo::Context> const&, int note);
	void bind_key (std::string const& name, int value);
	void annotate_note (Cairo::RefPtr<Cairo::Context> const&, int note);
	void annotate_layout (Cairo::RefPtr<Cairo::Context> const&, int note);
};
