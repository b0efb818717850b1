/* Meterbridge: the one window with a meter strip for every track and bus
 * of the session, in the mixer's order with the master bus last. Scale
 * strips stand at both edges and between neighbours whose meter types
 * differ, so each group of alike meters is framed by its scales; while
 * the row scrolls, the edge scales show the group cut at that edge. The
 * strips are refreshed on the super-rapid timer while the window is
 * mapped. Position, size and visibility are kept in the session's
 * instant state ("Meterbridge").
 *
 * GUI thread only. */
#pragma once

#include <list>
#include <mutex>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>
#include <sigc++/connection.h>

#include "guikit/activatable.h"
#include "kiln/scoped_connections.h"
#include "sorrel/session_handle.h"
#include "sorrel/types.h"

#include "mixer/meter_strip.h"

class XMLNode;

namespace Kiln {
class PropertyChange;
}

class Meterbridge : public Gtk::Window,
		    public Kiln::ScopedConnectionList,
		    public SORREL::SessionHandlePtr,
		    public Guikit::VisibilityTracker
{
public:
	static Meterbridge* instance ();
	/* without making it */
	static bool exists () { return _instance != 0; }
	/* only for the program's end and the tests */
	static void destroy_instance ();
	~Meterbridge ();

	void set_session (SORREL::Session*) override;
	void session_going_away () override;

	void show_window ();
	bool hide_window (GdkEventAny*);
	bool is_shown () const { return _visible; }

	XMLNode* get_state ();
	int set_state (XMLNode const&);

	void start_updating ();
	void stop_updating ();
	void fast_update_strips ();

	void sync_order_keys ();
	void on_theme_changed ();
	void parameter_changed (std::string const&);
	void update_title ();

	void scroll_left ();
	void scroll_right ();
	void on_scroll ();

	struct MeterBridgeStrip {
		MeterStrip* s;
		bool visible;
		explicit MeterBridgeStrip (MeterStrip* ss)
			: s (ss)
			, visible (true)
		{
		}
	};
	std::list<MeterBridgeStrip> const& strips () const { return _strips; }
	std::vector<MeterStrip*> const& scales () const { return _metrics; }
	MeterStrip& left_edge () { return _metrics_left; }
	MeterStrip& right_edge () { return _metrics_right; }
	Gtk::ScrolledWindow& scroller () { return _scroller; }
	/* the widest the window may be made */
	int max_width () const { return _cur_max_width; }

protected:
	void on_size_request (Gtk::Requisition*) override;
	void on_size_allocate (Gtk::Allocation&) override;
	bool on_scroll_event (GdkEventScroll*) override;
	bool on_key_press_event (GdkEventKey*) override;
	bool on_key_release_event (GdkEventKey*) override;

private:
	Meterbridge ();
	static Meterbridge* _instance;

	void add_strips ();
	void remove_strip (MeterStrip*);
	void resync_order (Kiln::PropertyChange const&);
	void get_window_pos_and_size ();
	void set_window_pos_and_size ();
	MeterStrip* scale_at (size_t index, int mode, SORREL::MeterType);

	bool _visible;
	bool _show_busses;
	bool _show_master;
	bool _show_midi;
	Gtk::ScrolledWindow _scroller;
	Gtk::HBox _strip_row;
	Gtk::HBox _centre_row;
	Gtk::VBox _outer_column;
	sigc::connection _fast_screen_update_connection;
	std::mutex _resync_mutex;
	std::list<MeterBridgeStrip> _strips;
	MeterStrip _metrics_left;
	MeterStrip _metrics_right;
	std::vector<MeterStrip*> _metrics;
	Gtk::VBox _metrics_vpacker_left;
	Gtk::VBox _metrics_vpacker_right;
	Gtk::HBox _metrics_spacer_left;
	Gtk::HBox _metrics_spacer_right;
	int _cur_max_width;
	int _x, _y, _width, _height;
	sigc::connection _scroll_connection;
	int _left_mode, _right_mode;
	SORREL::MeterType _left_type, _right_type;
};
