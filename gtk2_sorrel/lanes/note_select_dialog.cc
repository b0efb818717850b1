#include "lanes/note_select_dialog.h"

#include <gtkmm/drawingarea.h>
#include <gtkmm/stock.h>

#include "config/i18n.h"

/* a keyboard of five octaves from C1, one key held at a time */
class NoteKeys : public Gtk::DrawingArea
{
public:
	static const int lowest = 36;
	static const int highest = 96;
	static const int white_width = 14;
	static const int key_height = 64;

	NoteKeys ()
		: _held (-1)
	{
		int whites = 0;
		for (int n = lowest; n <= highest; ++n) {
			whites += is_black (n) ? 0 : 1;
		}
		set_size_request (whites * white_width + 1, key_height + 1);
		add_events (Gdk::BUTTON_PRESS_MASK);
	}

	sigc::signal<void, int, int> NoteOn;

	void hold (int note)
	{
		_held = note;
		queue_draw ();
	}

	/* the key under a point, or -1 */
	int note_at (double x, double y) const
	{
		if (y < 0 || y > key_height || x < 0) {
			return -1;
		}
		if (y < black_height ()) {
			for (int n = lowest; n <= highest; ++n) {
				double x0;
				if (is_black (n) && (x0 = left_of (n)) <= x && x < x0 + black_width ()) {
					return n;
				}
			}
		}
		for (int n = lowest; n <= highest; ++n) {
			const double x0 = left_of (n);
			if (!is_black (n) && x0 <= x && x < x0 + white_width) {
				return n;
			}
		}
		return -1;
	}

	/* the middle of a key, for pointing at it */
	double centre_x (int note) const
	{
		return left_of (note) + (is_black (note) ? black_width () : white_width) / 2.0;
	}
	double centre_y (int note) const { return is_black (note) ? black_height () / 2.0 : key_height - 8.0; }

protected:
	bool on_expose_event (GdkEventExpose*) override
	{
		Cairo::RefPtr<Cairo::Context> cr = get_window ()->create_cairo_context ();
		cr->set_line_width (1.0);
		for (int pass = 0; pass < 2; ++pass) {
			for (int n = lowest; n <= highest; ++n) {
				if (is_black (n) != (pass == 1)) {
					continue;
				}
				const double w = pass ? black_width () : white_width;
				const double h = pass ? black_height () : key_height;
				cr->rectangle (left_of (n) + 0.5, 0.5, w, h);
				if (n == _held) {
					cr->set_source_rgb (0.35, 0.6, 0.85);
				} else if (pass) {
					cr->set_source_rgb (0.1, 0.1, 0.1);
				} else {
					cr->set_source_rgb (0.95, 0.95, 0.95);
				}
				cr->fill_preserve ();
				cr->set_source_rgb (0, 0, 0);
				cr->stroke ();
			}
		}
		return true;
	}

	bool on_button_press_event (GdkEventButton* ev) override
	{
		const int n = ev->button == 1 ? note_at (ev->x, ev->y) : -1;
		if (n < 0) {
			return false;
		}
		hold (n);
		NoteOn (n, 100); /* EMIT SIGNAL */
		return true;
	}

private:
	int _held;

	static bool is_black (int note)
	{
		const int k = note % 12;
		return k == 1 || k == 3 || k == 6 || k == 8 || k == 10;
	}
	static double black_width () { return white_width * 0.6; }
	static double black_height () { return key_height * 0.6; }

	/* the left edge: a black key straddles the line after its white one */
	static double left_of (int note)
	{
		int whites = 0;
		for (int n = lowest; n < note; ++n) {
			whites += is_black (n) ? 0 : 1;
		}
		return is_black (note) ? whites * white_width - black_width () / 2.0 : whites * white_width;
	}
};

NoteSelectDialog::NoteSelectDialog ()
	: SorrelDialog (_ ("Select Note"), false, false)
	, _keys (Gtk::manage (new NoteKeys))
	, _chosen_note (60)
{
	_keys->set_flags (Gtk::CAN_FOCUS);
	_keys->NoteOn.connect (sigc::mem_fun (*this, &NoteSelectDialog::note_on_event_handler));
	_keys->show ();
	get_vbox ()->pack_start (*_keys, true, true, 0);
	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	add_button (Gtk::Stock::OK, Gtk::RESPONSE_ACCEPT);
	set_default_response (Gtk::RESPONSE_ACCEPT);
}

void
NoteSelectDialog::note_on_event_handler (int note, int)
{
	_chosen_note = (uint8_t) note;
	_keys->hold (note);
}
