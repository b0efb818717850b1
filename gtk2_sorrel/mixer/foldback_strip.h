/* FoldbackStrip: one strip in the mixer's output area that shows one
 * foldback bus at a time, with a row for each route that sends to it,
 * and buttons that step through the session's other foldback busses. */
#pragma once

#include <memory>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/frame.h>
#include <gtkmm/scrolledwindow.h>

#include "controls/slider_controller.h"
#include "controls/sorrel_button.h"
#include "kiln/scoped_connections.h"

namespace SORREL {
class FoldbackSend;
class Route;
class Session;
} // namespace SORREL

class Mixer_UI;

/* one sending route's row: its name with the send's on/off LED, the
 * pre/post state, and the send level */
class FoldbackSendRow : public Gtk::VBox
{
public:
	FoldbackSendRow (boost::shared_ptr<SORREL::FoldbackSend> send, boost::shared_ptr<SORREL::Route> from);

	boost::shared_ptr<SORREL::FoldbackSend> send () const { return _send; }
	boost::shared_ptr<SORREL::Route> sender () const { return _from; }
	SorrelWidgets::SorrelButton& name_button () { return _name; }
	SorrelWidgets::SorrelButton& pre_button () { return _pre; }
	SorrelWidgets::HSliderController& level_slider () { return *_slider; }

private:
	void level_adjusted ();
	void level_changed ();
	void states_changed ();

	boost::shared_ptr<SORREL::FoldbackSend> _send;
	boost::shared_ptr<SORREL::Route> _from;
	Gtk::HBox _top;
	SorrelWidgets::SorrelButton _name;
	SorrelWidgets::SorrelButton _pre;
	Gtk::Adjustment _adj;
	std::unique_ptr<SorrelWidgets::HSliderController> _slider;
	bool _ignore_adj = false;
	Kiln::ScopedConnectionList _connections;
};

class FoldbackStrip : public Gtk::EventBox
{
public:
	FoldbackStrip (Mixer_UI&, SORREL::Session*);
	~FoldbackStrip ();

	void set_route (boost::shared_ptr<SORREL::Route>);
	boost::shared_ptr<SORREL::Route> route () const { return _route; }

	/* the session's foldback busses changed, or a route's sends to them */
	void refresh ();

	void previous_bus () { step (-1); }
	void next_bus () { step (1); }

	std::vector<FoldbackSendRow*> const& rows () const { return _rows; }
	SorrelWidgets::SorrelButton& name_button () { return _name; }
	SorrelWidgets::SorrelButton& previous_button () { return _previous; }
	SorrelWidgets::SorrelButton& next_button () { return _next; }

private:
	std::vector<boost::shared_ptr<SORREL::Route>> busses () const;
	void step (int);
	void update_buttons ();
	void build_send_list ();
	void clear_send_list ();

	Mixer_UI& _mixer;
	SORREL::Session* _session;
	boost::shared_ptr<SORREL::Route> _route;

	Gtk::Frame _frame;
	Gtk::VBox _vbox;
	Gtk::HBox _prev_next;
	SorrelWidgets::SorrelButton _previous;
	SorrelWidgets::SorrelButton _next;
	SorrelWidgets::SorrelButton _hide;
	SorrelWidgets::SorrelButton _name;
	Gtk::ScrolledWindow _send_scroller;
	Gtk::VBox _send_display;
	std::vector<FoldbackSendRow*> _rows;
	Kiln::ScopedConnectionList _route_connections;
};
