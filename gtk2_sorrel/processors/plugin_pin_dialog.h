/* PluginPinDialog: the window that holds the pin editor of one plug-in
 * insert, or one editor per plug-in insert of a route.
 *
 * GUI thread only. */
#pragma once

#include <memory>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>
#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/viewport.h>

#include "kiln/signals.h"

#include "config/sorrel_window.h"
#include "processors/plugin_pin_widget.h"

namespace SORREL {
class PluginInsert;
class Processor;
class Route;
} // namespace SORREL

class PluginPinDialog : public SorrelWindow
{
public:
	explicit PluginPinDialog (boost::shared_ptr<SORREL::PluginInsert>);
	/* one pin editor per plug-in insert of the route, in its order, and
	 * a named line for each other processor shown; rebuilt whenever the
	 * route's processors change, emptied when the route goes */
	explicit PluginPinDialog (boost::shared_ptr<SORREL::Route>);
	~PluginPinDialog () override;
	/* the window's session reaches every editor, also those of later
	 * rebuilds */
	void set_session (SORREL::Session*) override;
	/* the first insert's editor; the window of one insert has no other */
	PluginPinWidget& widget () { return *_widgets.front (); }
	std::vector<PluginPinWidget*> const& widgets () const { return _widgets; }

	/* the route form's scrolled column, or null */
	Gtk::ScrolledWindow* scroller () const { return _scroller; }
	Gtk::VBox* column () const { return _column.get (); }

private:
	std::vector<PluginPinWidget*> _widgets; // the window's child or the column's
	/* the route form's */
	Gtk::ScrolledWindow* _scroller = nullptr;
	Gtk::Viewport* _viewport = nullptr;
	std::unique_ptr<Gtk::VBox> _column;
	boost::weak_ptr<SORREL::Route> _route;
	Kiln::ScopedConnectionList _route_connections;
	bool _height_mapped = false;

	void build_column ();
	void add_processor (boost::weak_ptr<SORREL::Processor>);
	void route_processors_changed ();
	void route_going_away ();
	/* the scroller as tall as the column, up to 600 pixels, once a build */
	void map_height (Gtk::Allocation&);
};
