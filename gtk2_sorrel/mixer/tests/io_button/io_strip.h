/* The least view of a route with its input and output buttons, as a
 * mixer strip packs them, and real clicks on widgets and menu items. */
#pragma once

#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/separatormenuitem.h>
#include <gtkmm/window.h>

#include "lanes/route_ui.h"
#include "mixer/io_button.h"
#include "tests/pointer.h"

class IOStrip : public RouteUI
{
public:
	explicit IOStrip (SORREL::Session* s)
		: SessionHandlePtr (s)
		, RouteUI (s)
		, input (true)
		, output (false)
	{
		_self_delete = false;
		box.pack_start (input, false, false);
		box.pack_start (output, false, false);
		box.set_spacing (4);
		win.add (box);
		win.set_default_size (160, 60);
		win.set_title ("io strip");
		win.show_all ();
	}
	void set_route (boost::shared_ptr<SORREL::Route> r) override
	{
		RouteUI::set_route (r);
		input.set_route (r, this);
		output.set_route (r, this);
	}
	void set_button_names () override {}
	void route_property_changed (Kiln::PropertyChange const&) override {}

	/* in this order, so each goes out of its container before the container goes */
	Gtk::Window win;
	Gtk::VBox box;
	IOButton input;
	IOButton output;
};

/* the labels of the menu's items, "-" for a separator */
inline std::vector<std::string>
menu_labels (Gtk::Menu& m)
{
	std::vector<std::string> v;
	for (Gtk::Widget* c : m.get_children ()) {
		if (dynamic_cast<Gtk::SeparatorMenuItem*> (c)) {
			v.push_back ("-");
		} else if (Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (c)) {
			Gtk::Label* l = dynamic_cast<Gtk::Label*> (i->get_child ());
			v.push_back (l ? std::string (l->get_text ()) : "?");
		}
	}
	return v;
}

inline Gtk::MenuItem*
menu_item (Gtk::Menu& m, std::string const& label)
{
	for (Gtk::Widget* c : m.get_children ()) {
		Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (c);
		Gtk::Label* l = i ? dynamic_cast<Gtk::Label*> (i->get_child ()) : nullptr;
		if (l && l->get_text () == label) {
			return i;
		}
	}
	return nullptr;
}
