/* AxisView: the common base of every view of one track, bus, VCA or
 * automated parameter (editor lanes, mixer strips). It gives the editor,
 * the mixer and their selections one interface to them: name, colour,
 * stripable, control, selected state, whether it is shown, and per-view
 * GUI properties kept in the program's GUI object state under the view's
 * state id, read through a cache.
 *
 * Abstract. GUI thread only; the colour list and the store are
 * program-wide and unguarded. */
#pragma once

#include <list>
#include <string>
#include <unordered_map>

#include <boost/shared_ptr.hpp>
#include <gdkmm/color.h>
#include <gtkmm/label.h>
#include <gtkmm/table.h>
#include <sigc++/signal.h>

#include "kiln/scoped_connections.h"
#include "sorrel/session_handle.h"

#include "lanes/selectable.h"

class GUIObjectState;

namespace SORREL {
class Stripable;
class AutomationControl;
} // namespace SORREL

class AxisView : public virtual Kiln::ScopedConnectionList,
		 public virtual SORREL::SessionHandlePtr,
		 public virtual Selectable
{
public:
	virtual std::string name () const = 0;
	virtual Gdk::Color color () const = 0;
	virtual boost::shared_ptr<SORREL::Stripable> stripable () const = 0;
	virtual boost::shared_ptr<SORREL::AutomationControl> control () const;
	virtual std::string state_id () const = 0;
	void set_selected (bool yn) override;
	virtual bool marked_for_display () const;
	virtual bool set_marked_for_display (bool);
	virtual void apply_strip_scale () {}

	/* the application's store; a store of its own where there is no
	 * application object (tools and tests) */
	static GUIObjectState& gui_object_state ();

	std::string gui_property (std::string const& property_name) const;
	bool get_gui_property (std::string const& property_name, std::string& value) const;
	void set_gui_property (std::string const& property_name, std::string const& value);
	void remove_gui_property (std::string const& property_name);
	void clear_property_cache () { property_cache.clear (); }

	static Gdk::Color unique_random_color ();

	sigc::signal<void> Hidden;

protected:
	AxisView ();
	virtual ~AxisView ();

	Gtk::Label name_label;
	Gtk::Label inactive_label;
	Gtk::Table inactive_table;

	static std::list<Gdk::Color> used_colors;

private:
	mutable std::unordered_map<std::string, std::string> property_cache;
};

/* How a selection finds the view of an engine object; the editor and the
 * mixer implement it. */
class AxisViewProvider
{
public:
	virtual ~AxisViewProvider () {}
	virtual AxisView* axis_view_by_stripable (boost::shared_ptr<SORREL::Stripable>) const = 0;
	virtual AxisView* axis_view_by_control (boost::shared_ptr<SORREL::AutomationControl>) const = 0;
};
