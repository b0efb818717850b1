/* AudioClock: the widget that shows and takes every time value. It holds
 * one signed sample position (or a sample count, for a duration clock) and
 * shows it as timecode, bars|beats|ticks, hours:minutes:seconds.millis,
 * seconds or samples, drawn with cairo and Pango and coloured by its widget
 * name. Typed entry fills digits from the right like a calculator; a drag
 * or a scroll over a field steps that field; its menu switches the mode.
 * Bound to a session, it takes its stored mode from the session's
 * "ClockModes" node.
 *
 * GUI thread only. set() returns early for an unchanged value; building
 * the text allocates.
 */
#pragma once

#include <string>
#include <vector>

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <pangomm/attrlist.h>
#include <pangomm/layout.h>
#include <sigc++/signal.h>

#include "guikit/cairo_widget.h"
#include "sorrel/session_handle.h"
#include "sorrel/types.h"

namespace Kiln {
class PropertyChange;
}

class AudioClock : public Guikit::CairoWidget, public SORREL::SessionHandlePtr
{
public:
	enum Mode {
		Timecode = 0,
		BBT = 1,
		MinSec = 2,
		Seconds = 3,
		Samples = 4,
	};

	/* the parts of the face a drag or a scroll steps */
	enum Field {
		NoField = 0,
		TcHours,
		TcMinutes,
		TcSeconds,
		TcFrames,
		MsHours,
		MsMinutes,
		MsSeconds,
		MsMillis,
		BbtBars,
		BbtBeats,
		BbtTicks,
		SecWhole,
		SecTenths,
		SampleCount,
	};

	AudioClock (std::string const& clock_name, bool transient, std::string const& widget_name, bool editable,
		    bool follows_playhead, bool duration, bool with_info, bool accept_on_focus_out);
	~AudioClock ();

	std::string const& name () const { return clock_name; }
	bool is_transient () const { return transient_clock; }

	virtual void set (SORREL::samplepos_t value, bool force = false, SORREL::samplecnt_t offset = 0);
	void set_mode (Mode, bool keep_quiet = false);
	Mode mode () const { return display_mode; }

	SORREL::samplepos_t current_time (SORREL::samplepos_t = 0) const { return current_value; }
	SORREL::samplecnt_t current_duration (SORREL::samplepos_t pos = 0) const;

	void set_off (bool);
	bool off () const { return is_off; }
	void set_is_duration (bool);
	bool is_duration () const { return shows_duration; }
	void set_editable (bool yn) { user_editable = yn; }
	bool editable () const { return user_editable; }
	void set_negative_allowed (bool yn) { allow_negative = yn; }
	void set_bbt_reference (SORREL::samplepos_t pos) { bbt_reference = pos; }
	void set_widget_name (std::string const&);
	void set_corner_radius (double);
	void set_scale (double x, double y);
	void set_font (Pango::FontDescription);
	void dpi_reset ();
	void set_colors ();
	/* the highlighted look (the big clock's while a take records): the
	 * "<name> active: ..." colours */
	void set_active_state (bool);
	bool active_state () const { return _active; }

	/* " HH:MM:SS.mmm", "-" for a negative value */
	static void print_minsec (SORREL::samplepos_t, char* buf, size_t bufsize, float sample_rate);

	/* editing */
	void focus ();
	void start_edit ();
	void end_edit (bool commit);
	void end_edit_relative (bool add);
	bool editing () const { return in_edit; }
	SORREL::samplecnt_t get_sample_step (Field, SORREL::samplepos_t pos = 0, int dir = 1);
	Field field_at_index (int index) const;

	/* the menu and the session */
	void set_from_playhead ();
	void locate ();
	void copy_text_to_clipboard () const;
	virtual void set_session (SORREL::Session*);
	void session_configuration_changed (std::string);
	void session_property_changed (Kiln::PropertyChange const&);

