/* MiniTimeline: the transport bar's navigation strip. It shows a span of
 * time centred on the playhead: time labels in the primary clock's unit
 * along the bottom, the session's start and end and its marks as flags
 * along the top (with an arrow naming the nearest mark beyond each edge),
 * and the playhead in the middle. A click locates to a mark or a time,
 * the wheel jumps, the context menu sets the span (the session's
 * "minitimeline-span").
 *
 * It follows the playhead on the super-rapid timer. GUI thread only;
 * engine signals arrive through the GUI event loop.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtkmm/menu.h>
#include <pangomm/layout.h>

#include "guikit/cairo_widget.h"
#include "kiln/scoped_connections.h"
#include "sorrel/session_handle.h"
#include "sorrel/types.h"

namespace SORREL {
class Location;
}

class MiniTimeline : public Guikit::CairoWidget, public SORREL::SessionHandlePtr, public Kiln::ScopedConnectionList
{
public:
	MiniTimeline ();
	~MiniTimeline ();

	void set_session (SORREL::Session*);
	void session_going_away ();

	void set_span (int64_t seconds);
	/* the timer's step; public for the tests, which need not wait for it */
	void super_rapid_update ();

	struct JumpZone {
		int left, right;
		SORREL::samplepos_t position;
		bool prelit;
	};
	std::vector<JumpZone> const& jump_zones () const { return _jumplist; }
	int label_count () const { return _n_labels; }
	int64_t label_step () const { return _time_granularity; }
	int64_t half_span () const { return _time_span_samples; }
	int marker_height () const { return _marker_height; }
	SORREL::samplepos_t shown_position () const { return _last_update_sample; }
	Gtk::Menu* context_menu () { return _minitl_context_menu; }
	void build_minitl_context_menu ();

	void render (Cairo::RefPtr<Cairo::Context> const&, cairo_rectangle_t*);

protected:
	void on_size_request (Gtk::Requisition*);
	void on_size_allocate (Gtk::Allocation&);
	void on_style_changed (Glib::RefPtr<Gtk::Style> const&);
	bool on_button_press_event (GdkEventButton*);
	bool on_button_release_event (GdkEventButton*);
	bool on_scroll_event (GdkEventScroll*);
	bool on_motion_notify_event (GdkEventMotion*);
	bool on_leave_notify_event (GdkEventCrossing*);
	void on_name_changed ();

private:
	struct LocationMarker {
		std::string label;
		SORREL::samplepos_t position;
	};

	Glib::RefPtr<Pango::Layout> _layout;
	sigc::connection super_rapid_connection;
	Kiln::ScopedConnectionList session_connection;
	Kiln::ScopedConnectionList location_connections;

	SORREL::samplepos_t _last_update_sample;
	int _clock_mode;
	int _time_width;
	int _time_height;
	int _n_labels;
	double _px_per_sample;
	int64_t _time_granularity;
	int64_t _time_span_samples;
	int _marker_height;
	int _pointer_x;
	int _pointer_y;
	Gtk::Menu* _minitl_context_menu;
	uint32_t _phead_color;
	std::vector<JumpZone> _jumplist;

	void update_minitimeline ();
	void follow_locations ();
	void parameter_changed (std::string const&);
	void set_colors ();
	void calculate_time_width ();
	void calculate_time_spacing ();
	void format_time (SORREL::samplepos_t);
	void locate (SORREL::samplepos_t);
	void draw_dots (Cairo::RefPtr<Cairo::Context> const&, int left, int right, int y, uint32_t color);
	int draw_mark (Cairo::RefPtr<Cairo::Context> const&, int x0, int x1, std::string const& label, bool& prelit);
	int draw_edge (Cairo::RefPtr<Cairo::Context> const&, int x0, int x1, bool left, std::string const& label,
		       bool& prelit);
};
