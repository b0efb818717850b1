/* PianoRollHeader: the piano keyboard at the edge of a MIDI track lane,
 * one key per row of the lane's visible note range, highest at the top.
 * It highlights the key the pointer or a region view points at, plays
 * notes through the lane's track while the left button is held over the
 * keys (gliding from key to key), and asks the lane to select notes by
 * pitch with the middle button and the tertiary modifier.
 *
 * Made and owned by the lane, over its region container. GUI thread only. */
#pragma once

#include <cstdint>

#include <cairomm/context.h>
#include <gtkmm/drawingarea.h>
#include <sigc++/signal.h>

class MidiStreamView;

class PianoRollHeader : public Gtk::DrawingArea
{
public:
	struct Color {
		Color ()
			: r (1.0)
			, g (1.0)
			, b (1.0)
		{
		}
		Color (double _r, double _g, double _b)
			: r (_r)
			, g (_g)
			, b (_b)
		{
		}
		double r, g, b;
	};

	static Color white;
	static Color white_highlight;
	static Color white_shade_light;
	static Color white_shade_dark;
	static Color black;
	static Color black_highlight;
	static Color black_shade_light;
	static Color black_shade_dark;

	enum ItemType {
		BLACK_TOP_LINE,
		BLACK_MID_LINE,
		BLACK_KEY_BODY,
		WHITE_TOP_LINE,
		WHITE_FULL,
		WHITE_EXTENDS_UP,
		WHITE_EXTENDS_DOWN,
		WHITE_EXTENDS_BOTH
	};

	explicit PianoRollHeader (MidiStreamView&);

	/* 255: none */
	void set_note_highlight (uint8_t note);
	void invalidate_note_range (int lowest, int highest);
	void note_range_changed ();
	void send_note_on (uint8_t note);
	void send_note_off (uint8_t note);
	/* an outline's points; x and y hold at least nine each */
	void get_path (ItemType, int note, double x[], double y[]) const;

	/* the row geometry of the lane's rows */
	double row_top (int note) const;
	double row_bottom (int note) const;

	uint8_t hover_note () const { return _hover_note; }
	uint8_t sounding_note () const { return _sounding_note; }
	bool key_down (uint8_t note) const { return _key_down[note & 0x7f]; }
	double row_height () const { return _row_height; }
	double black_key_width () const { return _black_key_width; }

	sigc::signal1<void, uint8_t> PitchSelect;
	sigc::signal1<void, uint8_t> PitchAdd;
	sigc::signal1<void, uint8_t> PitchToggle;
	sigc::signal1<void, uint8_t> PitchExtend;

protected:
	void on_size_request (GtkRequisition*) override;
	void on_size_allocate (Gtk::Allocation&) override;
	bool on_button_press_event (GdkEventButton*) override;
	bool on_button_release_event (GdkEventButton*) override;
	bool on_scroll_event (GdkEventScroll*) override;
	bool on_motion_notify_event (GdkEventMotion*) override;
	bool on_expose_event (GdkEventExpose*) override;
	bool on_enter_notify_event (GdkEventCrossing*) override;
	bool on_leave_notify_event (GdkEventCrossing*) override;

private:
	/* the height all rows share */
	double rows_height () const;
	uint8_t note_at (double y) const;
	void hover (uint8_t note);
	void send_note (uint8_t status, uint8_t note);

	MidiStreamView& _view;
	uint8_t _event[3] = { 0, 0, 0 };
	bool _key_down[128];
	uint8_t _hover_note;
	uint8_t _sounding_note;
	bool _gliding;
	double _row_height = 1.5;
	double _black_key_width = 0.5;
};

void render_rect (Cairo::RefPtr<Cairo::Context> const&, int note, double x[], double y[],
		  PianoRollHeader::Color const& bg, PianoRollHeader::Color const& tl, PianoRollHeader::Color const& br);
void render_eb (Cairo::RefPtr<Cairo::Context> const&, int note, double x[], double y[],
		PianoRollHeader::Color const& bg, PianoRollHeader::Color const& tl, PianoRollHeader::Color const& br);
void render_dga (Cairo::RefPtr<Cairo::Context> const&, int note, double x[], double y[],
		 PianoRollHeader::Color const& bg, PianoRollHeader::Color const& tl, PianoRollHeader::Color const& br);