	/* what the face shows now, the edit text during an edit */
	std::string text () const;
	/* the markup of the info buttons */
	std::string left_info_text () const { return left_info_markup; }
	std::string right_info_text () const { return right_info_markup; }
	Gtk::Menu* ops_menu () { return context_menu; }

	sigc::signal<void> ValueEdited;
	sigc::signal<void> ModeSwitched;
	sigc::signal<void> EditCancelled;

	/* every clock that is not transient */
	static std::vector<AudioClock*> clocks;
	/* a listed clock changed mode without being told to keep quiet */
	static sigc::signal<void> ModeChanged;

	Gtk::Button left_info_button;
	Gtk::Button right_info_button;

	void render (Cairo::RefPtr<Cairo::Context> const&, cairo_rectangle_t*);

protected:
	virtual void build_ops_menu ();

	void on_realize ();
	void on_size_request (Gtk::Requisition*);
	void on_style_changed (Glib::RefPtr<Gtk::Style> const&);
	bool on_button_press_event (GdkEventButton*);
	bool on_button_release_event (GdkEventButton*);
	bool on_scroll_event (GdkEventScroll*);
	bool on_motion_notify_event (GdkEventMotion*);
	bool on_key_press_event (GdkEventKey*);
	bool on_key_release_event (GdkEventKey*);
	bool on_focus_out_event (GdkEventFocus*);

	Gtk::Menu* context_menu;
	Mode display_mode;
	bool shows_duration;
	SORREL::samplecnt_t display_offset;
	SORREL::samplepos_t current_value;

private:
	std::string clock_name;
	bool transient_clock;
	bool user_editable;
	bool tracks_playhead;
	bool commit_on_focus_out;
	bool is_off;
	int32_t digit_width;
	bool allow_negative;
	bool edit_negative;
	int64_t value_limit;

	Glib::RefPtr<Pango::Layout> text_layout;
	bool has_info;
	Gtk::Label left_info_label;
	Gtk::Label right_info_label;
	std::string left_info_markup;
	std::string right_info_markup;
	Pango::AttrList normal_attrs;
	Pango::AttrList edit_attrs;
	Pango::Attribute text_colour_attr;
	Pango::Attribute edited_colour_attr;
	Pango::Attribute font_attr;
	bool have_font_attr;
	bool _active = false;
	Pango::FontDescription given_font;
	int edited_chars;

	int32_t requested_width;
	int32_t requested_height;
	int32_t text_width;
	int32_t text_height;
	double background_radius;
	int32_t text_font_size;

	std::vector<int> digit_slots;
	bool in_edit;
	std::string edit_text;
	std::string saved_text;
	std::string typed_digits;
	SORREL::samplepos_t bbt_reference;

	bool drag_active;
	double press_y;
	double last_drag_y;
	double drag_accumulation;
	Field dragged_field;

	double background_rgba[4];
	double cursor_rgba[4];
	double x_scale;
	double y_scale;

	/* the face for each mode */
	void set_timecode (SORREL::samplepos_t, bool negative);
	void set_bbt (SORREL::samplepos_t, SORREL::samplecnt_t offset);
	void set_minsec (SORREL::samplepos_t);
	void set_seconds (SORREL::samplepos_t);
	void set_samples (SORREL::samplepos_t);
	void set_blank_face (char const*);
	void set_out_of_bounds (bool negative);
	void show_sync_info ();
	void set_info_buttons (bool tempo_buttons);
	void set_info (Gtk::Label&, std::string& store, std::string const& markup);
	void show_edit_status (int highlighted);
	void set_face (std::string const&);

	void measure_template ();
	void fill_digit_slots ();
	void insert_digit (int digit, bool remove);
	bool validate_entry ();
	SORREL::samplepos_t value_from_edit_text ();
	SORREL::samplecnt_t typed_distance ();
	void drop_focus ();
	int index_at (double x, double y) const;
	SORREL::samplepos_t samples_from_bbt_text (std::string const&) const;
	SORREL::samplecnt_t duration_from_bbt_text (std::string const&, SORREL::samplepos_t at) const;
};
